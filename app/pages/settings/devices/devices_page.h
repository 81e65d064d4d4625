#pragma once

// DevicesPage: the account's sessions shown as devices (route name "Devices Page", opened
// from the account section of the settings). Each card names the device (or its platform),
// its build, address, login method and dates; another device can be signed out, or every
// device but this one, each after a confirmation. The refresh control of the top bar lists
// again and keeps a filled list visible meanwhile.
//
//   MyNavigator::pushToRight(context, DevicesPage::kRouteName, DevicesPage::create({}));
//
// Results that arrive after the page closed, after the account changed, or after a newer
// listing started are dropped.

#include <optional>
#include <string>
#include <string_view>

#include "lib/time/micro_time.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct DevicesPageProps {
  toolkit::ui::KeyRef key;
};

class DevicesPage final : public toolkit::ui::PropsWidget<DevicesPage, toolkit::ui::StatefulWidget, DevicesPageProps> {
 public:
  static constexpr const char* kRouteName = "Devices Page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The moment as the page shows it: the language's abbreviated month, day and year, ", ",
// then 24-hour hours and minutes, in the local zone.
std::string devicesDateTimeText(time::MicroTime at, std::string_view language);

}  // namespace korvel::app
