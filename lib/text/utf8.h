#pragma once

// UTF-8: checking, decoding code point by code point, encoding, counting and cutting.
//
// Ill-formed input has one rule everywhere: each maximal ill-formed subpart (the longest
// prefix of a sequence that could still have begun a well-formed one, or a single stray
// byte) stands for one U+FFFD. Overlong forms, surrogates and values above U+10FFFF are
// ill-formed.
//
//   decodeUtf8("\xC3\xA9!", 0) == Utf8Step{U'\u00E9', 2, true}
//   validUtf8("a\xE2\x82x") == "a\uFFFDx"        // a truncated sequence: one replacement
//   codePointCount("a\xF0\x9F\x98\x80") == 2

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// The byte offset of the first byte that does not begin a well-formed UTF-8 sequence, or
// nullopt when the whole text is valid.
std::optional<std::size_t> findInvalidUtf8(std::string_view text);

inline bool isValidUtf8(std::string_view text) { return !findInvalidUtf8(text).has_value(); }

// One step through a text: the code point at a byte offset and the bytes it takes.
struct Utf8Step {
  char32_t codePoint = 0;  // U+FFFD for an ill-formed subpart
  std::size_t length = 0;  // at least 1 while the offset is inside the text
  bool wellFormed = false;

  friend bool operator==(const Utf8Step&, const Utf8Step&) = default;
};

// The code point that begins at byte `at` (which must be below text.size()).
Utf8Step decodeUtf8(std::string_view text, std::size_t at);

// Calls visit(codePoint) for each code point of the text in order (U+FFFD for each
// ill-formed subpart).
template <class Visit>
void forEachCodePoint(std::string_view text, Visit&& visit) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decodeUtf8(text, at);
    visit(step.codePoint);
    at += step.length;
  }
}

// The text with every ill-formed subpart replaced by U+FFFD; valid text comes back as it is.
std::string validUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point; a surrogate or a value above U+10FFFF appends
// U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);
std::string utf8FromCodePoint(char32_t codePoint);

// The number of code points (an ill-formed subpart counts as one).
std::size_t codePointCount(std::string_view text);

// The first `count` code points of the text (all of it when it has fewer).
std::string_view firstCodePoints(std::string_view text, std::size_t count);

// The longest prefix of at most `maxBytes` bytes that does not end inside a well-formed
// sequence.
std::string_view utf8PrefixWithin(std::string_view text, std::size_t maxBytes);

}  // namespace korvel::text
