#pragma once

// NopaySchemeLine: the route as words joined by small arrows, wrapping as needed. With
// `direct`, the first arrow is dimmed: that hop goes past the tunnel.
//
//   NopaySchemeLine::create({.steps = {"You", "Moscow", "Helsinki", "Internet"}, .direct = false})

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopaySchemeLineProps {
  toolkit::ui::KeyRef key;
  std::vector<std::string> steps;
  bool direct = false;
};

class NopaySchemeLine final
    : public toolkit::ui::PropsWidget<NopaySchemeLine, toolkit::ui::StatelessWidget, NopaySchemeLineProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
