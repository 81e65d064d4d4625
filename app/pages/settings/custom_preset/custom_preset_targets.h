#pragma once

// The targets text of the custom preset page as the page reads it: pieces between runs of
// white space, commas and semicolons, each normalised by the split target rules, each value
// once (first occurrence, in order). Invalid pieces stay, so the page can name the first one.
//
//   std::vector<std::string> lines = customPresetLines("a.example, B.example.;203.0.113.7");
//   std::optional<std::string> bad = firstInvalidCustomTarget(lines);
//   SplitTargets split = splitTargets(lines);   // networks and domains, as stored

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::app {

std::vector<std::string> customPresetLines(std::string_view text);

// The first line that is no valid target; none when all are valid.
std::optional<std::string> firstInvalidCustomTarget(const std::vector<std::string>& lines);

// Why a targets field of these lines cannot be saved: the first invalid line
// ("location_split_invalid_line" with that line), else no line or more than `limit` lines
// ("location_split_invalid"); none when it can.
struct CustomPresetTargetsError {
  std::string key;
  std::optional<std::string> line;
  bool operator==(const CustomPresetTargetsError&) const = default;
};
std::optional<CustomPresetTargetsError> customPresetTargetsError(const std::vector<std::string>& lines,
                                                                 std::size_t limit);

// `lines` followed by each of `more` (normalised) that is not among them yet, in order.
std::vector<std::string> mergeCustomPresetLines(std::vector<std::string> lines, const std::vector<std::string>& more);

// One per line.
std::string joinCustomPresetLines(const std::vector<std::string>& lines);

}  // namespace korvel::app
