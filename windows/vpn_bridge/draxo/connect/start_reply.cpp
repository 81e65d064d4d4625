/*
 * Cuts the core's one-line start answer into facts and reads lists, the MTU and address shapes out
 * of such text. Nothing here reports an error: pieces that do not fit are dropped and an unusable
 * MTU becomes the default.
 */
#include "windows/vpn_bridge/draxo/connect/start_reply.h"

#include <cstdlib>

namespace korvel::runner {

std::map<std::string, std::string> ParseStartReply(std::string_view reply) {
  std::map<std::string, std::string> facts;
  std::size_t begin = 0;
  // The end itself is still a valid start, for an empty last piece; after it, begin is size + 1
  // and the loop ends.
  while (begin <= reply.size()) {
    std::size_t end = reply.find(' ', begin);
    if (end == std::string_view::npos) end = reply.size();
    const std::string_view piece = reply.substr(begin, end - begin);
    const std::size_t equals = piece.find('=');
    // "OK" has no "=" and is skipped; "a=b=c" gives key "a" with value "b=c", as the first "="
    // splits.
    if (equals != std::string_view::npos && equals > 0) {
      facts[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
    }
    begin = end + 1;
  }
  return facts;
}

std::vector<std::string> SplitCommaList(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    if (end > begin) pieces.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return pieces;
}

std::uint32_t AdapterMtuFromFact(const std::string* mtu) {
  if (mtu == nullptr) return 1500;
  // The leading decimal, as the C library reads it (sign, digits, then anything).
  const long value = std::strtol(mtu->c_str(), nullptr, 10);
  // "1400x" gives 1400; text without leading digits reads as 0 and, like "575", gives 1500.
  return value >= 576 && value <= 9000 ? static_cast<std::uint32_t>(value) : 1500;
}

bool LooksLikeDottedIpv4(std::string_view text) {
  int dots = 0;
  for (char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

}  // namespace korvel::runner
