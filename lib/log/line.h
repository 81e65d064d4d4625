#pragma once

#include <string>
#include <string_view>

namespace korvel::log {

enum class Level { Debug, Info, Warning, Error };

std::string_view levelName(Level level);

// One log line. Its text form is "[TAG] text", or the text alone when the tag is empty
// (lines that carry their own prefix, or none).
struct Line {
  Level level = Level::Info;
  std::string tag;
  std::string text;

  std::string formatted() const;

  friend bool operator==(const Line&, const Line&) = default;
};

}  // namespace korvel::log
