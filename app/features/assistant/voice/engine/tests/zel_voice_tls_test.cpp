// The voice engine on the desktop's own audio (Qt Multimedia) against the local backend over
// real TLS, with speech made by espeak-ng: a reply's WAV comes back from text-to-speech, is
// loaded by the real player and played where this machine has an output device, or ends in
// the player's own failure where it has none; a dictation on this machine's input either
// runs or is refused as unavailable; a spoken WAV dictation reaches speech-to-text whole.
// The scratch folder is empty after each.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/features/assistant/voice/engine/tests/voice_fakes.h"
#include "app/features/assistant/voice/engine/zel_voice.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "lib/files/private_scratch.h"
#include "platform/audio/qt_media_backend.h"
#include "platform/audio/testing/spoken_wav.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speech_routes.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using korvel::testing::backend::SpeechRoutes;

class ZelVoiceTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    std::error_code ec;
    parent = files::makePrivateFolder(fs::temp_directory_path(), "korvel-voice-tls-", ec);
    ASSERT_FALSE(ec) << ec.message();
    std::string reason;
    wav = audio::testing::spokenWav("Your tunnel is up and your address is hidden.", parent, &reason);
    if (!wav) KORVEL_PEER_UNAVAILABLE(reason);
  }
  void TearDown() override {
    if (engine) {
      toolkit::async::Future<void> done = engine->cancel();
      pump(done);
    }
    if (!parent.empty()) fs::remove_all(parent);
    SignedInTlsTest::TearDown();
  }

  SpeechRoutes& speech() { return server->serviceApi().module<SpeechRoutes>(); }
  // The engine on the desktop's audio, its scratch folder below the test's own.
  ZelVoiceEngine& desktopEngine() {
    ZelVoiceContext context = desktopVoiceContext();
    context.temporaryDirectory = [this] { return parent; };
    engine = &installZelVoiceEngine(std::move(context));
    return *engine;
  }
  bool scratchEmpty() const {
    if (engine->scratchFolder().empty()) return true;
    return fs::is_empty(engine->scratchFolder());
  }

  fs::path parent;
  std::optional<std::string> wav;
  ZelVoiceEngine* engine = nullptr;
};

TEST_F(ZelVoiceTlsTest, ASpokenReplyIsFetchedAndPlayedOrEndsInThePlayersOwnFailure) {
  speech().setReplyAudioFile(parent / "spoken.wav");
  ZelVoiceEngine& voice = desktopEngine();
  voice.read("Your tunnel is up.").ignore();
  ASSERT_TRUE(pumpUntil([&] { return !voice.busy(); }));
  EXPECT_EQ(speech().spoken(), std::vector<std::string>{"Your tunnel is up."});

  if (audio::hasAudioOutput()) {
    ASSERT_EQ(voice.errorKey(), std::nullopt) << voice.errorDetail().value_or("");
    ASSERT_TRUE(pumpUntil([&] { return !voice.reading() && !voice.readText(); }));
  } else {
    // No sound server or card here: the player fails cleanly and says why.
    ASSERT_TRUE(pumpUntil([&] { return voice.errorKey().has_value(); }));
    EXPECT_EQ(voice.errorKey(), std::optional<std::string>("zel_voice_error"));
    EXPECT_EQ(voice.errorDetail(), std::optional<std::string>("no audio output device"));
    EXPECT_FALSE(voice.reading());
  }
  EXPECT_TRUE(scratchEmpty());
}

TEST_F(ZelVoiceTlsTest, ADictationOnThisMachinesInputRunsOrIsRefusedAsUnavailable) {
  ZelVoiceEngine& voice = desktopEngine();
  std::vector<std::string> heard;
  voice.dictate([&](std::string text) { heard.push_back(std::move(text)); }).ignore();
  ASSERT_TRUE(pumpUntil([&] { return !voice.busy(); }));
  if (audio::hasAudioInput()) {
    EXPECT_TRUE(voice.listening() || voice.errorKey()) << "recording, or a start that failed with its reason";
  } else {
    EXPECT_FALSE(voice.listening());
    EXPECT_EQ(voice.errorKey(), std::optional<std::string>("zel_voice_unavailable"));
    EXPECT_EQ(voice.errorDetail(), std::nullopt);
    EXPECT_TRUE(scratchEmpty());
  }
  EXPECT_EQ(server->requestCount("POST", "/assistant/speech-to-text"), 0u);
}

TEST_F(ZelVoiceTlsTest, ASpokenWavDictationReachesSpeechToTextWhole) {
  auto recorder = std::make_shared<testing::FakeRecorder>(executor);
  recorder->aac = false;
  recorder->recording = *wav;
  ZelVoiceContext context = desktopVoiceContext();
  context.recorder = recorder;
  context.temporaryDirectory = [this] { return parent; };
  engine = &installZelVoiceEngine(std::move(context));
  speech().setTranscript("Is my tunnel up?");

  std::vector<std::string> heard;
  engine->dictate([&](std::string text) { heard.push_back(std::move(text)); }).ignore();
  ASSERT_TRUE(pumpUntil([&] { return engine->listening(); }));
  engine->stop().ignore();
  ASSERT_TRUE(pumpUntil([&] { return !heard.empty() && !engine->busy(); }));
  EXPECT_EQ(heard, std::vector<std::string>{"Is my tunnel up?"});
  ASSERT_EQ(speech().heard().size(), 1u);
  EXPECT_EQ(speech().heard()[0].mimeType, "audio/wav");
  EXPECT_EQ(speech().heard()[0].audio, *wav);
  EXPECT_TRUE(scratchEmpty());
}

}  // namespace
}  // namespace korvel::app
