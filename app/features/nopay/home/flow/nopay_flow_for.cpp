/*
 * Picks the controller class for a flow variant and moves the engine and callbacks into it.
 * Callers see only the base type, NopayFlowA.
 */
#include "app/features/nopay/home/flow/nopay_flow_for.h"

#include <utility>

#include "app/features/nopay/flow_b/controller/nopay_flow_b.h"
#include "app/features/nopay/flow_c/controller/nopay_flow_c.h"

namespace korvel::app {

std::shared_ptr<NopayFlowA> nopayFlowFor(NopayFlow flow, std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks) {
  switch (flow) {
    case NopayFlow::b:
      return std::make_shared<NopayFlowB>(std::move(engine), std::move(callbacks));
    case NopayFlow::c:
      return std::make_shared<NopayFlowC>(std::move(engine), std::move(callbacks));
    case NopayFlow::a:
      break;
  }
  // Variant a lands here, and so would a value no case names.
  return std::make_shared<NopayFlowA>(std::move(engine), std::move(callbacks));
}

}  // namespace korvel::app
