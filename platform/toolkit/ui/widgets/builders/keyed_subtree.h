#pragma once

// KeyedSubtree: gives a subtree a key without changing it (a list entry built elsewhere
// that needs an identity among its siblings).
//   KeyedSubtree::create({.key = ValueKey<std::string>::make(service.id), .child = tile})
//   KeyedSubtree::wrap(child, index)      // the child's own key, else ValueKey<int>(index)

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct KeyedSubtreeProps {
  KeyRef key;
  WidgetPtr child;
};

class KeyedSubtree final : public PropsWidget<KeyedSubtree, StatelessWidget, KeyedSubtreeProps> {
 public:
  using PropsWidget::PropsWidget;
  static WidgetPtr wrap(WidgetPtr child, int index);
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
