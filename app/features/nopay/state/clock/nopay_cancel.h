#pragma once

// NopayCancel: stops a timer started through a NopayScheduler. Cancelling twice, or after
// a one-shot timer fired, does nothing; it only prevents future firings.

namespace korvel::app {

class NopayCancel {
 public:
  virtual ~NopayCancel() = default;
  virtual void cancel() = 0;
};

}  // namespace korvel::app
