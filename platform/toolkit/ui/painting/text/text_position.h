#pragma once

#include <iosfwd>

namespace korvel::toolkit::ui {

// Which side of a position the caret belongs to where one offset has two places on screen
// (the end of a wrapped line and the start of the next one).
enum class TextAffinity { upstream, downstream };

// A place between two characters, counted in UTF-16 code units from the start of the text
// (lib/text's utf16Length counts them for UTF-8 strings).
struct TextPosition {
  int offset = 0;
  TextAffinity affinity = TextAffinity::downstream;

  bool operator==(const TextPosition&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TextPosition& position);

}  // namespace korvel::toolkit::ui
