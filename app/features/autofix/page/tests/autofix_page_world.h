#pragma once

// The trouble-shooter page's world on the tester's virtual time: a real AutofixController
// whose owner operations are small recording functions, the signed-in API client whose
// requests the test backend's own routes answer in process (the scripted autofix sessions
// among them), the analytics journal of the test's own, and the page pushed over a home route
// as the home screen pushes it. Every process-wide part a case touches is reset at its end.
//
//   PageWorld w(tester, texts);
//   w.autofix().script(kService, AutofixScript::standard());
//   w.open();                                   // the page starts the idle controller
//   w.runUntil([&] { return w.phase() == AutofixPhase::ready; });
//   w.tapKey(AutofixPage::kApplyKey);

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/controller/autofix_controller.h"
#include "app/features/autofix/page/autofix_page.h"
#include "app/features/autofix/page/autofix_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/in_process_backend.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/service_api/autofix_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::autofix_page_testing {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;

inline constexpr const char* kOwner = "owner-7";
// A service of the backend's fixtures.
inline constexpr const char* kService = "1001";
inline const std::string kBase = "https://api.korvelvpn.test/api";

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The test's texts: every key answers itself, except a few that show their arguments.
inline std::shared_ptr<const toolkit::l10n::Localizations> keyTexts(const std::string& language = "en") {
  return std::make_shared<const toolkit::l10n::Localizations>(
      toolkit::l10n::Locale(language),
      toolkit::l10n::Translations::parse(
          R"({"autofix_too_often_text": "wait {minutes} min", "autofix_zel_draft": "draft {fix_id}"})"),
      toolkit::l10n::Locale("en"), toolkit::l10n::Translations());
}

// A backend step of a scripted state.
inline json::Json step(const char* key, const char* state) { return json::Json{{"key", key}, {"state", state}}; }

class PageWorld {
  // First: the members below are made on the tester's executor.
  ui::WidgetTester& _tester;
  std::shared_ptr<const toolkit::l10n::Localizations> _texts;
  async::Executor::Scope _scope;

 public:
  PageWorld(ui::WidgetTester& tester, std::shared_ptr<const toolkit::l10n::Localizations> texts)
      : _tester(tester), _texts(std::move(texts)), _scope(tester.executor()) {
    AutofixEvents::resetForTesting();
    AutofixTrigger::resetRecords();
    RireConnectPolicy::instance().reset();
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), _fake));
    _fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    MyAPI::_adoptTokens(testing::accessTokenOf(kOwner), std::string("rt-") + kOwner);
  }
  ~PageWorld() {
    _tester.pumpWidget(ui::SizedBox::create({}));
    if (controller && !controller->disposed()) controller->dispose();
    controller.reset();
    for (int i = 0; i < 5; ++i) _tester.pump(100ms);
    _tester.idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    RireConnectPolicy::instance().reset();
    AutofixTrigger::resetRecords();
    AutofixEvents::resetForTesting();
  }
  PageWorld(const PageWorld&) = delete;
  PageWorld& operator=(const PageWorld&) = delete;

  backend::AutofixRoutes& autofix() { return _backend.module<backend::AutofixRoutes>(); }

  // The controller as the home screen makes it, with this world's owner operations.
  AutofixControllerPtr makeController() {
    AutofixControllerOptions options{
        .serviceId = kService,
        .paidRussianEntryEligible = false,
        .measureNetwork = [this]() -> async::Future<AutofixNetworkFacts> {
          ++measures;
          if (holdMeasure) return heldMeasure.future();
          return async::makeReadyFuture(facts);
        },
        .collectReport = [this] { return async::makeReadyFuture(report); },
        .aliveNow = [] { return async::makeReadyFuture(false); },
        .connect = [this](AutofixReconnectRequest) { return reconnected(); },
        .reconnect = [this](AutofixReconnectRequest) { return reconnected(); },
        .reconnectWithProtocol = [this](std::string, AutofixReconnectRequest) { return reconnected(); },
        .checkout = [](AutofixPurchase) { return async::makeReadyFuture(); },
        .forceStop = [this]() -> async::Future<bool> {
          ++forceStops;
          if (holdForceStop) return heldForceStop.future();
          return async::makeReadyFuture(forceStopped);
        },
        .restore = [this]() -> async::Future<void> {
          ++restores;
          if (holdRestore) return heldRestore.future();
          return async::makeReadyFuture();
        },
        .checkWindowOpen = [] { return false; },
        .onAllOk = [] {},
        .placeNames = [] { return async::makeReadyFuture(AutofixPlaceNames{}); },
    };
    return AutofixController::create(std::move(options));
  }

  AutofixPageProps props() {
    return {.controller = controller,
            .locationLabel = "Germany · Frankfurt",
            .askAssistant = [this](std::string draft) { drafts.push_back(std::move(draft)); },
            .openConnectionCheck = [this] { ++connectionChecks; }};
  }

  // The page pushed over a home route, on a new controller unless one is there.
  void open() {
    if (!controller) controller = makeController();
    ui::WidgetPtr root = ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}});
    if (showRoot) {
      showRoot(root);
    } else {
      _tester.pumpWidget(ui::Localizations::create({.localizations = _texts, .child = root}));
    }
    closed = navigator().push(MyNavigator::rightRoute(AutofixPage::kRouteName, AutofixPage::create(props())));
    settle();
  }

  AutofixPhase phase() const { return controller->phase(); }

  // Lets animations of up to 600 ms end (spinners never settle, so no pumpAndSettle).
  void settle() {
    _tester.idle();
    for (int i = 0; i < 7; ++i) _tester.pump(100ms);
  }
  // Runs virtual time until the condition holds (at most five minutes).
  void runUntil(const std::function<bool()>& condition, const std::string& what = "the condition") {
    for (int i = 0; i < 3000 && !condition(); ++i) _tester.pump(100ms);
    ASSERT_TRUE(condition()) << what << " never held; phase " << name(controller->phase());
    settle();
  }
  void runToPhase(AutofixPhase phase) {
    runUntil([&] { return controller->phase() == phase; }, "phase " + std::string(name(phase)));
  }

  bool shows(const std::string& name) const { return ui::find::byKey(key(name)).exists(); }
  // The text as it stands, or in capitals as the primary buttons show their labels.
  bool showsText(const std::string& text) const {
    return ui::find::text(text).exists() || ui::find::text(text::asciiUpper(text)).exists();
  }
  void tapKey(const std::string& name) {
    ASSERT_TRUE(shows(name)) << name;
    const std::vector<ui::Element*> found = _tester.elements(ui::find::byKey(key(name)));
    if (found.size() != 1) {
      for (ui::Element* e : found) {
        std::string path;
        for (ui::Element* p = e; p != nullptr; p = p->parent()) path = std::string(p->widget()->typeName()) + " > " + path;
        ADD_FAILURE() << name << " at " << path;
      }
      return;
    }
    _tester.tap(ui::find::byKey(key(name)));
    _tester.pump();
    settle();
  }
  autofix_page::AutofixPageState& page() {
    return _tester.state<autofix_page::AutofixPageState>(ui::find::byType<AutofixPage>());
  }
  bool pageShown() const { return ui::find::byType<AutofixPage>().exists(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  std::string topRoute() { return navigator().currentRoute()->settings().name; }

  // The events of that name in the signed-in account's queue, once everything sent is written.
  std::vector<json::Json> events(const std::string& eventName) {
    _tester.idle();
    const async::Future<void> marker = TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object());
    for (int i = 0; i < 100 && !marker.isReady(); ++i) _tester.pump(10ms);
    marker.ignore();
    return recorded.named(std::string("account_") + kOwner, eventName);
  }

  // Answers a reconnect of the owner; held ones wait for the case.
  async::Future<AutofixVerdict> reconnected() {
    ++reconnects;
    if (holdReconnect) return heldReconnect.future();
    return async::makeReadyFuture(verdict);
  }

  // What the owner's operations answer.
  AutofixNetworkFacts facts{.wasConnected = false, .tunnel = std::nullopt, .direct = true, .api = true, .link = true};
  std::optional<AutofixDeviceReport> report;
  AutofixVerdict verdict = true;
  bool forceStopped = true;
  bool holdMeasure = false;
  bool holdReconnect = false;
  bool holdForceStop = false;
  bool holdRestore = false;
  async::Completer<AutofixNetworkFacts> heldMeasure{_tester.executor()};
  async::Completer<bool> heldForceStop{_tester.executor()};
  async::Completer<AutofixVerdict> heldReconnect{_tester.executor()};
  async::Completer<void> heldRestore{_tester.executor()};
  int measures = 0;
  int reconnects = 0;
  int forceStops = 0;
  int restores = 0;
  // Check starts the backend was asked for.
  int starts = 0;
  // Extra delay of the apply answers.
  std::chrono::milliseconds applyDelay{0};

  std::vector<std::string> drafts;
  int connectionChecks = 0;
  testing::RecordedEvents recorded;
  AutofixControllerPtr controller;
  async::Future<std::any> closed;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  // Shows the navigator some other way (under the app's theme and shipped texts).
  std::function<void(ui::WidgetPtr)> showRoot;

 private:
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> received = app::testing::backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    korvel::testing::backend::ReceivedRequest& in = *received;
    if (in.method == "POST" && in.route == std::string("/services/") + kService + "/autofix") ++starts;
    std::optional<backend::BackendAnswer> a = _backend.answer(in);
    if (!a) return toolkit::http::FakeReply::json(404, json::Json::object());
    toolkit::http::FakeReply reply = toolkit::http::FakeReply::json(a->status, a->body);
    if (in.route.ends_with("/apply") && applyDelay.count() > 0) reply.delay = applyDelay;
    return reply;
  }

  backend::ServiceApi _backend{backend::BackendSettings{}};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> _fake = toolkit::http::FakeHttpAdapter::create(_tester.executor());
};

}  // namespace korvel::app::autofix_page_testing
