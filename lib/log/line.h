#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel::log {

enum class Level { Debug, Info, Warning, Error };

std::string_view levelName(Level level);
// The level of a name levelName gives ("debug", "info", "warning", "error"); none for any
// other text, so a mistyped setting is noticed rather than read as some level.
std::optional<Level> levelNamed(std::string_view name);

// One log line. Its text form is "[TAG] text", or the text alone when the tag is empty (a
// line without a tag). The tag never goes into the text: log::write takes it apart.
struct Line {
  Level level = Level::Info;
  std::string tag;
  std::string text;

  std::string formatted() const;

  friend bool operator==(const Line&, const Line&) = default;
};

}  // namespace korvel::log
