#include "windows/vpn_bridge/hold/hold_nodes.h"

#include <algorithm>

namespace korvel::runner {

using toolkit::io::net::IpAddress;

std::vector<IpAddress> ParseHoldNodes(const std::vector<std::string>& texts) {
  std::vector<IpAddress> out;
  for (const auto& text : texts) {
    const std::size_t first = text.find_first_not_of(' ');
    std::string node = first == std::string::npos ? std::string()
                                                   : text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (node.size() > 2 && node.front() == '[' && node.back() == ']') node = node.substr(1, node.size() - 2);
    if (node.empty() || node.size() > kMaxHoldNodeText) continue;
    const std::optional<IpAddress> address = IpAddress::parse(node);
    if (!address || *address == IpAddress::anyV4() || *address == IpAddress::v6({})) continue;
    if (std::find(out.begin(), out.end(), *address) != out.end()) continue;
    out.push_back(*address);
    if (out.size() == kMaxHoldNodes) break;
  }
  return out;
}

}  // namespace korvel::runner
