/*
 * Ends a carrier at once or in order, with a timer on the runtime's clock turning an overlong
 * orderly close into the abrupt one.
 */
#include "native/draxo/core/carrier/carrier_close.h"

#include "native/draxo/core/carrier/carrier_abilities.h"

namespace korvel::core::draxo {

void abortCarrier(runtime::Conn& carrier) {
  if (auto* aborter = carrier.as<Aborter>()) {
    aborter->Abort();
    return;
  }
  carrier.close();
}

runtime::Error closeCarrierGracefully(runtime::Runtime& rt, const std::shared_ptr<runtime::Conn>& carrier) {
  // Weak, so that the pending timer does not keep the carrier alive.
  std::weak_ptr<runtime::Conn> weak = carrier;
  const auto wake = rt.scheduleAt(rt.now() + kGracefulCloseBound, [weak] {
    if (auto alive = weak.lock()) abortCarrier(*alive);
  });
  runtime::Error err = carrier->close();
  rt.cancelWake(wake);
  return err;
}

}  // namespace korvel::core::draxo
