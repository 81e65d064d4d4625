#pragma once

// The letters-digits-hyphen syntax of DNS names. A label is 1 to 63 characters of letters,
// digits and "-", neither beginning nor ending with "-"; a name is labels joined by single
// dots (no empty label, no trailing dot), at most 253 bytes. Whether upper-case letters
// count as letters is the caller's rule: names the system compares byte for byte take only
// lower case, names it only checks for syntax take both.
//
//   isDnsName("example.com", DnsLetters::lowerOnly);                 // true
//   isDnsName("Example.com", DnsLetters::lowerOnly);                 // false
//   isDnsName("example.com", DnsLetters::lowerOnly, 3);              // false: two labels
//   isDnsLabel("-edge", DnsLetters::anyCase);                        // false

#include <cstddef>
#include <string_view>

namespace korvel::text {

enum class DnsLetters { lowerOnly, anyCase };

inline constexpr std::size_t kMaxDnsLabelBytes = 63;
inline constexpr std::size_t kMaxDnsNameBytes = 253;

bool isDnsLabel(std::string_view label, DnsLetters letters);

// True when `name` is at most kMaxDnsNameBytes and made of at least `minLabels` labels.
bool isDnsName(std::string_view name, DnsLetters letters, std::size_t minLabels = 1);

}  // namespace korvel::text
