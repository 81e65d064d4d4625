#pragma once

// NopayCChecksPage: flow C's test drive page while the tunnel runs: the connection with its
// countdown, the ladder of the free time (a first stage, a second stage that signing in
// unlocks, paid use after that), the site checks through the tunnel with the measured speed
// and the exit address, and the custom check sheet for addresses of the user's own. From it
// the user keeps (buys) the tested route or signs in for the second stage. It follows the
// engine: every change the engine tells rebuilds it from the engine's current view.
//
//   NopayCChecksOpened page = showNopayCChecksPage(context, engine, nopayCustomChecksOf(kit),
//                                                  keep, signInForStage2);
//   _driveRoute = page.route;                       // still there: page.route->isActive()
//   page.closed.then([this] { _driveRoute.reset(); });
//
// Its screen events ("nopay_screen_shown") go to the engine's sink: "C3" when it opens in the
// first stage or "C6" in the second; "C4" once when a guest's first minute left begins;
// "C6" once when the second stage begins while it is open.

#include <functional>
#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/flow_c/checks/nopay_custom_checks.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {

struct NopayCChecksPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  // Keep (buy) the tested route; sign in for the second stage. Neither is awaited.
  std::function<void()> keep;
  std::function<void()> signIn;
  // The live kit's custom checks; none without a kit.
  NopayCustomChecks customChecks;
};

class NopayCChecksPage final
    : public toolkit::ui::PropsWidget<NopayCChecksPage, toolkit::ui::StatefulWidget, NopayCChecksPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Test Drive Page";

  static constexpr const char* kKey = "nopay-c3";
  static constexpr const char* kBackKey = "nopay-c3-back";
  static constexpr const char* kStripKey = "nopay-c4-strip";
  static constexpr const char* kLadderKey = "nopay-c3-ladder";
  static constexpr const char* kChecksKey = "nopay-c3-checks";
  static constexpr const char* kCustomKey = "nopay-c3-custom";
  static constexpr const char* kKeepKey = "nopay-c3-keep";
  static constexpr const char* kMoreKey = "nopay-c3-more";

  static constexpr double kKeepHeight = 56;
  static constexpr double kKeepRadius = 28;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// An action of the flow controller run with the page's own context.
using NopayCPageAction = std::function<void(toolkit::ui::BuildContext& page)>;

// The page as a route of its own (kRouteName), its actions given the page's context.
std::shared_ptr<toolkit::ui::PageRoute> nopayCChecksRoute(std::shared_ptr<NopayEngine> engine,
                                                          NopayCustomChecks customChecks, NopayCPageAction keep,
                                                          NopayCPageAction signIn);

struct NopayCChecksOpened {
  std::shared_ptr<toolkit::ui::PageRoute> route;
  // Completes when the page is gone (popped or removed).
  toolkit::async::Future<void> closed;
};

// Pushes nopayCChecksRoute on the navigator of `context`.
NopayCChecksOpened showNopayCChecksPage(toolkit::ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                        NopayCustomChecks customChecks, NopayCPageAction keep,
                                        NopayCPageAction signIn);

}  // namespace korvel::app
