#pragma once

// The port fields of the edit sheet: digits only, at most five of them, a numeric keyboard,
// no frame of their own (the sheet draws the box around them in the check's tone).
//
//   portNumberField({.key = "port-field", .controller = ctrl, .hint = "8443", .onChanged = changed})

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

struct PortNumberFieldInput {
  std::string key;
  std::shared_ptr<toolkit::ui::TextEditingController> controller;
  std::string hint;
  double fontSize = 22;
  std::function<void(const std::string&)> onChanged;
};

inline constexpr int kPortFieldMaxDigits = 5;

toolkit::ui::WidgetPtr portNumberField(PortNumberFieldInput input);

}  // namespace korvel::app
