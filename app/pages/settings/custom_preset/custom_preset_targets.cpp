/*
 * Turns the free text of a targets field into a clean list and back. customPresetLines() cuts,
 * normalises and removes duplicates; the check and the merge work on such lists, and
 * joinCustomPresetLines() writes one back as text. The functions share no state. Lists must be
 * normalised before they are checked or merged, because the check tests lines as they stand and
 * the merge normalises only what it adds.
 */
#include "app/pages/settings/custom_preset/custom_preset_targets.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/services/split_tunnel/validation/split_target_validation.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Bytes of non-ASCII characters match none of these, so such characters stay inside their piece.
bool isSeparator(char c) { return text::isAsciiSpace(c) || c == ',' || c == ';'; }

}  // namespace

std::vector<std::string> customPresetLines(std::string_view text) {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isSeparator(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !isSeparator(text[at])) ++at;
    // Only separators were left at the end of the text.
    if (at == start) continue;
    std::string line = normalizeTarget(text.substr(start, at - start));
    // Compared after normalisation, so "A.Example." and "a.example" count as one; the insert both
    // tests and records.
    if (line.empty() || !seen.insert(line).second) continue;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::string> firstInvalidCustomTarget(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!isValidTarget(line)) return line;
  }
  return std::nullopt;
}

std::optional<CustomPresetTargetsError> customPresetTargetsError(const std::vector<std::string>& lines,
                                                                 std::size_t limit) {
  // Checked before the count, so an invalid line is named even in a list that is too long.
  if (std::optional<std::string> invalid = firstInvalidCustomTarget(lines)) {
    return CustomPresetTargetsError{.key = "location_split_invalid_line", .line = std::move(invalid)};
  }
  if (lines.empty() || lines.size() > limit) return CustomPresetTargetsError{.key = "location_split_invalid"};
  return std::nullopt;
}

std::vector<std::string> mergeCustomPresetLines(std::vector<std::string> lines, const std::vector<std::string>& more) {
  // Seeded with the existing lines, so `more` can repeat neither them nor itself.
  std::set<std::string> seen(lines.begin(), lines.end());
  for (const std::string& raw : more) {
    std::string line = normalizeTarget(raw);
    if (line.empty() || !seen.insert(line).second) continue;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string joinCustomPresetLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  return joined;
}

}  // namespace korvel::app
