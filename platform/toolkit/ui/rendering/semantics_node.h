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
// How render objects become nodes: the root (the object passed in) is node 0. Below it,
// an object whose configuration says anything (a label, a role, a state, an action) or that
// is a semantic boundary starts a node of its own; objects that say nothing pass through.
// Inside a merging node (isMergingSemanticsOfDescendants) every descendant's description is
// folded into that node instead: labels joined with a space, flags or'ed, the first state
// and action found kept. excludesDescendants leaves the object's subtree out; so does a
// parent that does not paint the child (offstage, fully transparent), except an Opacity
// asked to keep its child's semantics. Ids run in tree order from 0; they name nodes of one
// built tree only. Rects are the objects' paint bounds in view coordinates.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/rendering/semantics_configuration.h"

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
  // The first node (tree order) whose label equals `label`; null when none.
  const SemanticsNode* findByLabel(std::string_view label) const;
  // Every node whose label equals `label`.
  std::vector<const SemanticsNode*> findAllByLabel(std::string_view label) const;
  const SemanticsNode* findById(int id) const;
  // One line: `#3 button enabled "Connect" [tap] (10,20 100x40)`.
  std::string describe() const;
  // describe() of this node and its descendants, indented two spaces a level.
  std::string toStringDeep() const;
};

// Builds the semantics tree of `root` and its descendants (laid out render objects).
SemanticsNode buildSemanticsTree(const RenderObject& root);

}  // namespace korvel::toolkit::ui
