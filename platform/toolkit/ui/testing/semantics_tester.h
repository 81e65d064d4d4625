#pragma once

// SemanticsTester: reads and drives a WidgetTester's UI through its semantics tree, the way
// an assistive tool would.
//
//   SemanticsTester semantics(tester);
//   SemanticsNode root = semantics.tree();                 // built from the current frame
//   EXPECT_EQ(semantics.find("Kill switch").config.isToggled, true);
//   semantics.find({.label = "Connect", .button = true, .enabled = true});
//   semantics.findAll({.textField = true});                // every text field node
//   semantics.tap("Connect");                              // the node's tap action, then a frame
//   std::cout << semantics.dump();                         // the tree, one line a node
//
// find and tap throw std::runtime_error when no node, or several, match, and tap when the
// node has no tap action; the message carries the tree.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/ui/rendering/semantics/semantics_node.h"
#include "platform/toolkit/ui/testing/widget_tester.h"

namespace korvel::toolkit::ui {

// What a node must say to match: each field that is set (true, or a value) must hold.
struct SemanticsQuery {
  std::optional<std::string> label;
  std::optional<std::string> value;
  std::optional<std::string> hint;
  bool button = false;
  bool header = false;
  bool image = false;
  bool textField = false;
  bool obscured = false;
  bool selected = false;
  bool liveRegion = false;
  bool scopesRoute = false;
  bool namesRoute = false;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<bool> toggled;
  std::optional<bool> hasTap;

  bool matches(const SemanticsNode& node) const;
  // `label "Connect" button enabled`, for messages.
  std::string describe() const;
};

class SemanticsTester {
 public:
  explicit SemanticsTester(WidgetTester& tester) : _tester(tester) {}

  SemanticsNode tree() const;
  std::string dump() const { return tree().toStringDeep(); }
  // A copy of the only node labelled `label` / matching `query`.
  SemanticsNode find(std::string_view label) const;
  SemanticsNode find(const SemanticsQuery& query) const;
  // Copies of every matching node, in tree order.
  std::vector<SemanticsNode> findAll(const SemanticsQuery& query) const;
  // Whether any node is labelled `label` / matches `query`.
  bool contains(std::string_view label) const;
  bool contains(const SemanticsQuery& query) const { return !findAll(query).empty(); }
  // Runs the tap action of the only matching node, the posted work, and a frame.
  void tap(std::string_view label);
  void tap(const SemanticsQuery& query) { tap(find(query)); }
  void tap(const SemanticsNode& node);

 private:
  WidgetTester& _tester;
};

}  // namespace korvel::toolkit::ui
