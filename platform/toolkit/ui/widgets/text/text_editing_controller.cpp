#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::toolkit::ui {

TextEditingController::TextEditingController(std::string text) {
  _value.text = std::move(text);
  _value.selection = TextSelection::collapsed(_value.length());
}

void TextEditingController::setValue(const TextEditingValue& value) {
  TextEditingValue next = value.clamped();
  if (next == _value) return;
  _value = std::move(next);
  notifyListeners();
}

void TextEditingController::setText(std::string text) {
  TextEditingValue v{.text = std::move(text), .selection = {}, .composing = std::nullopt};
  v.selection = TextSelection::collapsed(v.length());
  setValue(v);
}

void TextEditingController::setSelection(TextSelection selection) {
  TextEditingValue v = _value;
  v.selection = selection;
  setValue(v);
}

}  // namespace korvel::toolkit::ui
