#pragma once

// StatelessWidget: a widget described entirely by its configuration; build() turns it into
// other widgets and runs again when the widget is replaced or an inherited widget it
// depends on changes.
//
//   struct LabelProps { KeyRef key; std::string text; };
//   class Label final : public PropsWidget<Label, StatelessWidget, LabelProps> {
//    public:
//     using PropsWidget::PropsWidget;
//     WidgetPtr build(BuildContext& context) const override {
//       return Padding::create({.padding = EdgeInsets::all(4), .child = Text::create({.data = props.text})});
//     }
//   };

#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::ui {

class StatelessWidget : public Widget {
 public:
  using Widget::Widget;
  virtual WidgetPtr build(BuildContext& context) const = 0;
  ElementPtr createElement() const override;
};

class StatelessElement final : public ComponentElement {
 public:
  using ComponentElement::ComponentElement;
  void update(WidgetPtr newWidget) override;

 protected:
  WidgetPtr build() override;
};

}  // namespace korvel::toolkit::ui
