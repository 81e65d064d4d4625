#pragma once

// DiagnosticTapTarget: names the control under a pointer or holding the keyboard focus, for
// the interaction diagnostics: "text_field", "button", "toggle", "tappable", or none for a
// plain area. Never fails: any failure is none (or false).
//
//   std::optional<std::string> control = DiagnosticTapTarget::at(binding, event.position);
//   std::optional<std::string> focused = DiagnosticTapTarget::focused(binding);
//
// A path is read innermost first, at most 24 objects: an editable text stops the scan
// ("text_field", or the name found before it); a gesture detector answering a tap or a long
// press, or semantics with such an action, makes the control tappable; semantics marking a
// button or a toggled/checked state name it "button" / "toggle", and a name with a tap seen
// ends the scan. Tappable without a name is "tappable".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/rendering/render_object.h"

namespace korvel::toolkit::ui {
class WidgetsBinding;
}

namespace korvel::app {

class DiagnosticTapTarget {
 public:
  static constexpr std::size_t kMaxPath = 24;

  // Hit-tests the view at the pointer position (view coordinates).
  static std::optional<std::string> at(toolkit::ui::WidgetsBinding& binding, toolkit::ui::Offset position);
  // The render object of the element holding the primary focus and its ancestors.
  static std::optional<std::string> focused(toolkit::ui::WidgetsBinding& binding);
  static std::optional<std::string> fromPath(const std::vector<const toolkit::ui::RenderObject*>& path);
  // The primary focus is an editable text field or lies inside one.
  static bool focusedIsTextInput(toolkit::ui::WidgetsBinding& binding);
};

}  // namespace korvel::app
