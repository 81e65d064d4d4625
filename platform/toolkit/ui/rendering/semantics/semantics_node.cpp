#include "platform/toolkit/ui/rendering/semantics/semantics_node.h"

#include <cmath>
#include <sstream>

#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/rendering/effects/render_opacity.h"

namespace korvel::toolkit::ui {

namespace {

// Whether the configuration carries anything a reader would hear or use.
bool hasContent(SemanticsConfiguration config) {
  config.isSemanticBoundary = false;
  config.excludesDescendants = false;
  return !config.isEmpty();
}

void appendText(std::string& into, const std::string& more) {
  if (more.empty()) return;
  if (!into.empty()) into += ' ';
  into += more;
}

template <class T>
void keepFirst(std::optional<T>& into, const std::optional<T>& more) {
  if (!into && more) into = more;
}

void keepFirst(std::function<void()>& into, const std::function<void()>& more) {
  if (!into && more) into = more;
}

// Folds everything but the label (the caller decides about that) into `into`.
void mergeInto(SemanticsConfiguration& into, const SemanticsConfiguration& more) {
  appendText(into.value, more.value);
  appendText(into.hint, more.hint);
  appendText(into.tooltip, more.tooltip);
  into.isButton |= more.isButton;
  into.isLink |= more.isLink;
  into.isHeader |= more.isHeader;
  into.isImage |= more.isImage;
  into.isTextField |= more.isTextField;
  into.isObscured |= more.isObscured;
  into.isReadOnly |= more.isReadOnly;
  into.isFocusable |= more.isFocusable;
  into.isFocused |= more.isFocused;
  into.isSelected |= more.isSelected;
  into.isLiveRegion |= more.isLiveRegion;
  into.scopesRoute |= more.scopesRoute;
  into.namesRoute |= more.namesRoute;
  keepFirst(into.textDirection, more.textDirection);
  keepFirst(into.isEnabled, more.isEnabled);
  keepFirst(into.isChecked, more.isChecked);
  keepFirst(into.isToggled, more.isToggled);
  keepFirst(into.onTap, more.onTap);
  keepFirst(into.onLongPress, more.onLongPress);
  keepFirst(into.onIncrease, more.onIncrease);
  keepFirst(into.onDecrease, more.onDecrease);
  keepFirst(into.onDismiss, more.onDismiss);
}

// Two descriptions that would each be a control of their own do not fold into one node:
// two tap targets, two on/off states, two values, two text fields or two buttons.
bool conflicts(const SemanticsConfiguration& node, const SemanticsConfiguration& more) {
  return (node.onTap && more.onTap) || (node.onLongPress && more.onLongPress) ||
         ((node.isToggled || node.isChecked) && (more.isToggled || more.isChecked)) ||
         (!node.value.empty() && !more.value.empty()) || (node.isTextField && more.isTextField) ||
         (node.isButton && more.isButton);
}

// A child the parent does not paint is not there for a reader either, unless an Opacity
// keeps it on purpose (a control faded in that must be announced already).
bool childTakesPart(const RenderObject& parent, const RenderObject& child) {
  if (parent.paintsChild(child)) return true;
  const auto* opacity = dynamic_cast<const RenderOpacity*>(&parent);
  return opacity != nullptr && opacity->alwaysIncludeSemantics();
}

Rect globalRect(const RenderObject& object) { return object.getTransformTo(nullptr).mapRect(object.paintBounds()); }

// Where the objects being walked put what they say.
struct Target {
  SemanticsNode* node = nullptr;
  // An object above (in this node) gave a label: it speaks for the text below it.
  bool labelGiven = false;
  // Descriptions below start nodes of their own instead of folding into this one.
  bool keepsChildrenApart = false;
  // Everything below folds into this node, boundaries too (MergeSemantics).
  bool mergesAll = false;
};

class TreeBuilder {
 public:
  void walk(const RenderObject& object, Target target) {
    SemanticsConfiguration config;
    object.describeSemanticsConfiguration(config);
    if (config.isBlockingSemanticsOfPreviouslyPaintedNodes && !target.mergesAll) target.node->children.clear();
    Target below = target;
    if (target.mergesAll) {
      below = fold(target, config);
    } else if (config.isSemanticBoundary || config.isMergingSemanticsOfDescendants) {
      below = start(object, config, *target.node);
    } else if (hasContent(config)) {
      const bool folds = !target.keepsChildrenApart && !conflicts(target.node->config, config);
      below = folds ? fold(target, config) : start(object, config, *target.node);
    }
    if (config.explicitChildNodes && !below.mergesAll) below.keepsChildrenApart = true;
    if (config.excludesDescendants) return;
    // Children only ever add to below.node's own children, so below.node stays valid.
    object.visitChildrenForSemantics([&](RenderObject& child) {
      if (childTakesPart(object, child)) walk(child, below);
    });
  }

  Target root(const RenderObject& object, const SemanticsConfiguration& config, SemanticsNode& node) {
    node = makeNode(object, config);
    // The screen keeps its parts apart unless the root asks to merge them.
    return Target{.node = &node, .labelGiven = !config.label.empty(), .keepsChildrenApart = true,
                  .mergesAll = config.isMergingSemanticsOfDescendants};
  }

 private:
  // `config` joins the target's node: its label only when no object above gave one.
  static Target fold(Target target, const SemanticsConfiguration& config) {
    if (!target.labelGiven) appendText(target.node->config.label, config.label);
    mergeInto(target.node->config, config);
    target.labelGiven |= !config.label.empty();
    return target;
  }

  Target start(const RenderObject& object, const SemanticsConfiguration& config, SemanticsNode& parent) {
    parent.children.push_back(makeNode(object, config));
    return Target{.node = &parent.children.back(), .labelGiven = !config.label.empty(),
                  .keepsChildrenApart = config.explicitChildNodes,
                  .mergesAll = config.isMergingSemanticsOfDescendants};
  }

  static SemanticsNode makeNode(const RenderObject& object, const SemanticsConfiguration& config) {
    SemanticsNode node;
    node.rect = globalRect(object);
    node.config = config;
    node.owner = &object;
    return node;
  }
};

// Ids in tree order, once blocked nodes are gone.
void number(SemanticsNode& node, int& next) {
  node.id = next++;
  for (auto& child : node.children) number(child, next);
}

std::string formatNumber(double v) {
  std::ostringstream out;
  out << (std::abs(v - std::round(v)) < 1e-9 ? std::round(v) : v);
  return out.str();
}

}  // namespace

SemanticsNode buildSemanticsTree(const RenderObject& root) {
  TreeBuilder builder;
  SemanticsConfiguration config;
  root.describeSemanticsConfiguration(config);
  SemanticsNode node;
  const Target target = builder.root(root, config, node);
  if (!config.excludesDescendants) {
    root.visitChildrenForSemantics([&](RenderObject& child) {
      if (childTakesPart(root, child)) builder.walk(child, target);
    });
  }
  int next = 0;
  number(node, next);
  return node;
}

void SemanticsNode::visit(const std::function<void(const SemanticsNode& node)>& fn) const {
  fn(*this);
  for (const auto& child : children) child.visit(fn);
}

std::vector<const SemanticsNode*> SemanticsNode::findAll(
    const std::function<bool(const SemanticsNode& node)>& matches) const {
  std::vector<const SemanticsNode*> found;
  visit([&](const SemanticsNode& node) {
    if (matches(node)) found.push_back(&node);
  });
  return found;
}

std::vector<const SemanticsNode*> SemanticsNode::findAllByLabel(std::string_view label) const {
  return findAll([label](const SemanticsNode& node) { return node.config.label == label; });
}

const SemanticsNode* SemanticsNode::findByLabel(std::string_view label) const {
  auto found = findAllByLabel(label);
  return found.empty() ? nullptr : found.front();
}

const SemanticsNode* SemanticsNode::findById(int wanted) const {
  const SemanticsNode* found = nullptr;
  visit([&](const SemanticsNode& node) {
    if (found == nullptr && node.id == wanted) found = &node;
  });
  return found;
}

std::string SemanticsNode::describe() const {
  std::string out = "#" + std::to_string(id);
  const auto flag = [&](bool on, const char* name) {
    if (on) out += std::string(" ") + name;
  };
  const auto state = [&](const std::optional<bool>& v, const char* yes, const char* no) {
    if (v) out += std::string(" ") + (*v ? yes : no);
  };
  flag(config.isButton, "button");
  flag(config.isLink, "link");
  flag(config.isHeader, "header");
  flag(config.isImage, "image");
  flag(config.isTextField, "textField");
  flag(config.isObscured, "obscured");
  flag(config.isFocused, "focused");
  flag(config.isSelected, "selected");
  flag(config.isLiveRegion, "liveRegion");
  flag(config.scopesRoute, "scopesRoute");
  flag(config.namesRoute, "namesRoute");
  state(config.isEnabled, "enabled", "disabled");
  state(config.isChecked, "checked", "unchecked");
  state(config.isToggled, "on", "off");
  if (!config.label.empty()) out += " \"" + config.label + "\"";
  if (!config.value.empty()) out += " value=\"" + config.value + "\"";
  if (!config.hint.empty()) out += " hint=\"" + config.hint + "\"";
  std::string actions;
  if (config.onTap) actions += actions.empty() ? "tap" : ",tap";
  if (config.onLongPress) actions += actions.empty() ? "longPress" : ",longPress";
  if (!actions.empty()) out += " [" + actions + "]";
  out += " (" + formatNumber(rect.left) + "," + formatNumber(rect.top) + " " + formatNumber(rect.width()) + "x" +
         formatNumber(rect.height()) + ")";
  return out;
}

std::string SemanticsNode::toStringDeep() const {
  std::string out;
  std::function<void(const SemanticsNode&, int)> write = [&](const SemanticsNode& node, int indent) {
    out += std::string(static_cast<size_t>(indent) * 2, ' ') + node.describe() + "\n";
    for (const auto& child : node.children) write(child, indent + 1);
  };
  write(*this, 0);
  return out;
}

}  // namespace korvel::toolkit::ui
