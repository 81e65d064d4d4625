#include "platform/toolkit/ui/widgets/focus/focus_traversal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"

namespace korvel::toolkit::ui {

namespace {

bool isTraversable(const FocusNode& node) { return node.canRequestFocus() && !node.skipTraversal(); }

// A group's members: traversable nodes, nested groups and nested scopes directly inside
// it (looking through plain nodes that are not themselves members).
void collectMembers(const FocusNode& container, std::vector<FocusNode*>& out) {
  if (!container.descendantsAreTraversable() || !container.descendantsAreFocusable()) return;
  for (FocusNode* child : container.children()) {
    if (child->isScope()) {
      if (child->canRequestFocus() && !child->skipTraversal()) out.push_back(child);
      continue;
    }
    if (child->traversalPolicy()) {
      out.push_back(child);
      continue;
    }
    if (isTraversable(*child)) out.push_back(child);
    collectMembers(*child, out);
  }
}

std::optional<Rect> unite(std::optional<Rect> a, const std::optional<Rect>& b) {
  if (!b) return a;
  if (!a) return b;
  return a->expandToInclude(*b);
}

std::vector<FocusNode*> orderOf(const FocusNode& group);

// A member's box: its own, or for a group the box around its controls.
std::optional<Rect> memberRect(FocusNode& member) {
  if (auto own = member.rect()) return own;
  if (!member.traversalPolicy() && !member.isScope()) return std::nullopt;
  std::optional<Rect> box;
  for (FocusNode* n : member.traversalDescendants()) box = unite(box, n->rect());
  return box;
}

const FocusTraversalPolicy& policyOf(const FocusNode& group) {
  static const auto fallback = FocusTraversal::defaultPolicy();
  return group.traversalPolicy() ? *group.traversalPolicy() : *fallback;
}

std::vector<FocusNode*> orderOf(const FocusNode& group) {
  std::vector<FocusNode*> raw;
  collectMembers(group, raw);
  std::vector<TraversalMember> members;
  std::vector<FocusNode*> unplaced;
  for (FocusNode* n : raw) {
    auto rect = memberRect(*n);
    if (rect) {
      members.push_back({n, rect});
    } else {
      unplaced.push_back(n);
    }
  }
  members = policyOf(group).sort(std::move(members), group);
  std::vector<FocusNode*> out;
  const auto append = [&](FocusNode* n) {
    if (n->traversalPolicy() && !n->isScope()) {
      if (isTraversable(*n)) out.push_back(n);
      for (FocusNode* inner : orderOf(*n)) out.push_back(inner);
    } else {
      out.push_back(n);
    }
  };
  for (const auto& m : members) append(m.node);
  for (FocusNode* n : unplaced) append(n);
  return out;
}

// The member of `order` that stands for the primary focus: the node itself, or the nested
// scope or group member that contains it.
std::ptrdiff_t indexOfFocus(const std::vector<FocusNode*>& order, const FocusNode* primary) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == primary) return static_cast<std::ptrdiff_t>(i);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i]->isScope() && primary->isDescendantOf(*order[i])) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The scope traversal runs in: the nearest scope around the primary focus (the primary
// focus itself when it is a scope with nothing focused inside).
FocusScopeNode* traversalScope(FocusManager& manager) {
  FocusNode* primary = manager.primaryFocus();
  if (primary == nullptr) return &manager.rootScope();
  return primary->nearestScope();
}

}  // namespace

const char* toString(TraversalDirection direction) {
  switch (direction) {
    case TraversalDirection::up:
      return "up";
    case TraversalDirection::down:
      return "down";
    case TraversalDirection::left:
      return "left";
    case TraversalDirection::right:
      return "right";
  }
  return "unknown";
}

std::vector<TraversalMember> ReadingOrderTraversalPolicy::sort(std::vector<TraversalMember> members,
                                                               const FocusNode& group) const {
  TextDirection direction = TextDirection::ltr;
  if (_direction) {
    direction = *_direction;
  } else {
    // The group's widget decides; a group without one (the root scope) goes by its first
    // member's. Read without a dependency: traversal happens at key time, not in a build.
    BuildContext* context = group.context();
    if (context == nullptr && !members.empty()) context = members.front().node->context();
    if (context != nullptr && context->mounted()) {
      if (const auto* d = context->getInheritedWidgetOfExactType<Directionality>()) direction = d->props.textDirection;
    }
  }
  std::stable_sort(members.begin(), members.end(),
                   [](const TraversalMember& a, const TraversalMember& b) { return a.rect->top < b.rect->top; });
  std::vector<TraversalMember> out;
  std::size_t i = 0;
  while (i < members.size()) {
    const Rect band = *members[i].rect;
    std::vector<TraversalMember> row;
    std::size_t j = i;
    while (j < members.size()) {
      const double centre = members[j].rect->center().dy;
      if (centre < band.top || centre > band.bottom) break;
      row.push_back(members[j]);
      ++j;
    }
    if (row.empty()) {  // a zero-height first member still forms its own row
      row.push_back(members[i]);
      j = i + 1;
    }
    std::stable_sort(row.begin(), row.end(), [direction](const TraversalMember& a, const TraversalMember& b) {
      return direction == TextDirection::rtl ? a.rect->right > b.rect->right : a.rect->left < b.rect->left;
    });
    out.insert(out.end(), row.begin(), row.end());
    i = j;
  }
  return out;
}

std::shared_ptr<FocusTraversalPolicy> FocusTraversal::defaultPolicy() {
  return std::make_shared<ReadingOrderTraversalPolicy>();
}

std::vector<FocusNode*> FocusTraversal::order(FocusScopeNode& scope) { return orderOf(scope); }

void FocusTraversal::focusMember(FocusNode& member) {
  if (member.isScope()) {
    auto& scope = static_cast<FocusScopeNode&>(member);
    if (scope.focusedChild() == nullptr) {
      const auto inner = orderOf(scope);
      if (!inner.empty()) {
        focusMember(*inner.front());
        return;
      }
    }
  }
  member.requestFocus();
}

bool FocusTraversal::move(FocusManager& manager, bool forward) {
  FocusScopeNode* scope = traversalScope(manager);
  if (scope == nullptr) return false;
  const auto order = orderOf(*scope);
  if (order.empty()) return false;
  FocusNode* primary = manager.primaryFocus();
  const std::ptrdiff_t at = primary == nullptr ? -1 : indexOfFocus(order, primary);
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  std::ptrdiff_t target;
  if (at < 0) {
    target = forward ? 0 : n - 1;
  } else {
    target = ((forward ? at + 1 : at - 1) % n + n) % n;
  }
  FocusNode* next = order[static_cast<std::size_t>(target)];
  if (next == primary) return false;
  focusMember(*next);
  return manager.primaryFocus() != primary;
}

bool FocusTraversal::next(FocusManager& manager) { return move(manager, true); }
bool FocusTraversal::previous(FocusManager& manager) { return move(manager, false); }

FocusNode* FocusTraversal::findInDirection(const Rect& current, TraversalDirection direction,
                                           const std::vector<TraversalMember>& candidates) {
  constexpr double kSlack = 0.5;  // boxes that touch or overlap by rounding still count
  const bool vertical = direction == TraversalDirection::up || direction == TraversalDirection::down;
  const auto beyond = [&](const Rect& r) {
    switch (direction) {
      case TraversalDirection::up:
        return r.bottom <= current.top + kSlack && r.center().dy < current.center().dy;
      case TraversalDirection::down:
        return r.top >= current.bottom - kSlack && r.center().dy > current.center().dy;
      case TraversalDirection::left:
        return r.right <= current.left + kSlack && r.center().dx < current.center().dx;
      case TraversalDirection::right:
        return r.left >= current.right - kSlack && r.center().dx > current.center().dx;
    }
    return false;
  };
  const auto inBand = [&](const Rect& r) {
    return vertical ? (r.left < current.right && r.right > current.left)
                    : (r.top < current.bottom && r.bottom > current.top);
  };
  // Along the direction: the gap between the edges; across it: between the centres.
  const auto along = [&](const Rect& r) {
    switch (direction) {
      case TraversalDirection::up:
        return current.top - r.bottom;
      case TraversalDirection::down:
        return r.top - current.bottom;
      case TraversalDirection::left:
        return current.left - r.right;
      case TraversalDirection::right:
        return r.left - current.right;
    }
    return 0.0;
  };
  const auto across = [&](const Rect& r) {
    return vertical ? std::abs(r.center().dx - current.center().dx) : std::abs(r.center().dy - current.center().dy);
  };

  FocusNode* best = nullptr;
  double bestAlong = std::numeric_limits<double>::infinity();
  double bestAcross = std::numeric_limits<double>::infinity();
  for (const auto& c : candidates) {
    if (!c.rect || !beyond(*c.rect) || !inBand(*c.rect)) continue;
    const double a = along(*c.rect);
    const double x = across(*c.rect);
    if (a < bestAlong - 1e-9 || (std::abs(a - bestAlong) <= 1e-9 && x < bestAcross)) {
      best = c.node;
      bestAlong = a;
      bestAcross = x;
    }
  }
  if (best != nullptr) return best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& c : candidates) {
    if (!c.rect || !beyond(*c.rect)) continue;
    const double d = (c.rect->center() - current.center()).distance();
    if (d < bestDistance) {
      best = c.node;
      bestDistance = d;
    }
  }
  return best;
}

bool FocusTraversal::inDirection(FocusManager& manager, TraversalDirection direction) {
  FocusScopeNode* scope = traversalScope(manager);
  if (scope == nullptr) return false;
  const auto order = orderOf(*scope);
  if (order.empty()) return false;
  FocusNode* primary = manager.primaryFocus();
  const std::ptrdiff_t at = primary == nullptr ? -1 : indexOfFocus(order, primary);
  std::optional<Rect> current = at < 0 ? std::nullopt : memberRect(*order[static_cast<std::size_t>(at)]);
  if (!current) {
    const bool forward = direction == TraversalDirection::down || direction == TraversalDirection::right;
    FocusNode* target = forward ? order.front() : order.back();
    if (target == primary) return false;
    focusMember(*target);
    return manager.primaryFocus() != primary;
  }
  std::vector<TraversalMember> candidates;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) == at) continue;
    candidates.push_back({order[i], memberRect(*order[i])});
  }
  FocusNode* target = findInDirection(*current, direction, candidates);
  if (target == nullptr) return false;
  focusMember(*target);
  return manager.primaryFocus() != primary;
}

}  // namespace korvel::toolkit::ui
