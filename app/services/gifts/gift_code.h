#pragma once

// GiftCode: the 16-character gift code (upper-case Latin letters A to Z and digits) as
// people type it and as screens show it.
//
//   GiftCode::normalize("abcd-efgh ijkl_mnop") == "ABCDEFGHIJKLMNOP"
//   GiftCode::format("ABCDEFGHIJKLMNOP") == "ABCD-EFGH-IJKL-MNOP"
//
// normalize upper-cases the text, removes every white-space character (Unicode spaces
// included), "-", en and em dashes, "_" and ".", and gives the code when what is left has
// the code's shape; none otherwise, and for a text longer than kMaxTextBytes (nothing that
// long is a typed code).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

class GiftCode {
 public:
  static constexpr std::size_t kLength = 16;
  // The longest text looked at, in bytes.
  static constexpr std::size_t kMaxTextBytes = 600;

  static std::optional<std::string> normalize(std::optional<std::string_view> text);
  // The code's shape: exactly 16 of A-Z and 0-9.
  static bool hasShape(std::string_view text);
  // The normalised code, else the whole text upper-cased, in pieces of four characters
  // (the last may be shorter) joined with "-"; "" for "".
  static std::string format(std::string_view text);
};

}  // namespace korvel::app
