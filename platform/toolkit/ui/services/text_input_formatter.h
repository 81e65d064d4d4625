#pragma once

// Input formatters: each edit of an editable text (typing, paste, an input method's step)
// passes through them in order before it lands in the controller. A formatter sees the old
// and the proposed value, selection and composing range included, and answers the value to
// keep (the old one rejects the edit).
//
//   EditableText::create({.inputFormatters = {FilteringTextInputFormatter::digitsOnly(),
//                                             std::make_shared<LengthLimitingTextInputFormatter>(6)}})
//   std::make_shared<DecimalTextInputFormatter>(2)   // "12.34", never "12.345" or "1.2.3"

#include <functional>
#include <memory>
#include <vector>

#include "platform/toolkit/ui/services/text_editing_value.h"

namespace korvel::toolkit::ui {

class TextInputFormatter {
 public:
  virtual ~TextInputFormatter() = default;
  virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                            const TextEditingValue& newValue) const = 0;
};

using TextInputFormatterPtr = std::shared_ptr<const TextInputFormatter>;

// Runs `formatters` in order on an edit from `oldValue` to `newValue`.
TextEditingValue applyFormatters(const std::vector<TextInputFormatterPtr>& formatters,
                                 const TextEditingValue& oldValue, const TextEditingValue& newValue);

// Keeps only the code points `allow` accepts. The selection and composing range move with
// the text around them (a removed character pulls later offsets back).
class FilteringTextInputFormatter final : public TextInputFormatter {
 public:
  explicit FilteringTextInputFormatter(std::function<bool(char32_t)> allow) : _allow(std::move(allow)) {}
  // ASCII digits 0-9.
  static TextInputFormatterPtr digitsOnly();
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) const override;

 private:
  std::function<bool(char32_t)> _allow;
};

// Digits with at most one separator and at most maxDecimals digits after it; an edit that
// would break that is rejected (the old value stays). maxDecimals 0 allows no separator.
class DecimalTextInputFormatter final : public TextInputFormatter {
 public:
  explicit DecimalTextInputFormatter(int maxDecimals, char separator = '.')
      : _maxDecimals(maxDecimals), _separator(separator) {}
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) const override;

 private:
  int _maxDecimals;
  char _separator;
};

// At most maxLength user-perceived characters (grapheme clusters: "é" as e plus accent or a
// flag emoji counts one). Text beyond that is cut from the end. While an input method
// composes, the value passes unchanged (cutting its composing text would fight it); the cut
// happens when it commits.
class LengthLimitingTextInputFormatter final : public TextInputFormatter {
 public:
  explicit LengthLimitingTextInputFormatter(int maxLength) : _maxLength(maxLength) {}
  int maxLength() const { return _maxLength; }
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) const override;

 private:
  int _maxLength;
};

}  // namespace korvel::toolkit::ui
