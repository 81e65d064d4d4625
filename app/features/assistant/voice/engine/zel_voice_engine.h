#pragma once

// ZelVoiceEngine: dictation to the assistant and its replies read aloud. A dictation records
// the microphone into a private scratch file, uploads it to the backend's "speech-to-text"
// and hands the transcript to the caller; a reading sends the reply to "text-to-speech",
// writes the audio to a scratch file and plays it. One voice operation at a time: starting
// one cancels what ran before. Every scratch file is deleted when its request ends, however
// it ends.
//
//   ZelVoiceEngine& voice = zelVoiceEngine();            // zel_voice.h: the process's engine
//   voice.dictate([](std::string text) { field.append(text); });
//   voice.stop();                                         // ends the dictation: transcribed
//   voice.read(reply);  voice.stop();  voice.resume();    // read, pause, go on
//   handle = voice.addScopedListener([] { redraw(); });   // after every change, synchronously
//
// No operation fails to its caller: failures land in errorKey ("zel_voice_error" or
// "zel_voice_unavailable") and errorDetail, and only while the failing operation still owns
// the engine: the operation id in the generation, and the account it started for.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/assistant/voice/engine/voice_scratch.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/voice_recorder.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/stream.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

// What the engine records with, plays with and writes its scratch files below.
struct ZelVoiceContext {
  std::shared_ptr<audio::VoiceRecorder> recorder;
  // Made on the first reading, then kept.
  std::function<std::shared_ptr<audio::AudioPlayer>()> makePlayer;
  std::function<std::filesystem::path()> temporaryDirectory;
};

class ZelVoiceEngine : public toolkit::async::ChangeNotifier {
 public:
  using OnText = std::function<void(std::string)>;

  static constexpr auto kDictationLimit = std::chrono::seconds(45);
  static constexpr auto kResumeWait = std::chrono::milliseconds(250);
  // A recording of the longest dictation is about 180 KB; anything far larger is not ours.
  static constexpr std::size_t kMaxRecordingBytes = 8 * 1024 * 1024;

  explicit ZelVoiceEngine(ZelVoiceContext context);
  ~ZelVoiceEngine() override;

  bool listening() const { return _listening; }
  bool reading() const { return _reading; }
  bool paused() const { return _paused; }
  bool busy() const { return _busy; }
  bool fetchingReply() const { return _fetchingReply; }
  const std::optional<std::string>& readText() const { return _readText; }
  const std::optional<std::string>& errorKey() const { return _errorKey; }
  const std::optional<std::string>& errorDetail() const { return _errorDetail; }

  // Records a dictation; onText gets the non-empty transcript once.
  toolkit::async::Future<void> dictate(OnText onText);
  // Pauses a playing reply, or ends the dictation and transcribes it.
  toolkit::async::Future<void> stop();
  // Reads the text aloud (nothing for a blank text).
  toolkit::async::Future<void> read(std::string text);
  // Continues a paused reply.
  toolkit::async::Future<void> resume();
  // Stops everything at once; the answer is its clean-up.
  toolkit::async::Future<void> cancel();
  // The app left the foreground: a dictation ends (and is transcribed); a reading goes on.
  toolkit::async::Future<void> handleBackgrounded();

  // The scratch folder, once made (tests look into it).
  const std::filesystem::path& scratchFolder() const { return _scratch.folder(); }

 private:
  bool owns(const AccountRequestScope& scope, std::int64_t id) const;
  // The start both operations share: the operation id, or none when the operation must not go on.
  toolkit::async::Task<std::optional<std::int64_t>> begin(AccountRequestScope scope, bool reading);
  void finish(std::int64_t id);
  void fail(std::int64_t id, const AccountRequestScope& scope, const std::string& what, std::exception_ptr error);

  toolkit::async::Task<void> dictateTask(OnText onText);
  toolkit::async::Task<void> startRecorder(std::string path, audio::AudioEncoder encoder);
  toolkit::async::Task<void> stopTask();
  toolkit::async::Future<std::optional<std::string>> stopRecorder();
  toolkit::async::Task<void> finishDictation(AccountRequestScope scope, std::int64_t id, std::string path,
                                             std::string mimeType, OnText onText);
  toolkit::async::Task<void> readTask(std::string text);
  toolkit::async::Task<void> resumeTask();
  toolkit::async::Task<void> cleanUp(toolkit::async::Future<void> previous, toolkit::async::Future<void> start,
                                     toolkit::async::Future<std::optional<std::string>> stopping,
                                     toolkit::async::Future<void> load, toolkit::async::StreamSubscription playing,
                                     toolkit::async::StreamSubscription states,
                                     std::shared_ptr<audio::AudioPlayer> player, std::optional<std::string> replyPath,
                                     std::optional<std::string> dictationPath);
  toolkit::async::Task<json::Json> ownedRequest(AccountRequestScope scope, std::int64_t id, std::string path,
                                                json::Json body);
  void subscribe(const AccountRequestScope& scope, std::int64_t id, const std::string& path);

  ZelVoiceContext _context;
  VoiceScratch _scratch;

  bool _listening = false;
  bool _reading = false;
  bool _paused = false;
  bool _busy = false;
  bool _fetchingReply = false;
  std::optional<std::string> _readText;
  std::optional<std::string> _errorKey;
  std::optional<std::string> _errorDetail;

  std::int64_t _generation = 0;
  std::shared_ptr<audio::AudioPlayer> _player;
  // The running dictation.
  std::optional<AccountRequestScope> _dictationScope;
  OnText _onText;
  std::int64_t _dictationId = 0;
  std::optional<std::string> _dictationPath;
  std::string _extension = "m4a";
  std::string _mimeType = "audio/m4a";
  toolkit::async::Timer _limitTimer;
  // The loaded reply.
  std::optional<AccountRequestScope> _playbackScope;
  std::optional<std::string> _replyPath;
  toolkit::async::StreamSubscription _playingSubscription;
  toolkit::async::StreamSubscription _stateSubscription;
  // Work in flight, each remembered until it completes (then cleared if still the one).
  toolkit::async::Future<void> _cleanup;
  toolkit::async::Future<void> _recorderStart;
  toolkit::async::Future<std::optional<std::string>> _recorderStop;
  toolkit::async::Future<void> _playerLoad;
};

}  // namespace korvel::app
