// The desktop's audio layer on this machine's Qt Multimedia: a recording without an input
// device fails at once and cleanly; a spoken WAV loads, a file that is no audio does not,
// and playing reaches its end where there is an output device and fails cleanly where there
// is none.

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/files/private_scratch.h"
#include "platform/audio/audio_exception.h"
#include "platform/audio/qt_audio_player.h"
#include "platform/audio/qt_media_backend.h"
#include "platform/audio/qt_voice_recorder.h"
#include "platform/audio/testing/spoken_wav.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/ui/backend/gui_application.h"
#include "testing/support/peer.h"

namespace korvel::audio {
namespace {

namespace async = toolkit::async;
namespace fs = std::filesystem;

// Gives each test its own folder and lets asynchronous answers arrive by running the Qt loop
// inside the test's thread.
class QtAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    folder = files::makePrivateFolder(fs::temp_directory_path(), "korvel-audio-test-", ec);
    // A fatal failure in SetUp() keeps the test body from running without its folder.
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown() override { fs::remove_all(folder); }

  // Runs the Qt loop until done() (the limit is a safety bound, not a timing).
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      // Each round asks for about 20 ms of event handling, so the condition and the limit are
      // looked at again soon.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
  }
  // Turns an outcome into text, so that success and failure can be compared in one line. An
  // exception of another type gets a prefix and so cannot pass for the expected AudioException,
  // even with the same message.
  template <class T>
  std::string failureOf(const async::Future<T>& f) {
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(pumpUntil([&] { return f.isReady(); }));
    try {
      f.value();
    } catch (const AudioException& e) {
      return e.what();
    } catch (const std::exception& e) {
      return std::string("not an audio failure: ") + e.what();
    }
    return "(no failure)";
  }
  std::string spoken() {
    std::string reason;
    std::optional<std::string> wav = testing::spokenWav("Your tunnel is up.", folder, &reason);
    // The path is returned even when no WAV was made; the test is already marked as failed by
    // then.
    if (!wav) ADD_FAILURE() << reason;
    return (folder / "spoken.wav").string();
  }

  // Members are initialised in declaration order, so the Qt application exists before the
  // executor. The comma expression only gives the call a value to store.
  bool gui = (toolkit::ui::ensureGuiApplication(), true);
  async::QtExecutor executor;
  fs::path folder;
};

TEST_F(QtAudioTest, WithoutAnInputDeviceTheMicrophoneIsRefusedAndARecordingFailsAtOnce) {
  if (hasAudioInput()) GTEST_SKIP() << "this machine has an audio input device; tests do not record from it";
  QtVoiceRecorder recorder(executor);
  async::Future<bool> permission = recorder.hasPermission();
  ASSERT_TRUE(pumpUntil([&] { return permission.isReady(); }));
  EXPECT_FALSE(permission.value());

  // The device is checked before the format is built, so both encoders must be refused with the
  // same message.
  for (AudioEncoder encoder : {AudioEncoder::aacLc, AudioEncoder::wav}) {
    const fs::path file = folder / "dictation.m4a";
    EXPECT_EQ(failureOf(recorder.start({.path = file.string(), .encoder = encoder, .bitRate = 32000, .channels = 1})),
              "no audio input device");
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(fs::exists(file)) << "nothing was recorded";
  }
  // The refused starts made no session, so stop() has nothing to finish and answers with none.
  async::Future<std::optional<std::string>> stopped = recorder.stop();
  ASSERT_TRUE(pumpUntil([&] { return stopped.isReady(); }));
  EXPECT_EQ(stopped.value(), std::nullopt);
}

TEST_F(QtAudioTest, ASpokenWavLoadsAndAFileThatIsNoAudioDoesNot) {
  QtAudioPlayer player(executor);
  std::vector<PlayerState> states;
  // Declared after the vector its listener fills, so the subscription ends first.
  async::ScopedSubscription watching = player.processingStates().listen([&](PlayerState s) { states.push_back(s); });
  EXPECT_EQ(failureOf(player.setFilePath(spoken())), "(no failure)");
  // The load's future and the state stream arrive separately, so the ready state is waited for
  // even though the load is done.
  ASSERT_TRUE(pumpUntil([&] { return !states.empty() && states.back() == PlayerState::ready; }));
  EXPECT_EQ(states.front(), PlayerState::loading);

  const fs::path junk = folder / "junk.mp3";
  // The name promises audio but the content is one byte repeated 300 times, so the load has to
  // fail on what the file holds. The message is left open because its text can come from the back
  // end.
  std::ofstream(junk, std::ios::binary) << std::string(300, '\x5a');
  EXPECT_NE(failureOf(player.setFilePath(junk.string())), "(no failure)");
}

TEST_F(QtAudioTest, PlayingWithoutAnOutputDeviceFailsCleanly) {
  if (hasAudioOutput()) GTEST_SKIP() << "this machine has an audio output device (the playback test covers it)";
  QtAudioPlayer player(executor);
  // Nothing is loaded yet, so this reason must win over the missing device, which is the reason
  // only after the load below.
  EXPECT_EQ(failureOf(player.play()), "no audio file is loaded");
  ASSERT_EQ(failureOf(player.setFilePath(spoken())), "(no failure)");
  EXPECT_EQ(failureOf(player.play()), "no audio output device");
  EXPECT_FALSE(player.playing());
  // A refused play() leaves the player usable, and stop() still succeeds.
  EXPECT_EQ(failureOf(player.stop()), "(no failure)");
}

TEST_F(QtAudioTest, ASpokenWavPlaysToItsEndThroughTheOutputDevice) {
  // Without a sound server or card there is nothing to play into: not a fault of this machine's setup.
  if (!hasAudioOutput()) GTEST_SKIP() << "no audio output device on this machine (no sound server or card)";
  QtAudioPlayer player(executor);
  std::vector<bool> playing;
  std::vector<PlayerState> states;
  async::ScopedSubscription p = player.playingChanges().listen([&](bool on) { playing.push_back(on); });
  async::ScopedSubscription s = player.processingStates().listen([&](PlayerState st) { states.push_back(st); });
  ASSERT_EQ(failureOf(player.setFilePath(spoken())), "(no failure)");
  ASSERT_EQ(failureOf(player.play()), "(no failure)");
  // Waits for the end of the media rather than for a length of time, so the length of the spoken
  // text does not matter.
  ASSERT_TRUE(pumpUntil([&] { return !states.empty() && states.back() == PlayerState::completed; }));
  ASSERT_FALSE(playing.empty());
  // The change back to false may not have arrived yet, so only the first change is checked.
  EXPECT_TRUE(playing.front());
}

}  // namespace
}  // namespace korvel::audio
