/*
 * Classifies the control at a pointer position or at the keyboard focus by reading a chain of
 * render objects. The pointer route takes the chain from a hit test, the focus route climbs from
 * the focused render object through its parents, and both pass it to fromPath, which holds the
 * naming rules. A separate check tells whether the focus is in editable text. The lookups turn
 * exceptions into an empty or false result.
 */
#include "app/services/quality/interactions/diagnostic_tap_target.h"

#include "platform/toolkit/ui/rendering/semantics/semantics_annotations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/input/gesture_semantics.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/editable_text_render.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Each step may be missing: no focus manager, no focused node, no context. An unmounted context
// also counts as none, so callers never search from an element that has left the tree.
ui::BuildContext* focusedContext(ui::WidgetsBinding& binding) {
  ui::FocusManager* focus = binding.findService<ui::FocusManager>();
  ui::FocusNode* node = focus != nullptr ? focus->primaryFocus() : nullptr;
  ui::BuildContext* context = node != nullptr ? node->context() : nullptr;
  return context != nullptr && context->mounted() ? context : nullptr;
}

}  // namespace

// The order of the path decides the result, because the first name found is never replaced. For a
// tap-answering gesture followed by button semantics, the gesture sets tappable, the semantics set
// "button", and the scan ends there.
std::optional<std::string> DiagnosticTapTarget::fromPath(const std::vector<const ui::RenderObject*>& path) {
  std::optional<std::string> label;
  bool tappable = false;
  std::size_t seen = 0;
  for (const ui::RenderObject* object : path) {
    // Null entries use up the limit too, since the count rises before they are skipped.
    if (seen++ >= kMaxPath) break;
    if (object == nullptr) continue;
    if (dynamic_cast<const ui::RenderEditable*>(object) != nullptr) return label ? label : std::string("text_field");
    if (const auto* gesture = dynamic_cast<const ui::RenderGestureSemantics*>(object)) {
      if (gesture->answersTap() || gesture->answersLongPress()) tappable = true;
      continue;
    }
    if (const auto* semantics = dynamic_cast<const ui::RenderSemanticsAnnotations*>(object)) {
      const ui::SemanticsConfiguration& config = semantics->configuration();
      if (config.hasTapAction() || config.hasLongPressAction()) tappable = true;
      // A toggle inside a button therefore stays "toggle"; within a single configuration, the
      // button flag wins over the toggled or checked state.
      if (!label) {
        if (config.isButton) {
          label = "button";
        } else if (config.isToggled.has_value() || config.isChecked.has_value()) {
          label = "toggle";
        }
      }
      if (label && tappable) return label;
    }
  }
  if (tappable && !label) return std::string("tappable");
  // A name is returned even if no tap action was seen; with neither, the result is none.
  return label;
}

std::optional<std::string> DiagnosticTapTarget::at(ui::WidgetsBinding& binding, ui::Offset position) {
  try {
    // This vector shares ownership of the objects, which keeps the raw pointers in path valid
    // until fromPath has returned.
    const std::vector<std::shared_ptr<ui::RenderObject>> hits = binding.hitTestAt(position);
    std::vector<const ui::RenderObject*> path;
    path.reserve(std::min(hits.size(), kMaxPath));
    for (const auto& hit : hits) {
      if (path.size() >= kMaxPath) break;
      path.push_back(hit.get());
    }
    return fromPath(path);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> DiagnosticTapTarget::focused(ui::WidgetsBinding& binding) {
  try {
    ui::BuildContext* context = focusedContext(binding);
    const ui::RenderObject* object = context != nullptr ? context->findRenderObject() : nullptr;
    if (object == nullptr) return std::nullopt;
    std::vector<const ui::RenderObject*> path;
    // Climbing from the focused object to its parents produces the innermost-first order that
    // fromPath relies on.
    for (; object != nullptr && path.size() < kMaxPath; object = object->parent()) path.push_back(object);
    return fromPath(path);
  } catch (...) {
    return std::nullopt;
  }
}

bool DiagnosticTapTarget::focusedIsTextInput(ui::WidgetsBinding& binding) {
  try {
    ui::BuildContext* context = focusedContext(binding);
    if (context == nullptr) return false;
    // The focused element's own widget is tested before its ancestors, so focus held directly by
    // the editable text counts as well.
    if (context->widget() && dynamic_cast<const ui::EditableText*>(context->widget().get()) != nullptr) return true;
    return context->findAncestorWidgetOfExactType<ui::EditableText>() != nullptr;
  } catch (...) {
    return false;
  }
}

}  // namespace korvel::app
