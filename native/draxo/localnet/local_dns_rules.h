#pragma once

// The user's DNS overrides: a domain answered only by one to three private resolvers.
//
//   auto rules = parseLocalDNSOverrides(R"([{"domain":"corp.lan","resolvers":["192.168.1.53"]}])");
//   rules->front().Domain;  // "corp.lan"

#include "lib/runtime/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::localnet {

inline constexpr std::size_t kMaxLocalDNSRulesBytes = 16384;
inline constexpr std::size_t kMaxLocalDNSRules = 16;
inline constexpr std::size_t kMaxLocalDNSResolvers = 3;

struct localDNSRule {
  std::string Domain;                  // "domain", normalised
  std::vector<std::string> Resolvers;  // "resolvers": private IPv4 addresses without port

  friend bool operator==(const localDNSRule&, const localDNSRule&) = default;
};

// The rules of a JSON array; empty text gives none. The first invalid rule fails the whole
// list (invalid argument): "invalid local DNS rules", "invalid local DNS domain", "IP is
// not a DNS domain", "invalid local DNS label", "invalid local DNS resolvers" or "local DNS
// requires private IPv4 resolvers".
runtime::Result<std::vector<localDNSRule>> parseLocalDNSOverrides(std::string_view raw);

}  // namespace korvel::core::localnet
