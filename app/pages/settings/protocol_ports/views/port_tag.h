#pragma once

// PortTag: a small label in one colour on a faint tint of it; when busy, an 11 × 11 spinner
// before the text.
//
//   PortTag::create({.text = texts.tr("ports_custom"), .color = portToneColor(PortTone::accent)})

#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortTagProps {
  toolkit::ui::KeyRef key;
  std::string text;
  toolkit::ui::Color color{0xFF8FA9FF};
  bool busy = false;
};

class PortTag final : public toolkit::ui::PropsWidget<PortTag, toolkit::ui::StatelessWidget, PortTagProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
