#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::platform::wintun {

// Linux interface names have at most 15 bytes and no blanks, slashes or colons, while
// adapter names are free text ("KorvelVPN DRAXO"). Every adapter name becomes an interface
// name here and nowhere else:
//  - the names the product uses map through a fixed table ("KorvelVPN DRAXO" ->
//    "korvel-draxo");
//  - a name that is a valid interface name already stays as it is;
//  - any other name is lower-cased, each run of characters an interface name cannot
//    hold becomes one '-', and a name still too long keeps its first 10 bytes followed by
//    '-' and 4 hexadecimal digits of a hash of the whole adapter name, so that long names
//    that share a start still map apart.
// Empty names map to the empty string (no valid interface name).
inline constexpr std::size_t kMaxInterfaceName = 15;

std::string linuxInterfaceName(std::string_view adapterName);
bool validInterfaceName(std::string_view name);

}  // namespace korvel::platform::wintun
