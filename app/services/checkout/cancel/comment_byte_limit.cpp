/*
 * Passes, refuses or cuts each edit of the comment by comparing the new text with its truncateUtf8
 * form.
 */
#include "app/services/checkout/cancel/comment_byte_limit.h"

#include <string>

#include "lib/text/utf16.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

ui::TextEditingValue Utf8LengthLimit::formatEditUpdate(const ui::TextEditingValue& oldValue,
                                                       const ui::TextEditingValue& newValue) const {
  if (newValue.composing && newValue.composing->start >= 0 && newValue.composing->end >= 0 &&
      newValue.composing->start != newValue.composing->end) {
    return newValue;
  }
  const std::string cut = truncateUtf8(newValue.text);
  if (cut == newValue.text) return newValue;
  // Caret offsets and this comparison count UTF-16 units, not bytes: 250 times "é" is 500 bytes
  // but 250 units.
  const int cutLength = static_cast<int>(text::utf16Length(cut));
  // Cutting here would push the last character out when one is typed mid-text.
  if (static_cast<int>(text::utf16Length(oldValue.text)) >= cutLength) return oldValue;
  return ui::TextEditingValue{.text = cut, .selection = ui::TextSelection::collapsed(cutLength), .composing = std::nullopt};
}

}  // namespace korvel::app::detail
