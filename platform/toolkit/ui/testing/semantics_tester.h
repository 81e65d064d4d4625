#pragma once

// SemanticsTester: reads and drives a WidgetTester's UI through its semantics tree, the way
// an assistive tool would.
//
//   SemanticsTester semantics(tester);
//   SemanticsNode root = semantics.tree();                 // built from the current frame
//   EXPECT_EQ(semantics.find("Kill switch").config.isToggled, true);
//   semantics.tap("Connect");                              // the node's tap action, then a frame
//   std::cout << semantics.dump();                         // the tree, one line a node
//
// find and tap throw std::runtime_error when no node, or several, carry the label, and tap
// when the node has no tap action.

#include <string>
#include <string_view>

#include "platform/toolkit/ui/rendering/semantics_node.h"
#include "platform/toolkit/ui/testing/widget_tester.h"

namespace korvel::toolkit::ui {

class SemanticsTester {
 public:
  explicit SemanticsTester(WidgetTester& tester) : _tester(tester) {}

  SemanticsNode tree() const;
  std::string dump() const { return tree().toStringDeep(); }
  // A copy of the only node labelled `label`.
  SemanticsNode find(std::string_view label) const;
  // Whether any node is labelled `label`.
  bool contains(std::string_view label) const;
  // Runs the tap action of the only node labelled `label`, the posted work, and a frame.
  void tap(std::string_view label);
  void tap(const SemanticsNode& node);

 private:
  WidgetTester& _tester;
};

}  // namespace korvel::toolkit::ui
