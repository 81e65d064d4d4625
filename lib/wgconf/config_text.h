#pragma once

// A WireGuard configuration text read as the WireGuard tools read one, so that every part of
// the client that looks into a configuration (the app's check, the port ladder, the
// reconnect hold, the runner's server route) sees the same sections, keys and values.
//
//   const std::optional<ConfigText> c = readConfigText("[Peer]\n  endpoint = vpn.test:443 # n\n");
//   c->peerCount == 1;  c->entries[0].key == "endpoint";  c->entries[0].value == "vpn.test:443"
//
// The rules:
// - The text is cut into lines at line feeds; a line is trimmed of Unicode white space (a
//   carriage return before the line feed goes with it). Blank lines and lines that start
//   with "#" or ";" are comments; elsewhere a "#" starts a comment that runs to the line's
//   end (no value of the format holds one).
// - "[name]" opens a section: its name trimmed and compared in any ASCII case, so
//   "[interface]" and "[ Peer ]" count. Every "[Peer]" opens a new peer.
// - "key = value" with at least one character before the first "=" is an entry: the key
//   trimmed and lower-cased, the value trimmed. An entry with an empty value counts as
//   absent. Any other line is ignored.
// - Entries keep the section they stand in: none (before the first section), interface,
//   peer (with the peer's index) or another section.
// - A text longer than kMaxTextBytes is not read at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::wgconf {

// The largest configuration read: a service delivers no artefact larger than this.
inline constexpr std::size_t kMaxTextBytes = 10'485'760;

enum class Section { none, interface, peer, other };

struct Entry {
  Section section = Section::none;
  // Which peer (0 for the first "[Peer]"); 0 outside peer sections.
  std::size_t peer = 0;
  // Lower-cased, as the format's keys are compared in any case.
  std::string key;
  // A view into the text that was read: trimmed, without its comment, never empty.
  std::string_view value;
  // Where the value begins in the text that was read.
  std::size_t valueOffset = 0;
};

struct ConfigText {
  // In the order of the text.
  std::vector<Entry> entries;
  std::size_t peerCount = 0;

  // The first entry with `key` (lower case) in `section`, or in any section for nullopt.
  const Entry* first(std::string_view key, std::optional<Section> section = std::nullopt) const;
  // Every entry with `key` (lower case), in any section.
  std::vector<const Entry*> all(std::string_view key) const;
};

// The entries of a configuration text, which must outlive the result; nullopt for a text
// longer than kMaxTextBytes.
std::optional<ConfigText> readConfigText(std::string_view text);

}  // namespace korvel::wgconf
