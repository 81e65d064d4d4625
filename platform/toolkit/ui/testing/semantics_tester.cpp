#include "platform/toolkit/ui/testing/semantics_tester.h"

#include <stdexcept>

#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

bool SemanticsQuery::matches(const SemanticsNode& node) const {
  const SemanticsConfiguration& c = node.config;
  const auto same = [](const auto& wanted, const auto& actual) { return !wanted || *wanted == actual; };
  const auto flag = [](bool wanted, bool actual) { return !wanted || actual; };
  return same(label, c.label) && same(value, c.value) && same(hint, c.hint) && flag(button, c.isButton) &&
         flag(header, c.isHeader) && flag(image, c.isImage) && flag(textField, c.isTextField) &&
         flag(obscured, c.isObscured) && flag(selected, c.isSelected) && flag(liveRegion, c.isLiveRegion) &&
         flag(scopesRoute, c.scopesRoute) && flag(namesRoute, c.namesRoute) &&
         (!enabled || c.isEnabled == enabled) && (!checked || c.isChecked == checked) &&
         (!toggled || c.isToggled == toggled) && same(hasTap, c.hasTapAction());
}

std::string SemanticsQuery::describe() const {
  std::string out;
  const auto add = [&](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
  const auto text = [&](const std::optional<std::string>& v, const char* name) {
    if (v) add(std::string(name) + " \"" + *v + "\"");
  };
  const auto flag = [&](bool v, const char* name) {
    if (v) add(name);
  };
  const auto state = [&](const std::optional<bool>& v, const char* yes, const char* no) {
    if (v) add(*v ? yes : no);
  };
  text(label, "label");
  text(value, "value");
  text(hint, "hint");
  flag(button, "button");
  flag(header, "header");
  flag(image, "image");
  flag(textField, "textField");
  flag(obscured, "obscured");
  flag(selected, "selected");
  flag(liveRegion, "liveRegion");
  flag(scopesRoute, "scopesRoute");
  flag(namesRoute, "namesRoute");
  state(enabled, "enabled", "disabled");
  state(checked, "checked", "unchecked");
  state(toggled, "on", "off");
  state(hasTap, "[tap]", "[no tap]");
  return out.empty() ? "any node" : out;
}

SemanticsNode SemanticsTester::tree() const { return buildSemanticsTree(*_tester.binding().renderView()); }

std::vector<SemanticsNode> SemanticsTester::findAll(const SemanticsQuery& query) const {
  const SemanticsNode root = tree();
  std::vector<SemanticsNode> out;
  for (const SemanticsNode* node : root.findAll([&](const SemanticsNode& n) { return query.matches(n); })) {
    out.push_back(*node);
  }
  return out;
}

SemanticsNode SemanticsTester::find(const SemanticsQuery& query) const {
  const SemanticsNode root = tree();
  const auto found = root.findAll([&](const SemanticsNode& n) { return query.matches(n); });
  if (found.size() != 1) {
    throw std::runtime_error("semantics " + query.describe() + ": " + std::to_string(found.size()) +
                             " nodes, expected one; tree:\n" + root.toStringDeep());
  }
  return *found.front();
}

SemanticsNode SemanticsTester::find(std::string_view label) const {
  return find(SemanticsQuery{.label = std::string(label)});
}

bool SemanticsTester::contains(std::string_view label) const { return tree().findByLabel(label) != nullptr; }

void SemanticsTester::tap(std::string_view label) { tap(find(label)); }

void SemanticsTester::tap(const SemanticsNode& node) {
  if (!node.config.onTap) throw std::runtime_error("semantics node " + node.describe() + " has no tap action");
  node.config.onTap();
  _tester.idle();
  _tester.pump();
}

}  // namespace korvel::toolkit::ui
