#pragma once

// LocalNotifier: local notifications. init() initialises once; later calls answer the first
// call's operation. Until the notification plugin exists, initialising keeps the tap handler
// and completes at once; no notification is shown.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class LocalNotifier {
 public:
  // The payload and the notification's id (none when it had none).
  using TapHandler = std::function<void(std::string payload, std::optional<int> id)>;
  using TapReady = std::function<toolkit::async::Future<bool>()>;

  static toolkit::async::Future<void> init(TapHandler onTap, TapReady waitForTapReady) {
    State& s = state();
    if (!s.initialised.valid()) {
      s.onTap = std::move(onTap);
      s.tapReady = std::move(waitForTapReady);
      s.initialised = toolkit::async::makeReadyFuture();
    }
    return s.initialised;
  }

 private:
  struct State {
    TapHandler onTap;
    TapReady tapReady;
    toolkit::async::Future<void> initialised;
  };
  static State& state() {
    static auto* s = new State;  // never freed: futures may outlive static destruction
    return *s;
  }
};

}  // namespace korvel::app
