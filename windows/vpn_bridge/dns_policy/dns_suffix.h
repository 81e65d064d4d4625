#pragma once

// DNS suffixes as the tunnel adapter takes them from the physical interface: checked and
// normalised, the first one as the adapter's domain, the next ones (at most eight, none
// twice) as its search list.
//
//   DnsSuffixes suffixes;
//   AddDnsSuffixCandidate("Corp.Example.", suffixes);   // primary "corp.example"
//   AddDnsSuffixCandidate("lab.example", suffixes);     // list {"lab.example"}
//   NormalizeDnsSuffix("bad name");                     // "": rejected

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::runner::dns_policy {

inline constexpr std::size_t kDnsSuffixListLimit = 8;
inline constexpr std::size_t kDnsSuffixMaxLength = 253;

struct DnsSuffixes {
  std::string primary;
  std::vector<std::string> list;
  friend bool operator==(const DnsSuffixes&, const DnsSuffixes&) = default;
};

// Lower-case ASCII letters, digits, "-", "." and "_" only, trailing dots removed; empty when
// the text holds anything else, is left empty, is longer than 253 characters, begins with a
// dot or holds two dots in a row.
std::string NormalizeDnsSuffix(std::string_view suffix);

// The normalised suffix becomes the primary when there is none, else joins the list unless
// it is there already (or is the primary) or the list is full. An absent or rejected
// suffix changes nothing.
void AddDnsSuffixCandidate(std::optional<std::string_view> suffix, DnsSuffixes& suffixes);

}  // namespace korvel::runner::dns_policy
