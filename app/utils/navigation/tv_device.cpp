#include "app/utils/navigation/tv_device.h"

#include <algorithm>

#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace {

struct TvSwitch {
  bool on = false;
  bool adopted = false;
};

TvSwitch& tvSwitch() {
  static TvSwitch s;  // one per process, set once at start
  return s;
}

}  // namespace

bool TvDevice::isOn() { return tvSwitch().on; }

bool TvDevice::adoptLaunchArguments(const std::vector<std::string>& arguments) {
  TvSwitch& s = tvSwitch();
  if (s.adopted) return s.on;
  s.adopted = true;
  const bool on = std::find(arguments.begin(), arguments.end(), kLaunchArgument) != arguments.end();
  return _apply(on);
}

bool TvDevice::_apply(bool on) {
  tvSwitch().on = on;
  if (toolkit::ui::WidgetsBinding* binding = toolkit::ui::WidgetsBinding::current()) {
    binding->service<toolkit::ui::FocusManager>().setHighlightStrategy(
        on ? toolkit::ui::FocusHighlightStrategy::alwaysTraditional : toolkit::ui::FocusHighlightStrategy::automatic);
  }
  return on;
}

void TvDeviceTesting::reset() { tvSwitch() = {}; }

}  // namespace korvel::app
