#include "app/services/draxo/renewal/draxo_renewal_gate.h"

namespace korvel::app {

namespace {

bool holds(const std::function<bool()>& test) {
  try {
    return test && test();
  } catch (...) {
    return false;
  }
}

}  // namespace

toolkit::async::Task<bool> DraxoRenewalGate::apply(Fetch fetch, std::function<bool()> isCurrent,
                                                   Apply applyEnvelope) {
  if (_busy || !holds(isCurrent)) co_return false;
  _busy = true;
  struct Release {
    bool& busy;
    ~Release() { busy = false; }
  } release{_busy};
  const std::uint64_t counter = _counter;
  const toolkit::async::Future<std::string> fetched = fetch();
  std::string envelope = co_await fetched;
  if (_counter != counter || !holds(isCurrent)) co_return false;
  const toolkit::async::Future<bool> applied = applyEnvelope(std::move(envelope));
  const bool ok = co_await applied;
  co_return ok && _counter == counter && holds(isCurrent);
}

}  // namespace korvel::app
