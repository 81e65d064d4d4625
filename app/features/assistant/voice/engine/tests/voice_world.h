#pragma once

// The voice engine's world on virtual time: the app's loop and clock, the fake recorder and
// player, a scratch parent folder of the test's own, and the signed-in API client whose
// requests the test backend's own routes answer in process (the speech routes among them),
// with a hold on the next speech answer to open a race.
//
//   class MyTest : public VoiceWorld {};
//   engine.dictate(collect);  executor.runUntilIdle();  engine.stop();  settleAll();
//   EXPECT_EQ(speech().heard().back().mimeType, "audio/m4a");

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/assistant/voice/engine/tests/voice_fakes.h"
#include "app/features/assistant/voice/engine/zel_voice_engine.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/files/private_scratch.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speech_routes.h"

namespace korvel::app::testing {

class VoiceWorld : public AppLoopTest {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";

  VoiceWorld() {
    std::error_code ec;
    parent = files::makePrivateFolder(std::filesystem::temp_directory_path(), "korvel-voice-test-", ec);
    EXPECT_FALSE(ec) << ec.message();
    MyAPI::reset();
    ApiEndpoint::setContext(fakeEndpointContext(executor, http));
    http->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    signIn("owner-1");
  }
  ~VoiceWorld() override {
    engine->cancel().ignore();
    executor.runUntilIdle();
    engine.reset();
    executor.runUntilIdle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    std::filesystem::remove_all(parent);
  }

  void signIn(const std::string& owner) { MyAPI::_adoptTokens(accessTokenOf(owner), "rt-" + owner); }
  korvel::testing::backend::SpeechRoutes& speech() { return backend.module<korvel::testing::backend::SpeechRoutes>(); }
  std::size_t speechCalls(const std::string& endpoint) const {
    return http->requestCount("POST", kBase + "/assistant/" + endpoint);
  }

  // Runs what is ready without moving time.
  void idle() { executor.runUntilIdle(); }
  // Whatever is in the engine's scratch folder.
  std::vector<std::string> scratchFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    if (engine->scratchFolder().empty()) return names;
    for (const auto& entry : std::filesystem::directory_iterator(engine->scratchFolder(), ec)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // A reply of the test backend: the file the text-to-speech answers with.
  void replyAudio(const std::string& bytes) {
    const std::filesystem::path file = parent / "reply-audio";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    speech().setReplyAudioFile(file);
  }

  std::filesystem::path parent;
  std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(executor);
  std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>(executor);
  int playersMade = 0;
  std::unique_ptr<ZelVoiceEngine> engine = std::make_unique<ZelVoiceEngine>(ZelVoiceContext{
      .recorder = recorder,
      .makePlayer = [this]() -> std::shared_ptr<audio::AudioPlayer> {
        ++playersMade;
        return player;
      },
      .temporaryDirectory = [this] { return parent; },
  });
  std::shared_ptr<toolkit::http::FakeHttpAdapter> http = toolkit::http::FakeHttpAdapter::create(executor);
  // The next speech answer waits this long (once).
  std::optional<std::chrono::milliseconds> holdNextSpeech;

 private:
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    using toolkit::http::FakeReply;
    if (r.url.ends_with("/health")) return FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> in = backendRequestOf(r, kBase);
    if (!in) return FakeReply::json(404, json::Json::object());
    std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(*in);
    FakeReply reply = a ? FakeReply::json(a->status, a->body) : FakeReply::json(404, json::Json::object());
    if (holdNextSpeech && in->route.starts_with("/assistant/")) {
      return std::move(reply).after(*std::exchange(holdNextSpeech, std::nullopt));
    }
    return reply;
  }

  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
};

}  // namespace korvel::app::testing
