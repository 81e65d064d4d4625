#pragma once

// NopayPickLifecycle: keeps the pick's budget clock still while the app is hidden or paused
// (time in the background is not the network's), and lets it run again on resume.
//
//   static NopayPickLifecycle lifecycle(picker);
//   lifecycle.attach();                         // once; a second call does nothing

#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"

namespace korvel::app {

class NopayPickLifecycle final : public toolkit::ui::WidgetsBindingObserver {
 public:
  explicit NopayPickLifecycle(NopayPicker& picker) : _picker(picker) {}
  ~NopayPickLifecycle() override;
  NopayPickLifecycle(const NopayPickLifecycle&) = delete;
  NopayPickLifecycle& operator=(const NopayPickLifecycle&) = delete;

  // Registers with the given binding (default: the app's current one); nothing without one.
  void attach(toolkit::ui::WidgetsBinding* binding = toolkit::ui::WidgetsBinding::current());
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override { apply(_picker, state); }

  // hidden and paused pause the budget, resumed resumes it; inactive and detached change nothing.
  static void apply(NopayPicker& picker, toolkit::ui::AppLifecycleState state);

 private:
  NopayPicker& _picker;
  toolkit::ui::WidgetsBinding* _binding = nullptr;
};

}  // namespace korvel::app
