#pragma once

// Directionality: the reading direction below it, which directional padding and alignment
// (EdgeInsetsDirectional, AlignmentDirectional) and text resolve against. Localizations
// puts one in from the language; without any above, of() answers left to right.
//
//   Directionality::create({.textDirection = TextDirection::rtl, .child = page});
//   TextDirection dir = Directionality::of(context);

#include <optional>

#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"

namespace korvel::toolkit::ui {

struct DirectionalityProps {
  KeyRef key;
  TextDirection textDirection = TextDirection::ltr;
  WidgetPtr child;
};

class Directionality final : public PropsWidget<Directionality, InheritedWidget, DirectionalityProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override;

  static TextDirection of(BuildContext& context);
  static std::optional<TextDirection> maybeOf(BuildContext& context);
};

}  // namespace korvel::toolkit::ui
