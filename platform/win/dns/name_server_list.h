#pragma once

// The texts of the interface DNS settings record as lists: the name servers (IPv4 addresses
// separated by commas or blanks) and the search list (comma-separated suffixes).
//
//   parseNameServers("8.8.8.8, 77.88.8.8");   // {"8.8.8.8", "77.88.8.8"}
//   parseNameServers("dns.example");          // none: not an IPv4 address
//   joinNameServers({"8.8.8.8", "1.1.1.1"});  // "8.8.8.8,1.1.1.1"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::win {

// The addresses in their usual notation; none when an entry is not an IPv4 address. An
// empty text is an empty list.
std::optional<std::vector<std::string>> parseNameServers(std::string_view text);

std::string joinNameServers(const std::vector<std::string>& servers);

// The suffixes of a search list, trimmed, empty ones left out; none when one is not a DNS
// name (a trailing dot is allowed and dropped).
std::optional<std::vector<std::string>> parseSearchList(std::string_view text);

}  // namespace korvel::platform::win
