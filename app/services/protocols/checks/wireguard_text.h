#pragma once

// How the WireGuard-style checks read a profile: through the one configuration reader
// (lib/wgconf), which the runner reads the server's endpoint with too, so both sides agree
// on sections, keys, comments and blanks. Entries of [Interface] sections go into one map,
// of each [Peer] section into that peer's map (or, with sharedPeer, into one map for all
// peers); entries anywhere else are ignored. A text past the reader's bound has no
// sections at all. Used by the checks of this folder only.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::app::wireguard_text {

using KeyMap = std::map<std::string, std::string>;

struct Profile {
  KeyMap interface;
  std::vector<KeyMap> peers;
  // Keys seen with a value, in any section or before the first.
  std::vector<std::string> everyKey;
};

Profile read(std::string_view text, bool sharedPeer);

// Calls `line` with each line of the text cut at "\n", untrimmed.
template <class F>
void forEachLine(std::string_view text, F&& line) {
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// The items of a comma-separated value, each trimmed (empty items kept).
std::vector<std::string_view> commaItems(std::string_view value);

}  // namespace korvel::app::wireguard_text
