#pragma once

// ScopedConnectionState: a fresh controller for a test. It installs a new ConnectionState for
// its lifetime and puts the one installed before back when it goes. With Companions::fresh
// (the default) the controller's companions that keep their own memory (the reconnect hold,
// the desired tunnel, the connection history) start afresh with it and are cleared again at
// its end, while the test's loop still runs. Holders nest: the innermost is the controller of
// the test, and renew() on it starts a fresh controller (and companions) in the middle of a
// test, for the next case of a table.
//
//   class MyTest : public ::testing::Test {
//     ScopedConnectionState controller;   // declared before what connects, so it outlives it
//   };
//   for (const Case& c : cases) { controller.renew(); ... }

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/services/connection/connection_state.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/vpn_desired_state.h"

namespace korvel::app::testing {

class ScopedConnectionState {
 public:
  enum class Companions { fresh, keep };

  explicit ScopedConnectionState(Companions companions = Companions::fresh)
      : _companions(companions),
        _state(std::make_unique<ConnectionState>()),
        _previous(installConnectionState(_state.get())) {
    if (_companions == Companions::fresh) resetCompanions();
  }
  ~ScopedConnectionState() {
    if (_companions == Companions::fresh) resetCompanions();
    // Holders end in the reverse order of their start; the check keeps a later holder's
    // state from being left installed after it went.
    if (installConnectionState(_previous) != _state.get()) misuse("a holder ended while a later one was installed");
  }
  ScopedConnectionState(const ScopedConnectionState&) = delete;
  ScopedConnectionState& operator=(const ScopedConnectionState&) = delete;

  ConnectionState& state() { return *_state; }

  // A fresh controller again, in the middle of a test (the next case of a table).
  void renew() {
    auto fresh = std::make_unique<ConnectionState>();
    if (installConnectionState(fresh.get()) != _state.get()) misuse("renew() of a holder that is not the installed one");
    _state = std::move(fresh);
    resetCompanions();
  }

 private:
  [[noreturn]] static void misuse(const char* what) {
    std::fprintf(stderr, "ScopedConnectionState: %s\n", what);
    std::abort();
  }
  static void resetCompanions() {
    ReconnectHold::reset();
    VpnDesiredState::reset();
    VpnConnectionHistory::instance().reset();
  }

  Companions _companions;
  std::unique_ptr<ConnectionState> _state;
  ConnectionState* _previous;
};

}  // namespace korvel::app::testing
