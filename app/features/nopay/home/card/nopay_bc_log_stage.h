#pragma once

// nopayBcLogStage: records the screen event of flow B's or C's home stage (the offer card,
// flow B's route pick and run, flow C's offer of its second stage) and answers whether it
// did; where it did not, flow A's screen events apply. The caller records once per stage and
// sign-in state.
//
//   if (!nopayBcLogStage(engine, view, compact)) writeFlowAStage(view);

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"

namespace korvel::app {

bool nopayBcLogStage(NopayEngine& engine, const NopayHomeView& view, bool compact);

}  // namespace korvel::app
