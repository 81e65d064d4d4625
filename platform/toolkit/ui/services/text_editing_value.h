#pragma once

// TextEditingValue: what an editable text holds — its text (UTF-8), the selection and the
// composing range of an input method, the offsets in UTF-16 code units like every text
// offset of the toolkit (TextPosition, TextInputSnapshot).
//
//   TextEditingValue v{.text = "héllo", .selection = TextSelection::collapsed(5)};
//   v = v.replaced(v.selection.range(), "!");       // "héllo!", caret after "!"
//   int u8 = utf8IndexForUtf16(v.text, 2);          // 3: "h" and the two bytes of "é"
//   int next = nextCharacterBoundary(v.text, 1);    // 2: one user-perceived character on
//
// Character boundaries are grapheme clusters (what a user sees as one letter: "é" written as
// e plus a combining accent, an emoji with a skin tone), so backspace and the arrows never
// split one. Offsets past the text are clamped by the helpers.

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/ui/services/text_input_client.h"

namespace korvel::toolkit::ui {

// A selection: base where it started, extent where it was extended to (the caret).
struct TextSelection {
  int baseOffset = 0;
  int extentOffset = 0;

  static TextSelection collapsed(int offset) { return {offset, offset}; }
  int start() const { return baseOffset < extentOffset ? baseOffset : extentOffset; }
  int end() const { return baseOffset < extentOffset ? extentOffset : baseOffset; }
  bool isCollapsed() const { return baseOffset == extentOffset; }
  TextRange range() const { return {start(), end()}; }
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

struct TextEditingValue {
  std::string text;
  TextSelection selection;
  // The input method's composing text within `text`, while it composes.
  std::optional<TextRange> composing;

  // The text's length in UTF-16 code units.
  int length() const;
  // `range` (UTF-16, clamped to the text) replaced by `replacement`; the caret goes after
  // the replacement and composing ends.
  TextEditingValue replaced(TextRange range, std::string_view replacement) const;
  // The same value with selection and composing clamped into the text (and a composing
  // range that became empty dropped): what a controller stores.
  TextEditingValue clamped() const;
  friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};

// ---- UTF-8 / UTF-16 helpers (conversions and lengths themselves: lib/text's utf16.h) ----
// The UTF-8 byte index of a UTF-16 offset (clamped to the text).
int utf8IndexForUtf16(std::string_view utf8, int utf16Offset);
// The UTF-16 offset of a UTF-8 byte index (clamped to the text).
int utf16OffsetForUtf8(std::string_view utf8, int utf8Index);
// The text between two UTF-16 offsets.
std::string utf16Slice(std::string_view utf8, int start, int end);

// ---- character boundaries (grapheme clusters) ----
int previousCharacterBoundary(std::string_view utf8, int utf16Offset);
int nextCharacterBoundary(std::string_view utf8, int utf16Offset);
// The number of user-perceived characters.
int characterCount(std::string_view utf8);
// The UTF-16 offset after the first `count` user-perceived characters.
int utf16OffsetAfterCharacters(std::string_view utf8, int count);
// The number of user-perceived characters that end at or before `utf16Offset` (an offset
// inside a character does not count that character).
int charactersBefore(std::string_view utf8, int utf16Offset);
// The number of code points in the first `utf16Offset` units (a surrogate pair counts one).
int codePointsBefore(std::string_view utf8, int utf16Offset);

}  // namespace korvel::toolkit::ui
