/*
 * Splits a configuration text into entries in a single pass. Each line loses its comment, then
 * either switches the current section or is stored as a key and value under that section. The
 * values are views into the caller's text, and the lookups return pointers into the entries, so
 * the text and the ConfigText must both outlive what is taken from them.
 */
#include "lib/wgconf/config_text.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::wgconf {

namespace {

// The line without its comment and the white space around what is left; empty for a
// comment line.
std::string_view withoutComment(std::string_view raw) {
  std::string_view line = text::trimUnicodeSpace(raw);
  if (line.starts_with(';')) return {};
  if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
    line = text::trimUnicodeSpaceEnd(line.substr(0, hash));
  }
  return line;
}

// The section a "[name]" line opens; nullopt for any other line.
std::optional<Section> sectionOf(std::string_view line) {
  // At least one character must stand between the brackets, so "[]" does not open a section and
  // the current one goes on.
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return std::nullopt;
  const std::string_view inside = line.substr(1, line.size() - 2);
  if (inside.find(']') != std::string_view::npos) return std::nullopt;
  const std::string_view name = text::trimUnicodeSpace(inside);
  if (text::equalsIgnoringAsciiCase(name, "interface")) return Section::interface;
  if (text::equalsIgnoringAsciiCase(name, "peer")) return Section::peer;
  return Section::other;
}

}  // namespace

const Entry* ConfigText::first(std::string_view key, std::optional<Section> section) const {
  for (const Entry& entry : entries) {
    if (entry.key == key && (!section || entry.section == *section)) return &entry;
  }
  return nullptr;
}

std::vector<const Entry*> ConfigText::all(std::string_view key) const {
  std::vector<const Entry*> found;
  for (const Entry& entry : entries) {
    if (entry.key == key) found.push_back(&entry);
  }
  return found;
}

std::optional<ConfigText> readConfigText(std::string_view text) {
  if (text.size() > kMaxTextBytes) return std::nullopt;
  ConfigText config;
  Section section = Section::none;
  // The bound includes the text's size, so an empty text gets one harmless pass; the step past the
  // end then stops the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = withoutComment(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (const std::optional<Section> opened = sectionOf(line)) {
      section = *opened;
      if (section == Section::peer) ++config.peerCount;
      continue;
    }
    const std::size_t eq = line.find('=');
    // The line is already trimmed, so an "=" after the first position means that the key is not
    // blank.
    if (eq == std::string_view::npos || eq == 0) continue;
    const std::string_view value = text::trimUnicodeSpace(line.substr(eq + 1));
    if (value.empty()) continue;
    // The section becomes peer only where peerCount is raised, so the subtraction cannot wrap. The
    // offset is the distance between the two views: in "[Peer]\nendpoint = x" the value starts at
    // 7 + 11 = 18.
    config.entries.push_back({.section = section,
                              .peer = section == Section::peer ? config.peerCount - 1 : 0,
                              .key = text::unicodeTrimmedAsciiLower(line.substr(0, eq)),
                              .value = value,
                              .valueOffset = static_cast<std::size_t>(value.data() - text.data())});
  }
  return config;
}

}  // namespace korvel::wgconf
