#include "platform/toolkit/ui/rendering/semantics_node.h"

#include <cmath>
#include <sstream>

#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/rendering/render_opacity.h"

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

void mergeInto(SemanticsConfiguration& into, const SemanticsConfiguration& more) {
  appendText(into.label, more.label);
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
  keepFirst(into.isEnabled, more.isEnabled);
  keepFirst(into.isChecked, more.isChecked);
  keepFirst(into.isToggled, more.isToggled);
  keepFirst(into.onTap, more.onTap);
  keepFirst(into.onLongPress, more.onLongPress);
  keepFirst(into.onIncrease, more.onIncrease);
  keepFirst(into.onDecrease, more.onDecrease);
  keepFirst(into.onDismiss, more.onDismiss);
}

// A child the parent does not paint is not there for a reader either, unless an Opacity
// keeps it on purpose (a control faded in that must be announced already).
bool childTakesPart(const RenderObject& parent, const RenderObject& child) {
  if (parent.paintsChild(child)) return true;
  const auto* opacity = dynamic_cast<const RenderOpacity*>(&parent);
  return opacity != nullptr && opacity->alwaysIncludeSemantics();
}

Rect globalRect(const RenderObject& object) { return object.getTransformTo(nullptr).mapRect(object.paintBounds()); }

class TreeBuilder {
 public:
  void walk(const RenderObject& object, SemanticsNode& current, bool merging) {
    SemanticsConfiguration config;
    object.describeSemanticsConfiguration(config);
    SemanticsNode* target = &current;
    if (merging) {
      mergeInto(current.config, config);
    } else if (config.isSemanticBoundary || config.isMergingSemanticsOfDescendants || hasContent(config)) {
      current.children.push_back(startNode(object, config));
      target = &current.children.back();
    }
    if (config.excludesDescendants) return;
    const bool childrenMerge = merging || config.isMergingSemanticsOfDescendants;
    // Children only ever add to target's own children, so target stays valid.
    object.visitChildrenForSemantics([&](RenderObject& child) {
      if (childTakesPart(object, child)) walk(child, *target, childrenMerge);
    });
  }

  SemanticsNode startNode(const RenderObject& object, const SemanticsConfiguration& config) {
    SemanticsNode node;
    node.id = _nextId++;
    node.rect = globalRect(object);
    node.config = config;
    node.owner = &object;
    return node;
  }

 private:
  int _nextId = 0;
};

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
  SemanticsNode node = builder.startNode(root, config);
  if (config.excludesDescendants) return node;
  const bool merging = config.isMergingSemanticsOfDescendants;
  root.visitChildrenForSemantics([&](RenderObject& child) {
    if (childTakesPart(root, child)) builder.walk(child, node, merging);
  });
  return node;
}

void SemanticsNode::visit(const std::function<void(const SemanticsNode& node)>& fn) const {
  fn(*this);
  for (const auto& child : children) child.visit(fn);
}

std::vector<const SemanticsNode*> SemanticsNode::findAllByLabel(std::string_view label) const {
  std::vector<const SemanticsNode*> found;
  visit([&](const SemanticsNode& node) {
    if (node.config.label == label) found.push_back(&node);
  });
  return found;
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
  state(config.isEnabled, "enabled", "disabled");
  state(config.isChecked, "checked", "unchecked");
  state(config.isToggled, "on", "off");
  if (!config.label.empty()) out += " \"" + config.label + "\"";
  if (!config.value.empty()) out += " value=\"" + config.value + "\"";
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
