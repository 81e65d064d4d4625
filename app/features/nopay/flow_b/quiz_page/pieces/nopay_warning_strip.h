#pragma once

// A full-width strip in the warning colour with one text, for what the result step has to
// warn about (the wanted country not in the test, one VPN blocked, the home entry down).
//
//   NopayWarningStrip::create({.text = npBcTr(texts, "b5_pair_blocked")})

#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayWarningStripProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

class NopayWarningStrip final
    : public toolkit::ui::PropsWidget<NopayWarningStrip, toolkit::ui::StatelessWidget, NopayWarningStripProps> {
 public:
  static constexpr toolkit::ui::Color kColor{0xFFFFB547};
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
