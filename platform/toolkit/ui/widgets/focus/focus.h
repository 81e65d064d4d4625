#pragma once

// Focus: puts a focus node into the focus tree at this place of the widget tree, under the
// node of the nearest Focus (or FocusScope) above, or under the focus manager's root scope.
//
//   Focus::create({.autofocus = true,
//                  .onFocusChange = [](bool focused) { ... },
//                  .onKeyEvent = [](FocusNode&, const KeyEvent& e) { return KeyEventResult::ignored; },
//                  .child = button});
//   Focus::create({.focusNode = myNode, .child = field});   // a node the state owns
//   FocusNode* node = Focus::maybeOf(context);               // the nearest node above
//   bool focused = Focus::isAt(context);                     // rebuilds when it changes
//
// Without a focusNode the widget makes one (and disposes it with itself); a given node is
// only attached and detached, never disposed. The optional settings, when given, override
// the node's own. Autofocus takes the focus when the node first joins the tree and its scope
// has no remembered member yet. The node's context is this widget's element, so its rect()
// is the child's box.
//
// Everything below rebuilds through Focus::isAt/maybeOf when this node's focus changes.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

class FocusManager;

struct FocusProps {
  KeyRef key;
  FocusNodePtr focusNode;
  bool autofocus = false;
  std::function<void(bool hasFocus)> onFocusChange;
  FocusNode::KeyEventCallback onKeyEvent;
  std::optional<bool> canRequestFocus;
  std::optional<bool> skipTraversal;
  std::optional<bool> descendantsAreFocusable;
  std::optional<bool> descendantsAreTraversable;
  std::string debugLabel;
  WidgetPtr child;
};

class Focus final : public PropsWidget<Focus, StatefulWidget, FocusProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  // The node of the nearest Focus or FocusScope at or above `context`; null when none.
  // Registers a dependency: the caller rebuilds when that node's focus changes.
  static FocusNode* maybeOf(BuildContext& context);
  // Whether that node has the focus (false without one).
  static bool isAt(BuildContext& context);
  // The focus manager of the binding `context` belongs to.
  static FocusManager& managerOf(BuildContext& context);
};

struct FocusScopeProps {
  KeyRef key;
  FocusScopeNodePtr focusNode;
  bool autofocus = false;
  std::function<void(bool hasFocus)> onFocusChange;
  FocusNode::KeyEventCallback onKeyEvent;
  std::optional<bool> canRequestFocus;
  std::optional<bool> skipTraversal;
  std::optional<bool> descendantsAreFocusable;
  std::optional<bool> descendantsAreTraversable;
  std::string debugLabel;
  WidgetPtr child;
};

// Focus with a FocusScopeNode: a page, a dialog, a sheet. Traversal stays inside, and
// focusing the scope again returns to the control focused in it last.
class FocusScope final : public PropsWidget<FocusScope, StatefulWidget, FocusScopeProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  // The nearest scope node at or above `context` (the manager's root scope without one).
  static FocusScopeNode& of(BuildContext& context);
};

}  // namespace korvel::toolkit::ui
