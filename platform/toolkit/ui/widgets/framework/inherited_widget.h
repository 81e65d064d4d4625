#pragma once

// InheritedWidget: data that descendants look up by type and depend on, so that exactly
// the dependents rebuild when it changes (updateShouldNotify says when that is).
//
//   struct AccentProps { KeyRef key; Color color; WidgetPtr child; };
//   class Accent final : public PropsWidget<Accent, InheritedWidget, AccentProps> {
//    public:
//     using PropsWidget::PropsWidget;
//     const WidgetPtr& child() const override { return props.child; }
//     bool updateShouldNotify(const InheritedWidget& old) const override {
//       return static_cast<const Accent&>(old).props.color != props.color;
//     }
//     static Color of(BuildContext& context) {
//       auto* w = context.dependOnInheritedWidgetOfExactType<Accent>();
//       return w ? w->props.color : Color(0xFF000000);
//     }
//   };

#include <set>

#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::ui {

class InheritedWidget : public ProxyWidget {
 public:
  using ProxyWidget::ProxyWidget;
  // Whether dependents must rebuild now that this widget replaced `oldWidget`.
  virtual bool updateShouldNotify(const InheritedWidget& oldWidget) const = 0;
  ElementPtr createElement() const override;
};

class InheritedElement final : public ProxyElement {
 public:
  using ProxyElement::ProxyElement;
  ~InheritedElement() override;

  // The elements that depend on this one (for tests and diagnostics).
  const std::set<Element*>& dependents() const { return _dependents; }
  void addDependent(Element& dependent) { _dependents.insert(&dependent); }
  void removeDependent(Element& dependent) { _dependents.erase(&dependent); }

 protected:
  void updated(const ProxyWidget& oldWidget) override;
  void updateInheritance() override;

 private:
  std::set<Element*> _dependents;
};

}  // namespace korvel::toolkit::ui
