/*
 * Turns a home stage of flow B or C into its screen event, with the sign-in, pair or pause state
 * as a detail. Both event writers share one sink taken from the engine. A false answer means
 * nothing was recorded, so the caller can record flow A's event without doubling it.
 */
#include "app/features/nopay/home/card/nopay_bc_log_stage.h"

#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"

namespace korvel::app {

bool nopayBcLogStage(NopayEngine& engine, const NopayHomeView& view, bool compact) {
  const NopayBcView* bc = view.bcView.get();
  if (!bc || bc->flow == NopayFlow::a) return false;
  const bool flowB = bc->flow == NopayFlow::b;
  const NopayEventSink sink = engine.sink();
  const NopayBcEvents events(sink);
  switch (view.stage) {
    case NopayHomeStage::offer:
      // The offer records two events, the button's placement first and then the screen.
      NopayUiEvents(sink).cta("home_card");
      events.screen(flowB ? "B1" : "C1", {.state = view.signedIn ? "signed_in" : "guest"});
      return true;
    case NopayHomeStage::picking:
      if (!flowB) return false;
      events.screen("B7", {.state = bc->pairTrying ? "pair" : "single"});
      return true;
    case NopayHomeStage::running:
      if (!flowB) return false;
      // An unpaused run has no state at all, while compact is passed either way.
      events.screen("B8", {.state = bc->paused ? std::optional<std::string>("paused") : std::nullopt, .compact = compact});
      return true;
    case NopayHomeStage::returnWindow:
      if (flowB || !bc->stage2Offered) return false;
      events.screen("C1", {.state = "paused"});
      return true;
    default: return false;
  }
}

}  // namespace korvel::app
