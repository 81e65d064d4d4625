#pragma once

// SemanticsNode: one node of the semantics tree, the accessible view of what is on screen,
// built on demand from the render tree for tests and diagnostics.
//
//   SemanticsNode root = buildSemanticsTree(*binding.renderView());
//   const SemanticsNode* wifi = root.findByLabel("Wi-Fi");
//   if (wifi && wifi->config.isToggled == true) ...
//   wifi->config.onTap();                      // the node's tap action
//   std::cout << root.toStringDeep();          // one line a node, indented
//
// How render objects become nodes. The root (the object passed in) is node 0 and keeps its
// parts apart. Below it, walking in paint order:
// - a semantic boundary (isSemanticBoundary, or isMergingSemanticsOfDescendants) starts a
//   node of its own, a child of the node above;
// - any other object that says something (a label, a role, a state, an action) folds into
//   the node above, unless that node keeps its children apart (explicitChildNodes, the
//   root) or both would be a control of their own (two tap actions, two on/off states,
//   two values, two buttons or two text fields): then it starts a node too;
// - objects that say nothing pass through; explicitChildNodes on one keeps what is below
//   it apart from the node above.
// So a labelled button and the Text inside it are one node, while the rows of a page stay
// separate nodes.
// Labels: an object that gives a label speaks for its whole subtree, so labels below it
// (the Text a labelled button shows) are not added to its node; otherwise the labels
// folded into a node are joined with a space in paint order. Everything else folds too:
// values and hints joined, flags or'ed, the first state, direction and action kept.
// Inside a merging node (MergeSemantics) everything below folds into it, boundaries too,
// under the same label rule. excludesDescendants leaves the object's subtree out; so does a
// parent that does not paint the child (offstage, fully transparent), except an Opacity
// asked to keep its child's semantics. An object blocking previously painted nodes (a modal
// barrier) drops the children its node had so far. Ids run in tree order from 0; they name
// nodes of one built tree only. Rects are the objects' paint bounds in view coordinates.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/rendering/semantics/semantics_configuration.h"

namespace korvel::toolkit::ui {

class RenderObject;

struct SemanticsNode {
  int id = 0;
  Rect rect;
  // What the node says: its object's configuration with its merged descendants'.
  SemanticsConfiguration config;
  std::vector<SemanticsNode> children;
  // The render object that started the node (valid while the render tree is unchanged).
  const RenderObject* owner = nullptr;

  // This node and every descendant, parents first.
  void visit(const std::function<void(const SemanticsNode& node)>& fn) const;
  // Every node `matches` accepts, in tree order.
  std::vector<const SemanticsNode*> findAll(const std::function<bool(const SemanticsNode& node)>& matches) const;
  // The first node (tree order) whose label equals `label`; null when none.
  const SemanticsNode* findByLabel(std::string_view label) const;
  // Every node whose label equals `label`.
  std::vector<const SemanticsNode*> findAllByLabel(std::string_view label) const;
  const SemanticsNode* findById(int id) const;
  // One line: `#3 button enabled "Connect" value="…" hint="…" [tap] (10,20 100x40)`.
  std::string describe() const;
  // describe() of this node and its descendants, indented two spaces a level.
  std::string toStringDeep() const;
};

// Builds the semantics tree of `root` and its descendants (laid out render objects).
SemanticsNode buildSemanticsTree(const RenderObject& root);

}  // namespace korvel::toolkit::ui
