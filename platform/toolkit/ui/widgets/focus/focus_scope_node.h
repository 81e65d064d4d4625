#pragma once

// FocusScopeNode: a focus node that groups the nodes below it (a page, a dialog, a sheet)
// and remembers which of them had the focus, so that focusing the scope again focuses that
// member. Traversal by tab and arrows stays inside the nearest scope.
//
//   auto page = std::make_shared<FocusScopeNode>(FocusNode::Options{.debugLabel = "page"});
//   page->requestFocus();         // its last focused member, else the scope itself
//   page->focusedChild();         // that member (a node, or a nested scope)
//   page->setFirstFocus(*dialog); // makes a nested scope the remembered member, and focuses
//                                 // it when this scope has the focus
//
// The history is kept as a stack of members: focusing a node pushes it on every enclosing
// scope's stack (each scope records the member on the path: the nested scope, or the node
// itself); nodes that leave the tree or give up the focus are taken off.

#include <vector>

#include "platform/toolkit/ui/widgets/focus/focus_node.h"

namespace korvel::toolkit::ui {

class FocusScopeNode : public FocusNode {
 public:
  using FocusNode::FocusNode;
  FocusScopeNode() : FocusNode(Options{}) {}
  ~FocusScopeNode() override;

  bool isScope() const override { return true; }

  // The member that had the focus most recently and is still a focusable descendant;
  // null when none.
  FocusNode* focusedChild() const;
  // The history, oldest first (for diagnostics and tests).
  const std::vector<FocusNode*>& focusHistory() const { return _history; }

  // Makes `scope` (a descendant) the remembered member; when this scope has the focus, the
  // focus moves into `scope`.
  void setFirstFocus(FocusScopeNode& scope);

 protected:
  void doRequestFocus() override;

 private:
  friend class FocusNode;
  friend class FocusManager;

  // Records `member` as the most recent focused member.
  void pushMember(FocusNode& member);
  void forget(const FocusNode& member);
  // Forgets `root` and every node below it.
  void forgetSubtree(const FocusNode& root);

  std::vector<FocusNode*> _history;
};

using FocusScopeNodePtr = std::shared_ptr<FocusScopeNode>;

}  // namespace korvel::toolkit::ui
