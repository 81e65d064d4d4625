#pragma once

// The world of the voice controls' and the trigger's tests: the widget tester on virtual
// time, the process's voice engine replaced by one on the fake recorder and player, the
// signed-in API client answered in process by the test backend (its speech routes among
// them), the analytics journal of the test's own, and a host for the controls or the
// trigger under a snack bar messenger and the root navigator of the assistant.
//
//   class MyTest : public VoiceScreenWorld {};
//   host(ZelVoiceControls::create({.onText = ..., .enabled = true, .canStart = true}));
//   tester.tap(find::byKey(key(ZelVoiceControls::kMicKey)));  settle();

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/assistant/voice/engine/tests/voice_fakes.h"
#include "app/features/assistant/voice/engine/zel_voice.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/files/private_scratch.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speech_routes.h"

namespace korvel::app::testing {

class VoiceScreenWorld : public ::testing::Test {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  static inline const std::string kOwner = "owner-5";

  VoiceScreenWorld() {
    Preferences::setStorage(nullptr);
    std::error_code ec;
    parent = files::makePrivateFolder(std::filesystem::temp_directory_path(), "korvel-voice-ui-", ec);
    MyAPI::reset();
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), http));
    http->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    MyAPI::_adoptTokens(accessTokenOf(kOwner), "rt-" + kOwner);
    engine = &installZelVoiceEngine(ZelVoiceContext{
        .recorder = recorder,
        .makePlayer = [p = player]() -> std::shared_ptr<audio::AudioPlayer> { return p; },
        .temporaryDirectory = [dir = parent] { return dir; },
    });
  }
  ~VoiceScreenWorld() override {
    engine->cancel().ignore();
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.executor().runUntilIdle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
    std::filesystem::remove_all(parent);
  }

  static toolkit::ui::KeyRef key(const std::string& name) { return toolkit::ui::ValueKey<std::string>::make(name); }
  bool shows(const std::string& name) const { return toolkit::ui::find::byKey(key(name)).exists(); }

  // `child` centred under a snack bar messenger, over the assistant's root navigator, with
  // texts that have no entries (the built-in English texts show).
  void host(toolkit::ui::WidgetPtr child) {
    using namespace toolkit::ui;
    tester.pumpWidget(Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(
             toolkit::l10n::Locale("en"), toolkit::l10n::Translations(), toolkit::l10n::Locale("en"),
             toolkit::l10n::Translations()),
         .child = SnackBarMessenger::create(
             {.child = Stack::create(
                  {.children = {Navigator::create({.key = zelNavigatorKey(),
                                                   .routes = {{"/", [](BuildContext&) { return SizedBox::create({}); }}}}),
                                Center::create({.child = child})}})})}));
    settle();
  }
  void settle(int steps = 5) {
    for (int i = 0; i < steps; ++i) tester.pump(std::chrono::milliseconds(100));
  }

  // The user-action events of that name in the signed-in account's queue, once written.
  std::vector<json::Json> events(const std::string& name) {
    tester.idle();
    const toolkit::async::Future<void> marker = TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object());
    for (int i = 0; i < 100 && !marker.isReady(); ++i) tester.pump(std::chrono::milliseconds(10));
    marker.ignore();
    return recorded.named("account_" + kOwner, name);
  }

  // The test backend's text-to-speech answers with a small WAV.
  void replyAudioFile() {
    const std::filesystem::path file = parent / "reply.wav";
    std::ofstream(file, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16) << std::string(40, '\1');
    speech().setReplyAudioFile(file);
  }
  korvel::testing::backend::SpeechRoutes& speech() { return backend.module<korvel::testing::backend::SpeechRoutes>(); }

  RecordedEvents recorded;
  toolkit::ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::filesystem::path parent;
  std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(tester.executor());
  std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>(tester.executor());
  std::shared_ptr<toolkit::http::FakeHttpAdapter> http = toolkit::http::FakeHttpAdapter::create(tester.executor());
  ZelVoiceEngine* engine = nullptr;

 private:
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    using toolkit::http::FakeReply;
    if (r.url.ends_with("/health")) return FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> in = backendRequestOf(r, kBase);
    if (!in) return FakeReply::json(404, json::Json::object());
    std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(*in);
    return a ? FakeReply::json(a->status, a->body) : FakeReply::json(404, json::Json::object());
  }

  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
};

}  // namespace korvel::app::testing
