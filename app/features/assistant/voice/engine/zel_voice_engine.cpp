/*
 * Runs dictation and reading aloud as coroutines over one set of shared state, with _generation
 * deciding who may touch it. dictate() and read() go through begin(), which cancels what ran
 * before, takes a new id and waits for the old work's cleanup; after their waits they test owns()
 * and drop out if a cancel or an account change came between. stop() pauses a reading, or ends a
 * dictation and hands its recording to finishDictation(). cancel() clears the state at once and
 * leaves the slow part to cleanUp(), which waits for pending recorder and player calls before it
 * stops them and deletes their files.
 */
#include "app/features/assistant/voice/engine/zel_voice_engine.h"

#include <cstdio>
#include <utility>

#include "app/features/assistant/voice/engine/zel_voice_failure.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/assistant/assistant_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "lib/crypto/base64.h"
#include "lib/files/bounded_read.h"
#include "lib/files/durable_files.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/audio/audio_exception.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr const char* kTag = "zel_voice";

// Waits for work that may fail, ignoring how it ends; an absent handle is no wait.
template <class T>
async::Task<void> settle(async::Future<T> work) {
  if (!work.valid()) co_return;
  // Swallowing the failure lets cleanUp() go on to its next step, so one failed recorder or player
  // call does not leave files behind.
  try {
    co_await work;
  } catch (...) {
  }
}

// The reply audio as the backend sent it: WAV when it says so, else MP3, so that the player
// reads it by its kind.
const char* replyExtension(const crypto::Bytes& bytes) {
  // Only the first four bytes are compared, but fewer than twelve, the length of a RIFF header,
  // count as no WAV: a reply of just "RIFF" is named mp3.
  return bytes.size() >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == 'F' ? "wav" : "mp3";
}

void writeReply(const std::filesystem::path& file, const crypto::Bytes& bytes) {
  // newFile() has already created the file, so "wb" empties it and its private mode stays.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) throw VoiceScratchException("cannot open the reply audio file");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const std::error_code flushed = files::flushToDisk(out);
  // Closed before the results are judged, so the handle is released on failure too. A short write,
  // a failed flush and a failed close all throw, and readTask() then deletes the partial file.
  const bool closed = std::fclose(out) == 0;
  if (!written || flushed || !closed) throw VoiceScratchException("cannot write the reply audio file");
}

}  // namespace

// _scratch is built from a function inside _context, so _context has to be declared before
// _scratch in the class.
ZelVoiceEngine::ZelVoiceEngine(ZelVoiceContext context)
    : _context(std::move(context)), _scratch(_context.temporaryDirectory) {}

ZelVoiceEngine::~ZelVoiceEngine() {
  // Nothing of a player or a timer may call into an engine that is gone.
  _playingSubscription.cancel();
  _stateSubscription.cancel();
  _limitTimer.cancel();
}

// Both halves are needed: a cancel or a new start changes _generation, while an account change can
// end the scope with the generation unchanged.
bool ZelVoiceEngine::owns(const AccountRequestScope& scope, std::int64_t id) const {
  return _generation == id && scope.isCurrent();
}

// Tests the generation alone, not owns(): when the account changed but nothing newer began, the
// busy state must still be cleared. For an outdated id it does nothing, since the flags then
// belong to later work.
void ZelVoiceEngine::finish(std::int64_t id) {
  if (_generation != id) return;
  _busy = false;
  _fetchingReply = false;
  notifyListeners();
}

void ZelVoiceEngine::fail(std::int64_t id, const AccountRequestScope& scope, const std::string& what,
                          std::exception_ptr error) {
  log::debug(kTag, "ZelVoiceEngine: " + what + " failed: " + describeVoiceFailure(error));
  // Superseded work is logged but leaves no error for the user. The busy state is untouched here,
  // so callers clear it themselves afterwards.
  if (!owns(scope, id)) return;
  _errorKey = "zel_voice_error";
  _errorDetail = describeVoiceFailure(error);
}

async::Task<std::optional<std::int64_t>> ZelVoiceEngine::begin(AccountRequestScope scope, bool reading) {
  const std::int64_t before = _generation;
  async::Future<void> cleanup = cancel();
  // cancel() adds one and then notifies synchronously, so any other value means that a listener
  // called back in. Undisturbed, a generation of 4 becomes 5 in cancel() and 6 here, and 6 is the
  // id of the new work.
  if (_generation != before + 1) {
    // A listener started or cancelled something while the cancel notified: that one wins.
    co_await settle(cleanup);
    co_return std::nullopt;
  }
  _generation = before + 2;
  const std::int64_t id = _generation;
  _errorKey.reset();
  _errorDetail.reset();
  _busy = true;
  _fetchingReply = reading;
  notifyListeners();
  // The old recorder and player must be at rest before the caller uses them again. The state above
  // is already set, so listeners see the new work as busy during this wait.
  co_await settle(cleanup);
  if (!owns(scope, id)) {
    finish(id);
    co_return std::nullopt;
  }
  co_return id;
}

// --- dictation ---------------------------------------------------------------------------

async::Future<void> ZelVoiceEngine::dictate(OnText onText) { return dictateTask(std::move(onText)).future(); }

// Returns with _busy cleared and _listening set once the recorder runs; the recording then ends
// through stop(), the time limit or cancel(). The file belongs to the local `file` until it is
// handed to _dictationPath, so the handler at the end deletes it only if the start did not get
// that far.
async::Task<void> ZelVoiceEngine::dictateTask(OnText onText) {
  if (_busy) co_return;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::optional<std::int64_t> started = co_await begin(scope, false);
  if (!started) co_return;
  const std::int64_t id = *started;
  std::optional<std::string> file;
  try {
    const bool permitted = co_await _context.recorder->hasPermission();
    if (!permitted) {
      if (owns(scope, id)) _errorKey = "zel_voice_unavailable";
      finish(id);
      co_return;
    }
    if (!owns(scope, id)) {
      finish(id);
      co_return;
    }
    const bool aac = co_await _context.recorder->hasAacEncoder();
    if (!owns(scope, id)) {
      finish(id);
      co_return;
    }
    // Extension, MIME type and encoder all follow from this one answer and must agree, because the
    // MIME type is what later tells the backend how to read the upload.
    _extension = aac ? "m4a" : "wav";
    _mimeType = aac ? "audio/m4a" : "audio/wav";
    file = _scratch.newFile("zel-dictation-", _extension).string();

    async::Future<void> starting = startRecorder(*file, aac ? audio::AudioEncoder::aacLc : audio::AudioEncoder::wav).future();
    // Kept where cancel() finds it: cleanUp() waits for this start before it asks isRecording(),
    // or a recorder still starting would be missed and left running.
    _recorderStart = starting;
    std::exception_ptr startFailure;
    try {
      co_await starting;
    } catch (...) {
      // Carried out of the handler so that _recorderStart is cleared on success and failure alike
      // before the error is thrown on.
      startFailure = std::current_exception();
    }
    if (_recorderStart == starting) _recorderStart = {};
    if (startFailure) std::rethrow_exception(startFailure);

    if (!owns(scope, id)) {
      // An unchanged generation means that the account changed without a cancel, so nobody else
      // will stop the recorder. After a cancel, cleanUp() has been waiting for this start and
      // stops it itself.
      if (_generation == id) co_await settle(stopRecorder());
      VoiceScratch::remove(*std::exchange(file, std::nullopt));
      finish(id);
      co_return;
    }
    _dictationScope = scope;
    _onText = std::move(onText);
    _dictationId = id;
    _dictationPath = std::exchange(file, std::nullopt);
    _listening = true;
    // Reaching the limit acts like a call to stop(): what was said so far is still transcribed.
    // The ownership test keeps a late timer from ending a newer dictation.
    _limitTimer = async::Timer(kDictationLimit, [this, scope, id] {
      if (owns(scope, id) && _listening) stop().ignore();
    });
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (file) VoiceScratch::remove(*file);
    fail(id, scope, "dictate()", error);
  }
  finish(id);
}

// Tries a small mono recording first, then once more with the same path, encoder and sample rate
// but 128000 bit/s and two channels, for devices that refuse the first. If both fail, the
// exception names both reasons.
async::Task<void> ZelVoiceEngine::startRecorder(std::string path, audio::AudioEncoder encoder) {
  const audio::RecordingSettings custom{.path = path, .encoder = encoder, .bitRate = 32000, .sampleRate = 44100, .channels = 1};
  std::string firstFailure;
  try {
    co_await _context.recorder->start(custom);
    co_return;
  } catch (...) {
    firstFailure = describeVoiceFailure(std::current_exception());
  }
  log::debug(kTag, "ZelVoiceEngine: record start() failed with custom config (" + firstFailure +
                       "); retrying with plugin defaults");
  audio::RecordingSettings defaults = custom;
  defaults.bitRate = 128000;
  defaults.channels = 2;
  std::string secondFailure;
  try {
    co_await _context.recorder->start(defaults);
    co_return;
  } catch (...) {
    secondFailure = describeVoiceFailure(std::current_exception());
  }
  throw audio::AudioException("custom config: " + firstFailure + " | default config: " + secondFailure);
}

async::Future<void> ZelVoiceEngine::stop() { return stopTask().future(); }

// A reading that is not busy is paused, a running dictation is ended, and otherwise listeners are
// merely notified. Pausing leaves _reading and _paused to the player's own playing event, which
// subscribe() handles.
async::Task<void> ZelVoiceEngine::stopTask() {
  if (_reading && !_busy) {
    const std::int64_t generation = _generation;
    _busy = true;
    notifyListeners();
    const std::shared_ptr<audio::AudioPlayer> player = _player;
    try {
      if (player) co_await player->pause();
    } catch (...) {
      log::debug(kTag, "ZelVoiceEngine: pause() failed: " + describeVoiceFailure(std::current_exception()));
    }
    // A cancel during the pause has already reset _busy, and newer work may have set it again, so
    // it is cleared only for the same generation.
    if (_generation == generation) {
      _busy = false;
      notifyListeners();
    }
    co_return;
  }
  if (_listening) {
    _limitTimer.cancel();
    const std::int64_t id = _dictationId;
    const AccountRequestScope scope = *_dictationScope;
    // The dictation's state moves into locals before the first wait, so a second stop() finds
    // _listening false and cannot upload the same recording twice. From here this coroutine, not
    // cancel(), has to delete the file.
    OnText onText = std::exchange(_onText, {});
    const std::string mimeType = _mimeType;
    const std::optional<std::string> own = std::exchange(_dictationPath, std::nullopt);
    _dictationScope.reset();
    _listening = false;
    // Started before listeners are told, so a cancel() from one of them finds the pending stop in
    // _recorderStop and waits for it.
    async::Future<std::optional<std::string>> stopping = stopRecorder();
    notifyListeners();
    std::optional<std::string> recorded;
    bool stopFailed = false;
    try {
      recorded = co_await stopping;
    } catch (...) {
      stopFailed = true;
    }
    if (stopFailed) notifyListeners();
    // The recorder may report a path other than the one it was given; the file made for it is then
    // left over.
    if (recorded && own && *recorded != *own) VoiceScratch::remove(*own);
    if (recorded && owns(scope, id)) {
      // Not waited for: a later cancel drops its result by the ownership test.
      async::Task<void> upload = finishDictation(scope, id, *recorded, mimeType, std::move(onText));
      upload.future().ignore();
      co_return;
    }
    if (recorded) VoiceScratch::remove(*recorded);
    if (own) VoiceScratch::remove(*own);
    co_return;
  }
  notifyListeners();
}

async::Future<std::optional<std::string>> ZelVoiceEngine::stopRecorder() {
  // A stop still under way is shared, so stopTask() and cleanUp() do not ask the recorder twice
  // and both get the same recorded path.
  if (_recorderStop.valid() && !_recorderStop.isReady()) return _recorderStop;
  async::Future<std::optional<std::string>> stopping = _context.recorder->stop();
  _recorderStop = stopping;
  stopping.onComplete([this](const async::Future<std::optional<std::string>>& done) {
    if (_recorderStop == done) _recorderStop = {};
  });
  return stopping;
}

// Owns the file at `path` and deletes it whether the upload succeeds, fails or is superseded.
// cancel() no longer knows this path, so a new early return has to remove it as well.
async::Task<void> ZelVoiceEngine::finishDictation(AccountRequestScope scope, std::int64_t id, std::string path,
                                                  std::string mimeType, OnText onText) {
  if (!owns(scope, id)) {
    VoiceScratch::remove(path);
    co_return;
  }
  _busy = true;
  notifyListeners();
  try {
    const files::BoundedRead recording = files::readFileBounded(path, kMaxRecordingBytes);
    if (recording.status == files::BoundedReadStatus::tooLarge) throw audio::AudioException("the recording is too large");
    if (recording.status == files::BoundedReadStatus::failed) throw audio::AudioException("the recording cannot be read");
    if (owns(scope, id)) {
      if (recording.bytes.empty()) {
        _errorKey = "zel_voice_error";
      } else {
        // Base64 turns 3 bytes into 4 characters, so a 300000-byte recording makes a body of about
        // 400000 characters; the read limit above bounds this too.
        const std::string audio = crypto::base64Encode(crypto::asBytes(recording.bytes));
        std::string endpoint = "speech-to-text";
        json::Json body{{"audio_base64", audio}, {"mime_type", mimeType}};
        const json::Json data = co_await ownedRequest(scope, id, std::move(endpoint), std::move(body));
        if (owns(scope, id)) {
          auto text = data.find("text");
          const std::string transcript =
              text != data.end() && text->is_string() ? std::string(text::trim(text->get_ref<const std::string&>())) : "";
          // Missing, non-string and blank text all arrive here as an empty transcript: " \n" is
          // trimmed to "" and shown as an error, not passed on as a dictation.
          if (transcript.empty()) {
            _errorKey = "zel_voice_error";
          } else if (onText) {
            // Runs while _busy is still set, so a read() or dictate() called from inside it
            // returns without doing anything. An exception it throws is reported like a failed
            // upload.
            onText(transcript);
          }
        }
      }
    }
  } catch (...) {
    fail(id, scope, "speech-to-text upload", std::current_exception());
  }
  VoiceScratch::remove(path);
  if (_generation == id) {
    _busy = false;
    notifyListeners();
  }
}

// --- reading -----------------------------------------------------------------------------

async::Future<void> ZelVoiceEngine::read(std::string text) { return readTask(std::move(text)).future(); }

// Fetches the audio, writes it to a scratch file, loads it and starts playback. It ends once
// playback has been started, so _busy covers the fetch and load while _reading covers the sound.
async::Task<void> ZelVoiceEngine::readTask(std::string text) {
  if (_busy || text::isBlank(text)) co_return;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::optional<std::int64_t> started = co_await begin(scope, true);
  if (!started) co_return;
  const std::int64_t id = *started;
  std::optional<std::filesystem::path> file;
  try {
    std::string endpoint = "text-to-speech";
    json::Json body{{"text", text}};
    const json::Json data = co_await ownedRequest(scope, id, std::move(endpoint), std::move(body));
    if (!owns(scope, id)) {
      finish(id);
      co_return;
    }
    std::optional<crypto::Bytes> bytes;
    auto audio = data.find("audio_base64");
    if (audio != data.end() && audio->is_string() && !audio->get_ref<const std::string&>().empty()) {
      bytes = crypto::base64Decode(audio->get_ref<const std::string&>());
    }
    // Audio that is missing, not a string, empty or decodes to nothing counts as unavailable, not
    // as a failure, and carries no detail.
    if (!bytes || bytes->empty()) {
      _errorKey = "zel_voice_unavailable";
      finish(id);
      co_return;
    }
    file = _scratch.newFile("zel-reply-", replyExtension(*bytes));
    writeReply(*file, *bytes);
    if (!owns(scope, id)) {
      VoiceScratch::remove(*file);
      finish(id);
      co_return;
    }
    if (!_player) _player = _context.makePlayer();
    // The player is reused between replies, so listeners of the previous one go before the load
    // can raise events.
    _playingSubscription.cancel();
    _stateSubscription.cancel();
    const std::shared_ptr<audio::AudioPlayer> player = _player;
    async::Future<void> load = player->setFilePath(file->string());
    // Lets cleanUp() wait for the load to end before it stops the player.
    _playerLoad = load;
    std::exception_ptr loadFailure;
    try {
      co_await load;
    } catch (...) {
      loadFailure = std::current_exception();
    }
    if (_playerLoad == load) _playerLoad = {};
    if (loadFailure) std::rethrow_exception(loadFailure);
    if (!owns(scope, id)) {
      VoiceScratch::remove(*std::exchange(file, std::nullopt));
      finish(id);
      co_return;
    }
    // The file passes from the local to _replyPath; from now on completion, a failed play() or
    // cancel() deletes it, not the handler below.
    const std::string path = std::exchange(file, std::nullopt)->string();
    _replyPath = path;
    _playbackScope = scope;
    _readText = text;
    _reading = true;
    _paused = false;
    // Subscribed before play(), so that its first events are not missed.
    subscribe(scope, id, path);
    // Not waited for; a player that cannot play at all ends the reading with its failure
    // rather than leaving it "reading" for ever.
    player->play().onComplete([this, scope, id, path, player](const async::Future<void>& played) {
      if (!played.hasError()) return;
      log::debug(kTag, "ZelVoiceEngine: play() failed: " + describeVoiceFailure(played.error()));
      // The path is compared as well because a completed reading clears _replyPath under the same
      // generation; a failure reported after that changes nothing.
      if (!owns(scope, id) || _replyPath != path) return;
      _errorKey = "zel_voice_error";
      _errorDetail = describeVoiceFailure(played.error());
      _reading = false;
      _paused = false;
      _readText.reset();
      _replyPath.reset();
      _playbackScope.reset();
      _playingSubscription.cancel();
      _stateSubscription.cancel();
      player->stop().ignore();
      VoiceScratch::remove(path);
      notifyListeners();
    });
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (file) VoiceScratch::remove(*file);
    fail(id, scope, "read()", error);
  }
  finish(id);
}

void ZelVoiceEngine::subscribe(const AccountRequestScope& scope, std::int64_t id, const std::string& path) {
  // A player that falls silent counts as paused. Completion clears _replyPath, so a "not playing"
  // event that follows it is dropped and the finished reply cannot be offered for resuming.
  _playingSubscription = _player->playingChanges().listen([this, scope, id, path](bool playing) {
    if (!owns(scope, id) || _replyPath != path) return;
    _reading = playing;
    _paused = !playing;
    notifyListeners();
  });
  _stateSubscription = _player->processingStates().listen([this, scope, id, path](audio::PlayerState state) {
    if (!owns(scope, id) || state != audio::PlayerState::completed) return;
    _reading = false;
    _paused = false;
    _readText.reset();
    notifyListeners();
    VoiceScratch::remove(path);
    // The listeners just notified may have cancelled or begun another reading, so _replyPath is
    // cleared only if it is still this one.
    if (_replyPath == path) _replyPath.reset();
  });
}

async::Future<void> ZelVoiceEngine::resume() { return resumeTask().future(); }

async::Task<void> ZelVoiceEngine::resumeTask() {
  if (!_paused || !_player || _busy || !_playbackScope || !owns(*_playbackScope, _generation)) co_return;
  // Resuming takes no new generation: the subscriptions hold the id of the original reading and
  // would ignore its events otherwise.
  const std::int64_t generation = _generation;
  const AccountRequestScope scope = *_playbackScope;
  const std::shared_ptr<audio::AudioPlayer> player = _player;
  _busy = true;
  notifyListeners();
  try {
    if (owns(scope, generation) && _player == player) {
      async::Future<void> playing = player->play();
      // Decides who reports a failure of play(). Within kResumeWait it is thrown by the wait below
      // and handled by the outer catch; after that `late` is true and this callback reports it, so
      // it is not reported twice.
      auto late = std::make_shared<bool>(false);
      playing.onComplete([this, scope, generation, player, late](const async::Future<void>& played) {
        if (!*late || !played.hasError()) return;
        log::debug(kTag, "ZelVoiceEngine: resume() play() failed: " + describeVoiceFailure(played.error()));
        if (!owns(scope, generation) || _player != player) return;
        _errorKey = "zel_voice_error";
        _errorDetail = describeVoiceFailure(played.error());
        notifyListeners();
      });
      try {
        co_await async::timeout(playing, kResumeWait, *async::Executor::current());
      } catch (const async::TimeoutException&) {
        // Playback simply goes on; a failure from now on is a late one.
        *late = true;
      }
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    log::debug(kTag, "ZelVoiceEngine: resume() failed: " + describeVoiceFailure(error));
    if (owns(scope, generation) && _player == player) {
      _errorKey = "zel_voice_error";
      _errorDetail = describeVoiceFailure(error);
    }
  }
  if (_generation == generation) {
    _busy = false;
    notifyListeners();
  }
}

// --- cancel ------------------------------------------------------------------------------

async::Future<void> ZelVoiceEngine::cancel() {
  // Raised first, so that work in flight has lost its ownership before any state is cleared or any
  // listener runs.
  ++_generation;
  _limitTimer.cancel();
  _dictationScope.reset();
  _onText = {};
  _playbackScope.reset();
  _listening = false;
  _reading = false;
  _paused = false;
  _busy = false;
  _fetchingReply = false;
  _readText.reset();
  async::StreamSubscription playing = std::exchange(_playingSubscription, {});
  async::StreamSubscription states = std::exchange(_stateSubscription, {});
  std::optional<std::string> replyPath = std::exchange(_replyPath, std::nullopt);
  std::optional<std::string> dictationPath = std::exchange(_dictationPath, std::nullopt);
  // Gets the pending calls, subscriptions and paths by value, because the fields may belong to
  // newer work by the time it uses them. Passing _cleanup chains it behind the previous cleanup,
  // so two never work on the recorder at once.
  async::Future<void> cleanup = cleanUp(_cleanup, _recorderStart, _recorderStop, _playerLoad, std::move(playing),
                                        std::move(states), _player, std::move(replyPath), std::move(dictationPath))
                                    .future();
  _cleanup = cleanup;
  cleanup.onComplete([this](const async::Future<void>& done) {
    if (_cleanup == done) _cleanup = {};
  });
  // Comes after _cleanup is stored: a listener that starts something new here calls cancel() again
  // and has to queue behind this cleanup.
  notifyListeners();
  return cleanup;
}

async::Task<void> ZelVoiceEngine::cleanUp(async::Future<void> previous, async::Future<void> start,
                                          async::Future<std::optional<std::string>> stopping, async::Future<void> load,
                                          async::StreamSubscription playing, async::StreamSubscription states,
                                          std::shared_ptr<audio::AudioPlayer> player,
                                          std::optional<std::string> replyPath,
                                          std::optional<std::string> dictationPath) {
  // The waits come first, since a recorder still starting or a file still loading could otherwise
  // become active after it was stopped. Player events during them are ignored, as their generation
  // is outdated.
  co_await settle(previous);
  co_await settle(start);
  co_await settle(stopping);
  co_await settle(load);
  playing.cancel();
  states.cancel();
  if (_context.recorder->isRecording()) {
    // The recording of a cancelled dictation is not transcribed.
    std::optional<std::string> recorded;
    try {
      recorded = co_await stopRecorder();
    } catch (...) {
    }
    if (recorded) VoiceScratch::remove(*recorded);
  }
  if (player) co_await settle(player->stop());
  // Deleted last, when the player and recorder have been told to stop and no longer need the
  // files.
  if (replyPath) VoiceScratch::remove(*replyPath);
  if (dictationPath) VoiceScratch::remove(*dictationPath);
}

async::Future<void> ZelVoiceEngine::handleBackgrounded() {
  // A dictation is ended and still transcribed, not thrown away; a reading goes on, and the caller
  // gets a future that is already complete.
  if (_listening) return stop();
  async::Completer<void> nothing;
  nothing.complete();
  return nothing.future();
}

// --- requests ----------------------------------------------------------------------------

async::Task<json::Json> ZelVoiceEngine::ownedRequest(AccountRequestScope scope, std::int64_t id, std::string path,
                                                     json::Json body) {
  // Checked before sending, so that outdated work makes no request, and again after the answer, so
  // that its data is not used. The exception lands in the caller's handler, where fail() shows
  // nothing for work that lost its ownership.
  if (!owns(scope, id)) throw AccountRequestSuperseded();
  AssistantRequestArgs args;
  args.accountScope = scope;
  args.data = std::move(body);
  args.method = "POST";
  args.isCurrent = [this, scope, id] { return owns(scope, id); };
  json::Json data = co_await assistantRequest(std::move(path), std::move(args));
  if (!owns(scope, id)) throw AccountRequestSuperseded();
  co_return data;
}

}  // namespace korvel::app
