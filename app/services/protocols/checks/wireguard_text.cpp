#include "app/services/protocols/checks/wireguard_text.h"

#include <algorithm>
#include <optional>

#include "lib/text/trim.h"
#include "lib/wgconf/config_text.h"

namespace korvel::app::wireguard_text {

Profile read(std::string_view text, bool sharedPeer) {
  Profile profile;
  const std::optional<wgconf::ConfigText> config = wgconf::readConfigText(text);
  if (!config) return profile;
  profile.peers.resize(sharedPeer ? std::min<std::size_t>(config->peerCount, 1) : config->peerCount);
  for (const wgconf::Entry& entry : config->entries) {
    profile.everyKey.push_back(entry.key);
    if (entry.section == wgconf::Section::interface) {
      profile.interface[entry.key] = std::string(entry.value);
    } else if (entry.section == wgconf::Section::peer) {
      profile.peers[sharedPeer ? 0 : entry.peer][entry.key] = std::string(entry.value);
    }
  }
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
