#pragma once

// KillSwitchPage: the kill-switch screen of the settings' VPN section (route name "Kill
// Switch"). It shows the stored setting (off until read), and a switch, on a bordered tile
// that toggles it too, with a note that the setting does not block traffic by itself on
// this platform. Turning it on stores it, records the settings action and starts the
// on-demand connect (MyVPN::connectForOnDemand) without waiting; turning it off stops
// nothing. A value that could not be stored flips back.
//
//   MyNavigator::pushToRight(context, KillSwitchPage::kRouteName, KillSwitchPage::create({}));

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct KillSwitchPageProps {
  toolkit::ui::KeyRef key;
};

class KillSwitchPage final
    : public toolkit::ui::PropsWidget<KillSwitchPage, toolkit::ui::StatefulWidget, KillSwitchPageProps> {
 public:
  static constexpr const char* kRouteName = "Kill Switch";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
