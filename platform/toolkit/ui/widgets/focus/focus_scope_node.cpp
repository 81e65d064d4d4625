#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"

#include <algorithm>

#include "platform/toolkit/ui/widgets/focus/focus_manager.h"

namespace korvel::toolkit::ui {

FocusScopeNode::~FocusScopeNode() {
  // Leave the tree while this is still a scope (the base destructor would see a plain
  // node and hand the focus on wrongly).
  detach();
}

FocusNode* FocusScopeNode::focusedChild() const {
  for (auto it = _history.rbegin(); it != _history.rend(); ++it) {
    FocusNode* member = *it;
    if (member->isDescendantOf(*this) && member->canRequestFocus()) return member;
  }
  return nullptr;
}

void FocusScopeNode::setFirstFocus(FocusScopeNode& scope) {
  if (!scope.isDescendantOf(*this)) return;
  const bool focused = hasFocus();
  // Record the path from this scope down to `scope`: each scope on it remembers the next.
  FocusNode* member = &scope;
  for (FocusNode* a = scope.parent(); a != nullptr; a = a->parent()) {
    if (!a->isScope()) continue;
    static_cast<FocusScopeNode*>(a)->pushMember(*member);
    if (a == this) break;
    member = a;
  }
  if (focused) scope.doRequestFocus();
}

void FocusScopeNode::doRequestFocus() {
  if (FocusNode* member = focusedChild()) {
    member->doRequestFocus();
  } else {
    takePrimaryFocus();
  }
}

void FocusScopeNode::pushMember(FocusNode& member) {
  forget(member);
  _history.push_back(&member);
}

void FocusScopeNode::forget(const FocusNode& member) {
  _history.erase(std::remove(_history.begin(), _history.end(), &member), _history.end());
}

void FocusScopeNode::forgetSubtree(const FocusNode& root) {
  _history.erase(std::remove_if(_history.begin(), _history.end(),
                                [&](FocusNode* n) { return n == &root || n->isDescendantOf(root); }),
                 _history.end());
}

}  // namespace korvel::toolkit::ui
