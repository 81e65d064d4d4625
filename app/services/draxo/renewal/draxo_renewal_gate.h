#pragma once

// DraxoRenewalGate: lets one renewal of the running profile run at a time, and lets a
// renewal publish only when nothing invalidated the gate while it fetched and applied.
//
//   DraxoRenewalGate gate;
//   bool applied = co_await gate.apply(fetch, isCurrent, applyEnvelope);
//   gate.invalidate();   // a new connect or a retired operation: a renewal in flight loses
//
// apply answers false at once while another renewal is in flight or when not current; else
// it fetches, checks that the gate was not invalidated and the renewal is still current,
// applies, and answers true only when the apply step did and both checks still hold. The
// busy mark is cleared on every way out; errors of the steps pass on. Runs on the app's
// event loop; the gate must outlive its renewals (the driver keeps one for the process).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class DraxoRenewalGate {
 public:
  using Fetch = std::function<toolkit::async::Future<std::string>()>;
  using Apply = std::function<toolkit::async::Future<bool>(std::string envelope)>;

  toolkit::async::Task<bool> apply(Fetch fetch, std::function<bool()> isCurrent, Apply applyEnvelope);
  void invalidate() { ++_counter; }

  bool busy() const { return _busy; }
  std::uint64_t counter() const { return _counter; }

 private:
  std::uint64_t _counter = 0;
  bool _busy = false;
};

}  // namespace korvel::app
