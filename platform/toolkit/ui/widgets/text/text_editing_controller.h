#pragma once

// TextEditingController: the value of an editable text (text, selection, composing range)
// that the screen owning it reads and writes; listeners hear every change.
//
//   auto email = std::make_shared<TextEditingController>("me@example.org");
//   email->addListener([&] { validate(email->text()); });
//   email->setText("");            // caret at the end, composing ends
//   email->setSelection(TextSelection{0, 2});
//
// Values are stored clamped (a selection past the text ends at its end). Setting an equal
// value notifies nobody.

#include <string>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/services/text_editing_value.h"

namespace korvel::toolkit::ui {

class TextEditingController : public async::ChangeNotifier {
 public:
  TextEditingController() = default;
  explicit TextEditingController(std::string text);

  const TextEditingValue& value() const { return _value; }
  void setValue(const TextEditingValue& value);
  const std::string& text() const { return _value.text; }
  // Replaces the text, the caret at its end.
  void setText(std::string text);
  const TextSelection& selection() const { return _value.selection; }
  void setSelection(TextSelection selection);
  void clear() { setText({}); }

 private:
  TextEditingValue _value;
};

}  // namespace korvel::toolkit::ui
