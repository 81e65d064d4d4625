#pragma once

// Reading the core's answer to a start: "OK carriers=a,b[ tunnel6=x][ mtu=n][ dns=a,b][ luid=n]".
//
//   auto facts = ParseStartReply("OK carriers=203.0.113.7 mtu=1400 luid=42");
//   facts["carriers"];   // "203.0.113.7"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::runner {

// Pieces between single spaces; "key=value" where the key is not empty (the value may be
// empty and may hold "="); other pieces are ignored; a later key wins.
std::map<std::string, std::string> ParseStartReply(std::string_view reply);
// The pieces between commas, untrimmed, empty ones dropped.
std::vector<std::string> SplitCommaList(std::string_view text);

// 1500 unless the leading decimal of `mtu` lies in 576..9000.
std::uint32_t AdapterMtuFromFact(const std::string* mtu);
// Only digits and exactly three dots (a dotted IPv4 form; the numbers are not range checked).
bool LooksLikeDottedIpv4(std::string_view text);

}  // namespace korvel::runner
