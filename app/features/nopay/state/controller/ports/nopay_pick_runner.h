#pragma once

// NopayPickRunner: the route picker as the controller drives it: one run per start, and a
// cancel from the picking screen or a stop. PickerNopayPickRunner runs the app's picker.

#include <memory>

#include "app/features/nopay/pick/picker/nopay_pick_input.h"
#include "app/features/nopay/pick/picker/nopay_pick_result.h"
#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayPickRunner {
 public:
  virtual ~NopayPickRunner() = default;
  virtual toolkit::async::Future<NopayPickResult> run(NopayPickInput input) = 0;
  virtual void cancel() = 0;
};

class PickerNopayPickRunner final : public NopayPickRunner {
 public:
  explicit PickerNopayPickRunner(std::shared_ptr<NopayPicker> picker) : _picker(std::move(picker)) {}
  toolkit::async::Future<NopayPickResult> run(NopayPickInput input) override { return _picker->run(std::move(input)); }
  void cancel() override { _picker->cancel(); }

 private:
  std::shared_ptr<NopayPicker> _picker;
};

}  // namespace korvel::app
