#include "app/services/protocols/checks/wireguard_text.h"

#include <optional>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app::wireguard_text {

Profile read(std::string_view text, bool sharedPeer) {
  Profile profile;
  enum class Section { none, interface, peer, other } section = Section::none;
  forEachLine(text, [&](std::string_view raw) {
    const std::string_view line = text::trimUnicodeSpace(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') return;
    if (line.size() > 2 && line.front() == '[' && line.back() == ']' &&
        line.substr(1, line.size() - 2).find(']') == std::string_view::npos) {
      const std::string name = text::asciiLower(text::trimUnicodeSpace(line.substr(1, line.size() - 2)));
      if (name == "peer") {
        section = Section::peer;
        if (!sharedPeer || profile.peers.empty()) profile.peers.emplace_back();
      } else {
        section = name == "interface" ? Section::interface : Section::other;
      }
      return;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return;
    std::string key = text::asciiLower(text::trimUnicodeSpace(line.substr(0, eq)));
    const std::string_view value = text::trimUnicodeSpace(line.substr(eq + 1));
    if (value.empty()) return;
    profile.everyKey.push_back(key);
    if (section == Section::interface) profile.interface[std::move(key)] = std::string(value);
    else if (section == Section::peer) profile.peers.back()[std::move(key)] = std::string(value);
  });
  return profile;
}

std::vector<std::string_view> commaItems(std::string_view value) {
  std::vector<std::string_view> items;
  for (std::size_t start = 0;;) {
    const std::size_t comma = value.find(',', start);
    items.push_back(text::trimUnicodeSpace(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

}  // namespace korvel::app::wireguard_text
