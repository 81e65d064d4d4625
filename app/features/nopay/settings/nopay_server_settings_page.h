#pragma once

// NopayServerSettingsPage: the settings screen of the free test drive's tunnel (route name
// "Nopay Server Settings Page"). Its state starts with both of its busy flags cleared: no
// local-direct routing toggle and no IPv6 toggle in flight. The test drive's own settings
// (local-direct routing, IPv6) come with the test drive's screens; for now the page is its
// top bar (a back button and the title "server_settings") alone.
//
//   MyNavigator::pushToRight(context, NopayServerSettingsPage::kRouteName, NopayServerSettingsPage::create({}));

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayServerSettingsPageProps {
  toolkit::ui::KeyRef key;
};

class NopayServerSettingsPage final
    : public toolkit::ui::PropsWidget<NopayServerSettingsPage, toolkit::ui::StatefulWidget, NopayServerSettingsPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Server Settings Page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

class NopayServerSettingsState final : public toolkit::ui::State<NopayServerSettingsPage> {
 public:
  // A local-direct routing toggle is in flight.
  bool localDirectBusy = false;
  // An IPv6 toggle is in flight.
  bool ipv6Busy = false;

  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
};

}  // namespace korvel::app
