// The voice engine on virtual time, with the fake recorder and player and the test backend's
// own speech routes in process: what a dictation records, uploads and hands over; what a
// reading fetches, plays, pauses and resumes; which failures reach errorKey and which are
// dropped because their operation no longer owns the engine; and that every recording and
// every reply audio lives in the private scratch folder and is gone once its request ended,
// however it ended.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/features/assistant/voice/engine/tests/voice_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

// Adds shorthands for whole dictations and readings. They drop the returned futures, because the
// tests judge an operation by the engine's state, the backend's record and the scratch folder.
class ZelVoiceEngineTest : public VoiceWorld {
 protected:
  // Starts a dictation whose transcripts land in `heard`; runs until it listens (or gave up).
  void startDictation() {
    engine->dictate([this](std::string text) { heard.push_back(std::move(text)); }).ignore();
    // Leaves the clock still, so none of the dictation limit is used up while the recorder starts.
    idle();
  }
  // Ends the dictation and runs until the upload's answer is in.
  void endDictation() {
    engine->stop().ignore();
    // One second is plenty for an answer that is not held; tests that set holdNextSpeech to 2 s
    // move the clock themselves.
    executor.advance(1s);
  }
  void readAloud(const std::string& text) {
    engine->read(text).ignore();
    executor.advance(1s);
  }
  static unsigned modeOf(const std::filesystem::path& p) {
    // Zeroed first, so a failed lstat gives mode 0 besides the failed expectation. lstat looks at
    // a link itself, not its target, and the mask drops the file type but keeps the special bits
    // along with the permissions.
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  // The explicit length 16 keeps the zero bytes, at the first of which a plain C string would end.
  // With the 40 filler bytes the result is 56 bytes long.
  static std::string wav() { return std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\1'); }

  std::vector<std::string> heard;
};

TEST_F(ZelVoiceEngineTest, ADictationIsRecordedPrivatelyUploadedAndItsTranscriptHandedOverOnce) {
  // The blanks around the transcript show the trimming: the callback must get "Connect me to
  // Amsterdam".
  speech().setTranscript("  Connect me to Amsterdam \n");
  startDictation();
  ASSERT_TRUE(engine->listening());
  EXPECT_FALSE(engine->busy());
  ASSERT_EQ(recorder->starts.size(), 1u);
  const audio::RecordingSettings& s = recorder->starts[0];
  EXPECT_EQ(s.encoder, audio::AudioEncoder::aacLc);
  EXPECT_EQ(s.bitRate, 32000);
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.channels, 1);
  EXPECT_FALSE(s.autoGain || s.echoCancel || s.noiseSuppress);

  // The recording is somebody's voice: a folder nobody else may enter, a name nobody can guess.
  const std::filesystem::path file = s.path;
  EXPECT_EQ(file.parent_path(), engine->scratchFolder());
  EXPECT_EQ(file.parent_path().parent_path(), parent);
  EXPECT_EQ(modeOf(engine->scratchFolder()), 0700u);
  // The fake recorder writes its file on stop(), so the file found here while listening was
  // created by the engine, with its narrow mode already in place before any sound goes in.
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("zel-dictation-[0-9a-f]{32}\\.m4a")))
      << file.filename();

  endDictation();
  EXPECT_EQ(heard, std::vector<std::string>{"Connect me to Amsterdam"});
  ASSERT_EQ(speech().heard().size(), 1u);
  EXPECT_EQ(speech().heard()[0].mimeType, "audio/m4a");
  // Compares all bytes, including the zeros at the start of the fake recording.
  EXPECT_EQ(speech().heard()[0].audio, recorder->recording) << "the whole recording, in standard base64";
  EXPECT_FALSE(engine->busy() || engine->listening());
  EXPECT_EQ(engine->errorKey(), std::nullopt);
  EXPECT_TRUE(scratchFiles().empty()) << "deleted after the upload";

  // This start grows recorder->starts, which may leave the reference s dangling; from here on the
  // copied path is used.
  startDictation();
  EXPECT_NE(recorder->starts[1].path, file.string()) << "every recording gets a new random name";
  endDictation();
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(ZelVoiceEngineTest, EveryWayADictationEndsLeavesNoRecordingAndTheFailureItShould) {
  // One way for a dictation to end: arrange changes the defaults set by the loop, and the rest is
  // what must be seen afterwards. No errorKey means success, with one transcript handed over.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::optional<std::string> errorKey;
    std::optional<std::string> errorDetail;
    std::size_t uploads;
  };
  // Upload counts tell where a dictation fails: an empty recording is caught before the request, a
  // blank or missing transcript after it. When both settings are refused, the detail joins both
  // reasons. The case with one refusal must stay last, because the checks after the loop read what
  // it left in the recorder.
  const std::vector<Case> cases{
      {"microphone refused", [this] { recorder->permission = false; }, "zel_voice_unavailable",
       std::nullopt, 0},
      {"a transcript of blanks", [this] { speech().setTranscript(" \t "); }, "zel_voice_error",
       std::nullopt, 1},
      {"no transcript", [this] { speech().setTranscript(std::nullopt); }, "zel_voice_error",
       std::nullopt, 1},
      {"an empty recording", [this] { recorder->recording.clear(); }, "zel_voice_error",
       std::nullopt, 0},
      {"the backend refuses the upload", [this] { recorder->recording = "not audio"; },
       "zel_voice_error", "HTTP 422 invalid_audio", 1},
      {"the recorder refuses both settings", [this] { recorder->startRefusals = 2; },
       "zel_voice_error", "custom config: device busy | default config: device busy", 0},
      {"the recorder takes its own defaults", [this] { recorder->startRefusals = 1; },
       std::nullopt, std::nullopt, 1},
  };
  // The cases share one engine, so whatever an earlier one changed is put back first. The final
  // success also proves that a previous error is cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder->permission = true;
    recorder->startRefusals = 0;
    recorder->recording = std::string("\0\0\0\x18", 4) + "ftypM4A voice";
    recorder->starts.clear();
    speech().setTranscript("Open the settings");
    heard.clear();
    // The request count runs on through the cases, so the difference is compared.
    const std::size_t before = speechCalls("speech-to-text");
    c.arrange();
    startDictation();
    // With the microphone or both settings refused, the engine never listens and there is nothing
    // to end.
    if (engine->listening()) endDictation();
    EXPECT_EQ(engine->errorKey(), c.errorKey);
    EXPECT_EQ(engine->errorDetail(), c.errorDetail);
    EXPECT_EQ(speechCalls("speech-to-text") - before, c.uploads);
    EXPECT_EQ(heard.size(), c.errorKey ? 0u : 1u);
    EXPECT_FALSE(engine->busy() || engine->listening());
    EXPECT_TRUE(scratchFiles().empty()) << ::testing::PrintToString(scratchFiles());
  }
  // The retry took the recorder's defaults, and said so.
  ASSERT_EQ(recorder->starts.size(), 2u);
  // The second attempt differs from the first, which asks for 32000 and one channel.
  EXPECT_EQ(recorder->starts[1].bitRate, 128000);
  EXPECT_EQ(recorder->starts[1].channels, 2);
  EXPECT_TRUE(logs.containsFragment(
      "ZelVoiceEngine: record start() failed with custom config (device busy); retrying with plugin defaults"));
}

TEST_F(ZelVoiceEngineTest, WithoutTheAacEncoderTheDictationIsRecordedAndUploadedAsWav) {
  recorder->aac = false;
  // The backend refuses bytes that are not audio, so the fake must record something that passes as
  // WAV for the upload to succeed.
  recorder->recording = wav();
  startDictation();
  ASSERT_EQ(recorder->starts.size(), 1u);
  EXPECT_EQ(recorder->starts[0].encoder, audio::AudioEncoder::wav);
  EXPECT_TRUE(recorder->starts[0].path.ends_with(".wav"));
  endDictation();
  ASSERT_EQ(speech().heard().size(), 1u);
  EXPECT_EQ(speech().heard()[0].mimeType, "audio/wav");
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ZelVoiceEngineTest, TheLimitAndLeavingTheForegroundEndADictationAsIfTheUserStoppedIt) {
  startDictation();
  // Stops at 44 s, just short of the limit; the next step goes to 46 s, which passes it and leaves
  // time for the upload's answer.
  executor.advance(ZelVoiceEngine::kDictationLimit - 1s);
  EXPECT_TRUE(engine->listening()) << "not before 45 s";
  executor.advance(2s);
  EXPECT_FALSE(engine->listening());
  EXPECT_EQ(heard.size(), 1u) << "transcribed as if stopped";

  startDictation();
  // Leaving the foreground ends the recording but still uploads it, hence the second transcript.
  engine->handleBackgrounded().ignore();
  executor.advance(1s);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_TRUE(scratchFiles().empty());

  replyAudio(wav());
  readAloud("Your tunnel is up.");
  ASSERT_TRUE(engine->reading());
  engine->handleBackgrounded().ignore();
  idle();
  EXPECT_TRUE(engine->reading()) << "a reading goes on";
}

// Cancels at three stages, since each leaves something different to clean up: a running recording,
// an upload under way, and a recorder that has not answered yet.
TEST_F(ZelVoiceEngineTest, ACancelledOrSupersededDictationIsNeitherTranscribedNorKept) {
  // Cancelled while listening: the recorder is stopped, nothing is uploaded.
  startDictation();
  engine->cancel().ignore();
  idle();
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(speechCalls("speech-to-text"), 0u);
  EXPECT_TRUE(scratchFiles().empty());

  // Another account during the upload: no transcript, no error, not busy, no file.
  startDictation();
  // Keeps the upload open for 2 s so that the account can change before the transcript arrives.
  holdNextSpeech = 2s;
  engine->stop().ignore();
  idle();
  EXPECT_TRUE(engine->busy()) << "transcribing";
  // The answer at 2 s now belongs to an operation of the previous account; it is dropped without a
  // transcript or an error, yet busy must still end.
  signIn("owner-2");
  executor.advance(3s);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(engine->errorKey(), std::nullopt);
  EXPECT_FALSE(engine->busy());
  EXPECT_TRUE(scratchFiles().empty());

  // Cancelled while the recorder starts: its file goes at once.
  recorder->holdStart = true;
  startDictation();
  ASSERT_TRUE(recorder->heldStart);
  engine->cancel().ignore();
  // The recorder reports success after the cancel, and this late start must not bring listening
  // back.
  recorder->heldStart->complete();
  idle();
  EXPECT_FALSE(engine->listening());
  EXPECT_TRUE(scratchFiles().empty());
}

TEST_F(ZelVoiceEngineTest, AReplyIsFetchedPlayedPausedResumedAndItsAudioDeletedAtTheEnd) {
  replyAudio(wav());
  // Without the hold, idle() would run past the fetch and the fetching state could not be seen.
  holdNextSpeech = 500ms;
  engine->read("  Your tunnel is up. ").ignore();
  idle();
  EXPECT_TRUE(engine->busy() && engine->fetchingReply());
  executor.advance(1s);
  EXPECT_EQ(speech().spoken(), std::vector<std::string>{"  Your tunnel is up. "}) << "sent untrimmed";
  ASSERT_EQ(player->loads.size(), 1u);
  EXPECT_EQ(player->loadedBytes, wav());
  const std::filesystem::path file = player->loads[0];
  EXPECT_EQ(file.parent_path(), engine->scratchFolder());
  EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("zel-reply-[0-9a-f]{32}\\.wav"))) << file;
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_TRUE(engine->reading());
  EXPECT_FALSE(engine->busy() || engine->fetchingReply());
  // The text is kept with its blanks; the speaker button compares it with the reply to decide
  // whether to offer resuming.
  EXPECT_EQ(engine->readText(), std::optional<std::string>("  Your tunnel is up. "));

  engine->stop().ignore();  // pauses
  idle();
  EXPECT_TRUE(engine->paused());
  EXPECT_FALSE(engine->reading());
  engine->resume().ignore();
  // Moves the clock past the short wait that resume() puts on the player's answer.
  executor.advance(1s);
  EXPECT_TRUE(engine->reading());
  EXPECT_EQ(player->loads.size(), 1u) << "resumed where it was, not loaded again";
  EXPECT_EQ(playersMade, 1);

  // Reaching the end differs from a pause: the text is forgotten and the audio deleted, so there
  // is nothing left to resume.
  player->reachEnd();
  idle();
  EXPECT_FALSE(engine->reading() || engine->paused());
  EXPECT_EQ(engine->readText(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ZelVoiceEngineTest, ANewReadingStopsThePlayingOneAndDeletesItsAudioBeforeItAsks) {
  replyAudio(wav());
  readAloud("First reply");
  ASSERT_TRUE(engine->reading());
  const std::filesystem::path first = player->loads.back();
  holdNextSpeech = 2s;
  engine->read("Second reply").ignore();
  // The clock has not moved, so the second answer is still 2 s away and the deletion cannot be a
  // result of its arrival.
  idle();
  EXPECT_FALSE(std::filesystem::exists(first)) << "gone before the new reply came";
  EXPECT_GE(player->stopsCount, 1);
  executor.advance(3s);
  EXPECT_TRUE(engine->reading());
  EXPECT_EQ(engine->readText(), std::optional<std::string>("Second reply"));
  // The one file left is the second reply's audio, which stays while it plays.
  EXPECT_EQ(scratchFiles().size(), 1u);
}

TEST_F(ZelVoiceEngineTest, ReadingFailuresAndWhatStartsNothing) {
  // Nothing to read, and nothing while busy.
  readAloud("   ");
  EXPECT_EQ(speechCalls("text-to-speech"), 0u);
  engine->read("One").ignore();
  // No executor run lies between these calls, so the first read() must mark the engine busy before
  // it returns for the other two to be turned away.
  engine->read("Two").ignore();
  engine->dictate([](std::string) {}).ignore();
  executor.advance(1s);
  EXPECT_EQ(speech().spoken(), std::vector<std::string>{"One"});
  EXPECT_EQ(engine->errorKey(), std::optional<std::string>("zel_voice_unavailable")) << "no reply audio set";

  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string errorKey;
    std::optional<std::string> errorDetail;
  };
  // A detail appears where the player or the backend gives a reason; empty audio has none and
  // counts as unavailable.
  const std::vector<Case> cases{
      {"empty reply audio", [this] { replyAudio(""); }, "zel_voice_unavailable", std::nullopt},
      {"audio that cannot be loaded",
       [this] {
         replyAudio(wav());
         player->refuseLoad = true;
       },
       "zel_voice_error", "cannot decode"},
      {"no output to play into",
       [this] {
         replyAudio(wav());
         player->refusePlay = true;
       },
       "zel_voice_error", "no audio output device"},
      {"a text the backend refuses", [this] { replyAudio(wav()); }, "zel_voice_error",
       "HTTP 422 validation_error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The player's switches outlast a case and would make the next one fail for the wrong reason.
    player->refuseLoad = false;
    player->refusePlay = false;
    c.arrange();
    // The last case is picked out by its expected detail and sends 4001 letters, which the backend
    // refuses; the others send "Hello".
    readAloud(c.errorDetail == std::optional<std::string>("HTTP 422 validation_error") ? std::string(4001, 'a')
                                                                                      : std::string("Hello"));
    EXPECT_EQ(engine->errorKey(), std::optional<std::string>(c.errorKey));
    EXPECT_EQ(engine->errorDetail(), c.errorDetail);
    EXPECT_FALSE(engine->reading() || engine->busy() || engine->fetchingReply());
    // Cleared after a failure too, so the speaker offers a fresh reading and not a resume.
    EXPECT_EQ(engine->readText(), std::nullopt);
    EXPECT_TRUE(scratchFiles().empty()) << ::testing::PrintToString(scratchFiles());
  }
}

TEST_F(ZelVoiceEngineTest, AFailureOfASupersededOperationLeavesTheErrorAlone) {
  replyAudio(wav());
  holdNextSpeech = 2s;
  // The hold delays the refusal to 2 s, when the cancelled operation no longer owns the engine.
  engine->read(std::string(4001, 'a')).ignore();  // refused, but only after the cancel
  idle();
  engine->cancel().ignore();
  executor.advance(3s);
  EXPECT_EQ(engine->errorKey(), std::nullopt);
  EXPECT_FALSE(engine->busy());
  // The dropped failure leaves errorKey empty but is still logged.
  EXPECT_TRUE(logs.containsFragment("ZelVoiceEngine: read() failed: "));

  // A late failure of resuming, after the 250 ms wait, still reaches the owner.
  readAloud("Hello");
  engine->stop().ignore();
  idle();
  ASSERT_TRUE(engine->paused());
  // Set after the first play has gone through, so that resume() is the call left without an
  // answer.
  player->holdPlay = true;
  engine->resume().ignore();
  // 300 ms passes the 250 ms wait while play() is still open, so busy ends without an outcome.
  executor.advance(300ms);
  EXPECT_FALSE(engine->busy()) << "the wait is bounded";
  // Fails after resume() has stopped waiting; nothing newer has taken over the engine, so the
  // error is shown.
  player->heldPlay->completeError(std::make_exception_ptr(audio::AudioException("sink lost")));
  idle();
  EXPECT_EQ(engine->errorKey(), std::optional<std::string>("zel_voice_error"));
  EXPECT_EQ(engine->errorDetail(), std::optional<std::string>("sink lost"));
  EXPECT_TRUE(logs.containsFragment("ZelVoiceEngine: resume() play() failed: sink lost"));
}

}  // namespace
}  // namespace korvel::app::testing
