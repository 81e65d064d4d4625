/*
 * Keeps one flow controller matched to the current engine and flow variant. Taps and test cart
 * requests keep no controller of their own: each asks flow(), which returns the cached one or
 * builds its successor. taps() relies on weak_from_this(), so a shared_ptr must own the hold
 * before it is called, or the taps do nothing.
 */
#include "app/features/nopay/home/flow/nopay_flow_hold.h"

#include <utility>

#include "app/features/nopay/home/flow/nopay_flow_for.h"

namespace korvel::app {

namespace async = toolkit::async;

NopayFlowHold::NopayFlowHold(Inputs inputs) : _in(std::move(inputs)) {}

std::shared_ptr<NopayFlowA> NopayFlowHold::flow() {
  std::shared_ptr<NopayEngine> engine = _in.engine ? _in.engine() : nullptr;
  if (!engine) return nullptr;
  const NopayFlow kind = engine->view().flow;
  // Engines are compared by pointer, so a new engine causes a rebuild even when its variant is the
  // same.
  if (_flow && engine == _engine && kind == _kind) return _flow;
  std::shared_ptr<NopayFlowA> made =
      _in.make ? _in.make(kind, engine, _in.callbacks) : nopayFlowFor(kind, engine, _in.callbacks);
  // When the maker gives nothing, the old controller stays, and so do the old engine and variant,
  // so the next call tries again.
  if (!made) return _flow;
  // Must come before the assignment below, which lets go of the old controller and its pending
  // state.
  if (_flow) made->keepFlow->adoptFrom(*_flow->keepFlow);
  _flow = std::move(made);
  _engine = std::move(engine);
  _kind = kind;
  return _flow;
}

NpTarget nopayStartTarget(const std::string& target) {
  if (target == "ring") return NpTarget::ring;
  if (target == "card") return NpTarget::card;
  if (target == "row") return NpTarget::trialRow;
  return NpTarget::start;
}

NopayHomeFlow NopayFlowHold::taps() {
  // The returned callbacks hold only a weak reference, so a screen that keeps them does not keep
  // the hold alive.
  const std::weak_ptr<NopayFlowHold> weak = weak_from_this();
  // Each tap runs on the controller current at the tap; a hold that is gone takes it nowhere.
  const auto run = [weak](auto call) {
    return [weak, call] {
      const std::shared_ptr<NopayFlowHold> self = weak.lock();
      if (!self) return;
      if (const std::shared_ptr<NopayFlowA> flow = self->flow()) call(*flow, self->_in.page);
    };
  };
  return NopayHomeFlow{
      .ringTapped = run([](NopayFlowA& f, const NopayPage& p) { f.ringTapped(p).ignore(); }),
      .startTapped = [weak](std::string target) -> async::Future<void> {
        // This tap returns a future to its caller, so it cannot go through run. Without a hold or
        // an engine the future is already complete.
        const std::shared_ptr<NopayFlowHold> self = weak.lock();
        const std::shared_ptr<NopayFlowA> flow = self ? self->flow() : nullptr;
        if (!flow) return async::makeReadyFuture();
        return flow->startTapped(self->_in.page, nopayStartTarget(target));
      },
      .ctaTapped = run([](NopayFlowA& f, const NopayPage& p) { f.ctaTapped(p).ignore(); }),
      .changeCountry = run([](NopayFlowA& f, const NopayPage& p) { f.changeCountry(p).ignore(); }),
      .rowTapped = run([](NopayFlowA& f, const NopayPage& p) { f.rowTapped(p); }),
      .gearTapped = run([](NopayFlowA& f, const NopayPage& p) { f.gearTapped(p).ignore(); }),
  };
}

async::Future<bool> NopayFlowHold::openTestCart(NopayTestCartRequest request) {
  const std::shared_ptr<NopayFlowA> current = flow();
  if (!current) return async::makeReadyFuture(false);
  return current->keepFlow->openTestCart(_in.page, std::move(request));
}

}  // namespace korvel::app
