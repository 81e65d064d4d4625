#pragma once

// nopayFlowFor: the test drive's flow controller for the flow variant the server chose.
//
//   std::shared_ptr<NopayFlowA> flow = nopayFlowFor(engine->view().flow, engine, callbacks);

#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/home/callbacks/nopay_home_callbacks.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"

namespace korvel::app {

// a: NopayFlowA; b: NopayFlowB; c: NopayFlowC. Never null.
std::shared_ptr<NopayFlowA> nopayFlowFor(NopayFlow flow, std::shared_ptr<NopayEngine> engine,
                                         NopayHomeCallbacks callbacks);

}  // namespace korvel::app
