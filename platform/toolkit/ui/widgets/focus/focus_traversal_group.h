#pragma once

// FocusTraversalGroup: makes the controls below it one unit in traversal order, sorted
// among themselves by its own policy (a column of a two-column page is finished before the
// next column starts).
//
//   FocusTraversalGroup::create({.child = Column::create({...})});
//   FocusTraversalGroup::create({.policy = std::make_shared<WidgetOrderTraversalPolicy>(), .child = list});
//
// Its node never takes the focus and is skipped by traversal itself.

#include <memory>

#include "platform/toolkit/ui/widgets/focus/focus_traversal.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct FocusTraversalGroupProps {
  KeyRef key;
  // Reading order when null.
  std::shared_ptr<FocusTraversalPolicy> policy;
  bool descendantsAreFocusable = true;
  bool descendantsAreTraversable = true;
  WidgetPtr child;
};

class FocusTraversalGroup final : public PropsWidget<FocusTraversalGroup, StatefulWidget, FocusTraversalGroupProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
