#pragma once

// Nopay: the process-wide holder of the test drive's engine. It answers the off engine
// (which behaves as if no test drive existed) until the composition root has built the
// live one, and for good when building fails; listeners hear each change of engine.
//
//   std::shared_ptr<NopayEngine> engine = Nopay::engine();
//   auto handle = Nopay::changes().addScopedListener([] { rebuild(); });
//
// Runs on the app's event loop; the engine set last lives until the process ends.

#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

class Nopay {
 public:
  static std::shared_ptr<NopayEngine> engine();
  // Notifies the listeners when `engine` differs from the one held.
  static void setEngine(std::shared_ptr<NopayEngine> engine);
  static toolkit::async::ChangeNotifier& changes();
  // Back to the off engine, for a test's fresh world; listeners stay.
  static void reset();
};

}  // namespace korvel::app
