#include "platform/toolkit/ui/widgets/diagnostics/introspection.h"

#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

namespace {

std::string joinPath(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += " < ";
    out += part;
  }
  return out;
}

}  // namespace

std::vector<std::string> renderPathAt(WidgetsBinding& binding, Offset position) {
  std::vector<std::string> names;
  for (const auto& object : binding.hitTestAt(position)) names.push_back(object->debugName());
  return names;
}

std::string describeRenderPath(const std::vector<std::string>& path) { return joinPath(path); }

std::string describeRenderPath(const std::vector<std::shared_ptr<RenderObject>>& path) {
  std::vector<std::string> names;
  for (const auto& object : path) names.push_back(object->debugName());
  return joinPath(names);
}

std::vector<std::string> focusedElementChain(const FocusManager& focus) {
  std::vector<std::string> chain;
  const FocusNode* primary = focus.primaryFocus();
  if (primary == nullptr || primary->context() == nullptr || !primary->context()->mounted()) return chain;
  const BuildContext& context = *primary->context();
  chain.push_back(context.widget()->typeName());
  context.visitAncestorElements([&](Element& ancestor) {
    chain.push_back(ancestor.widget()->typeName());
    return true;
  });
  return chain;
}

std::string describeFocusedElementChain(const FocusManager& focus) { return joinPath(focusedElementChain(focus)); }

}  // namespace korvel::toolkit::ui
