#include "platform/toolkit/ui/services/text_input_formatter.h"

#include <QString>

#include <algorithm>

#include "platform/toolkit/ui/foundation/qt_text.h"

namespace korvel::toolkit::ui {

TextEditingValue applyFormatters(const std::vector<TextInputFormatterPtr>& formatters,
                                 const TextEditingValue& oldValue, const TextEditingValue& newValue) {
  TextEditingValue value = newValue;
  for (const auto& f : formatters) {
    if (f) value = f->formatEditUpdate(oldValue, value).clamped();
  }
  return value;
}

TextInputFormatterPtr FilteringTextInputFormatter::digitsOnly() {
  return std::make_shared<FilteringTextInputFormatter>([](char32_t c) { return c >= U'0' && c <= U'9'; });
}

TextEditingValue FilteringTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                               const TextEditingValue& newValue) const {
  QString in = qStringFromUtf8(newValue.text);
  QString out;
  // kept[i]: how many units are kept before old offset i, so offsets map across the cut.
  std::vector<int> kept(std::size_t(in.size()) + 1, 0);
  qsizetype i = 0;
  while (i < in.size()) {
    qsizetype width = (in.at(i).isHighSurrogate() && i + 1 < in.size() && in.at(i + 1).isLowSurrogate()) ? 2 : 1;
    char32_t c = width == 2 ? QChar::surrogateToUcs4(in.at(i), in.at(i + 1)) : in.at(i).unicode();
    bool keep = _allow(c);
    for (qsizetype k = 0; k < width; ++k) {
      kept[std::size_t(i + k)] = int(out.size());
      if (keep) out.append(in.at(i + k));
    }
    i += width;
  }
  kept[std::size_t(in.size())] = int(out.size());
  auto map = [&](int offset) { return kept[std::size_t(std::clamp(offset, 0, int(in.size())))]; };
  TextEditingValue v{.text = utf8FromQString(out),
                     .selection = {map(newValue.selection.baseOffset), map(newValue.selection.extentOffset)},
                     .composing = std::nullopt};
  if (newValue.composing) v.composing = TextRange{map(newValue.composing->start), map(newValue.composing->end)};
  return v.clamped();
}

TextEditingValue DecimalTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                             const TextEditingValue& newValue) const {
  bool seenSeparator = false;
  int decimals = 0;
  for (char c : newValue.text) {
    if (c == _separator && !seenSeparator && _maxDecimals > 0) {
      seenSeparator = true;
    } else if (c >= '0' && c <= '9') {
      if (seenSeparator && ++decimals > _maxDecimals) return oldValue;
    } else {
      return oldValue;
    }
  }
  return newValue;
}

TextEditingValue LengthLimitingTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                                    const TextEditingValue& newValue) const {
  if (newValue.composing || _maxLength < 0 || characterCount(newValue.text) <= _maxLength) return newValue;
  int cut = utf16OffsetAfterCharacters(newValue.text, _maxLength);
  TextEditingValue v{.text = utf16Slice(newValue.text, 0, cut),
                     .selection = {std::min(newValue.selection.baseOffset, cut),
                                   std::min(newValue.selection.extentOffset, cut)},
                     .composing = std::nullopt};
  return v;
}

}  // namespace korvel::toolkit::ui
