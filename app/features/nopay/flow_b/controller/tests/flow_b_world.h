#pragma once

// What the flow B controller's screen tests share: a window with a snackbar messenger, a
// navigator whose home page hands out its build context (the page the flow's operations are
// tapped on), a scripted engine whose start the test holds and answers, and a flow B
// controller over it whose quiz session the test may set (the live kit would make it).
//
//   FlowBWorld w;
//   auto done = w.flow->showEnd(w.page(), info); w.f.settle();
//   w.f.tapKey(NopayBcEndedPage::kThinkKey);

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/checkout/keep/nopay_checkout_route.h"
#include "app/features/nopay/flow_b/controller/nopay_flow_b.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app::flow_b_testing {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;
using engine_testing::Event;

// A scripted engine whose starts wait until the test answers them.
class HeldStartEngine final : public engine_testing::ScriptedNopayEngine {
 public:
  async::Future<NopayStartResult> start(std::string attemptId, bool) override {
    attempts.push_back(std::move(attemptId));
    starts.emplace_back();
    return starts.back().future();
  }
  std::vector<std::string> attempts;
  std::vector<async::Completer<NopayStartResult>> starts;
};

// The keep flow's account, catalogue and purchase pages kept inside the test: a guest, no
// catalogue, and purchase pages that answer at once as gone.
inline NopayFlowOptions keptInside(testing::FakeAccountState* account) {
  return NopayFlowOptions{.keepInputs = [account](NopayKeepFlow::Inputs& in) {
    in.captureScope = [account] { return captureAccountRequestScope(*account); };
    in.hasAccessToken = [account] { return account->token.has_value(); };
    in.fetchCatalogue = [](AccountRequestScope) {
      return async::makeReadyFuture(DataOrFailure<std::vector<VpnCountry>>::failure("no catalogue here"));
    };
    in.peekCatalogue = [](AccountRequestScope) { return std::optional<std::vector<VpnCountry>>(); };
    in.peekAnyCatalogue = [] { return std::optional<std::vector<VpnCountry>>(); };
    in.sendSplitIntent = [](AccountRequestScope, bool, CurrencyTest, SplitIntentOptions) {
      return async::makeReadyFuture(false);
    };
    in.openPages = [](NopayPage, NopayCheckoutPagesInputs) {
      return async::makeReadyFuture(NopayCheckoutPagesOutcome{.pageGone = true});
    };
    in.dropPooledConnections = [] {};
  }};
}

// Flow B with the session that the live kit's start would have made.
class TestFlowB final : public NopayFlowB {
 public:
  using NopayFlowB::NopayFlowB;
  void useSession(std::shared_ptr<NopayQuizSession> session) { _session = std::move(session); }
};

class FlowBWorld {
 public:
  FlowBWorld()
      : screen({"en", 1}, {480, 2000}), f(screen.tester(), screen.texts()) {
    f.showRoot = [this](ui::WidgetPtr root) { screen.showBare(ui::SnackBarMessenger::create({.child = root})); };
    f.showHome();
    // The home page the flow is tapped on, as a route of its own so that a sheet can lie over it.
    ui::Navigator::of(f.home())
        .push(MyNavigator::rightRoute("Home", ui::Builder::create({.builder = [this](ui::BuildContext& context) {
                                        homeContext = &context;
                                        return ui::SizedBox::expand();
                                      }})))
        .ignore();
    f.settle();
    flow = std::make_shared<TestFlowB>(engine, NopayHomeCallbacks{}, keptInside(&account));
  }
  ~FlowBWorld() {
    flow.reset();
  }

  NopayPage page() {
    return [this]() -> ui::BuildContext* { return gone ? nullptr : homeContext; };
  }
  std::vector<Event> named(const std::string& name) const { return engine->named(name); }
  bool snackShown(const std::string& id) const { return f.shows(std::string(NopaySnackbars::kKeyPrefix) + id); }

  testing::FakeAccountState account;
  std::shared_ptr<HeldStartEngine> engine = std::make_shared<HeldStartEngine>();
  screen_testing::AppScreen screen;
  nopay_sheet_testing::SheetFixture f;
  ui::BuildContext* homeContext = nullptr;
  // The page the flow was tapped on went away.
  bool gone = false;
  std::shared_ptr<TestFlowB> flow;
};

}  // namespace korvel::app::flow_b_testing
