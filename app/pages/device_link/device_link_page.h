#pragma once

// DeviceLinkPage: the device link screen: confirms, on this signed-in device, the device-link code another
// device shows.
// Until its feature's flow is there, it shows its title and what it was opened for.

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct DeviceLinkPageProps {
  toolkit::ui::KeyRef key;
  std::string code;
};

class DeviceLinkPage final : public toolkit::ui::PropsWidget<DeviceLinkPage, toolkit::ui::StatelessWidget, DeviceLinkPageProps> {
 public:
  static constexpr const char* kTitleKey = "device_link_title";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
