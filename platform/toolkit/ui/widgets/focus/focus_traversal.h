#pragma once

// Moving the focus with the keyboard: to the next or previous control (Tab, Shift+Tab) and
// to the nearest control in a direction (arrow keys), always inside the nearest focus scope.
//
//   FocusTraversal::next(focusManager);                         // Tab
//   FocusTraversal::inDirection(focusManager, TraversalDirection::down);   // Arrow Down
//   FocusTraversal::order(scope);     // the scope's controls in traversal order
//
// Order: a FocusTraversalPolicy sorts the members of a group. The scope is a group and so
// is every node with a policy of its own (FocusTraversalGroup); a group takes part in its
// parent group's order as one member (at the box around its controls) and is expanded in
// place, its controls sorted by its own policy. A nested scope is a single member too:
// moving to it focuses its remembered control (else its first). Nodes without a laid-out box
// come last, in tree order. The default policy reads like text: rows from top to bottom,
// each from the start edge to the end edge of the text direction.
//
// Next and previous wrap around at the ends. With nothing focused in the scope, next goes
// to the first control and previous to the last.
//
// Direction: among the scope's controls, those lying beyond the focused one in that
// direction; the ones in its band (overlapping it across the direction: the same column
// for up and down, the same row for left and right) win, nearest first (distance along the
// direction, then across it); without any in the band, the nearest by the distance between
// centres. With nothing focused, down and right go to the first control, up and left to the
// last. Nothing is found: the focus stays and the key is not consumed.

#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::toolkit::ui {

class FocusManager;
class FocusNode;
class FocusScopeNode;

enum class TraversalDirection { up, down, left, right };

const char* toString(TraversalDirection direction);

// One member of a group as a policy sees it: a control, a nested group or a nested scope,
// with its box in view coordinates (none before layout).
struct TraversalMember {
  FocusNode* node = nullptr;
  std::optional<Rect> rect;
};

class FocusTraversalPolicy {
 public:
  virtual ~FocusTraversalPolicy() = default;
  // The members of `group` in traversal order (the input is in tree order).
  virtual std::vector<TraversalMember> sort(std::vector<TraversalMember> members, const FocusNode& group) const = 0;
};

// Rows from top to bottom; a member joins the row of the first member when its vertical
// centre lies within that member's top and bottom; each row from the start edge. The text
// direction is the one given, else the Directionality at the group's widget, else LTR.
class ReadingOrderTraversalPolicy final : public FocusTraversalPolicy {
 public:
  explicit ReadingOrderTraversalPolicy(std::optional<TextDirection> direction = std::nullopt) : _direction(direction) {}
  std::vector<TraversalMember> sort(std::vector<TraversalMember> members, const FocusNode& group) const override;

 private:
  std::optional<TextDirection> _direction;
};

// Tree order (the order the widgets were built in), whatever the geometry.
class WidgetOrderTraversalPolicy final : public FocusTraversalPolicy {
 public:
  std::vector<TraversalMember> sort(std::vector<TraversalMember> members, const FocusNode&) const override {
    return members;
  }
};

class FocusTraversal {
 public:
  // The policy used where a group has none of its own.
  static std::shared_ptr<FocusTraversalPolicy> defaultPolicy();

  // The controls of `scope` in traversal order (nested scopes as single entries).
  static std::vector<FocusNode*> order(FocusScopeNode& scope);
  // Each answers whether the focus moved.
  static bool next(FocusManager& manager);
  static bool previous(FocusManager& manager);
  static bool inDirection(FocusManager& manager, TraversalDirection direction);
  // The control `direction` leads to from `current` among `candidates` (see above); null
  // when none lies that way.
  static FocusNode* findInDirection(const Rect& current, TraversalDirection direction,
                                    const std::vector<TraversalMember>& candidates);

 private:
  static bool move(FocusManager& manager, bool forward);
  static void focusMember(FocusNode& member);
};

}  // namespace korvel::toolkit::ui
