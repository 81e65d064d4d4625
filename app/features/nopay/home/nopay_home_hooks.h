#pragma once

// NopayHomeHooks: what the free test drive says about the home screen's power ring. Until
// the test drive runs its own tunnel, it never takes a tap, has nothing to show a signed-out
// user and owns no ring look, so every press goes on to the home screen's own handling.
//
//   if (hooks.ringTapped()) return;             // the test drive took the tap
//   co_await hooks.guestRing();                 // a signed-out user's tap
//   if (hooks.ringLook()) drawTestDriveRing(*hooks.ringLook());

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// How the ring looks while the test drive owns the tunnel: its stage's name.
struct NopayRingLook {
  std::string stage;
};

class NopayHomeHooks {
 public:
  // True when the test drive takes a tap on the ring.
  bool ringTapped() const { return false; }
  // A signed-out user's tap on the ring; completes once it is handled.
  toolkit::async::Future<void> guestRing() const { return toolkit::async::makeReadyFuture(); }
  // The ring's look while the test drive owns the tunnel; none otherwise.
  std::optional<NopayRingLook> ringLook() const { return std::nullopt; }
};

}  // namespace korvel::app
