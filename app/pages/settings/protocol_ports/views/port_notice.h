#pragma once

// PortNotice: a box tinted in its tone with the icon, the title and the optional body. It is
// reported once seen (reason "protocol_ports_notice", presentation "banner", severity by the
// tone: error, warning for the warning and the accent tone, else info; the title and body as
// its identity).
//
//   PortNotice::create({.key = k("review-error"), .icon = AppIcons::block, .tone = PortTone::error,
//                       .title = shown.title, .body = shown.body})

#include <optional>
#include <string>

#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortNoticeProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  PortTone tone = PortTone::accent;
  std::string title;
  std::optional<std::string> body;
};

class PortNotice final : public toolkit::ui::PropsWidget<PortNotice, toolkit::ui::StatelessWidget, PortNoticeProps> {
 public:
  static constexpr const char* kReason = "protocol_ports_notice";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
