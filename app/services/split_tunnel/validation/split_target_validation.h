#pragma once

// The targets of a location split preset: an IP address (IPv4 dotted decimal, IPv6 optionally
// in square brackets), an IP network (such an address, "/" and a prefix length), or a domain
// name of two or more labels, optionally beginning with the wildcard label "*". Ports, URL
// schemes, paths, user names and single-label names are no targets. What the user types and
// every built-in host list pass through here before they are stored in a preset.
//
//   normalizeTarget(" Example.COM. ");        // "example.com"
//   isValidTarget("10.0.0.0/33");             // false
//   canonicalNetwork("10.1.2.3/8");           // "10.0.0.0/8" (isNetworkTarget first)
//   SplitTargets split = splitTargets({"10.1.2.3/8", "10.0.0.0/8", "A.example.", "a.example"});
//   // split.networks {"10.0.0.0/8"}, split.domains {"a.example"}
//
// All pure; none reports an error.

#include <string>
#include <string_view>
#include <vector>

namespace korvel::app {

// The text trimmed, without one pair of enclosing square brackets around a non-empty inside.
std::string stripIpBrackets(std::string_view text);

// Trimmed and lower-cased; a network gets its host bits cleared and its prefix written plainly;
// trailing dots, a leading "." and a wildcard over a name of two or more labels are dropped.
// Text that is no target comes back in a form isValidTarget rejects.
std::string normalizeTarget(std::string_view raw);

// The normalised text is an address, a network with an in-range prefix, or a domain name.
bool isValidTarget(std::string_view raw);

// The normalised text is an address or a network with an in-range prefix.
bool isNetworkTarget(std::string_view raw);

// The address with its host bits cleared, "/" and the prefix (32 or 128 for a single
// address). The argument must satisfy isNetworkTarget.
std::string canonicalNetwork(std::string_view raw);

struct SplitTargets {
  std::vector<std::string> networks;
  std::vector<std::string> domains;
};

// Networks: canonicalNetwork of every network target; domains: normalizeTarget of every other
// entry that is valid. Each list keeps the first of equal values; invalid entries are dropped.
SplitTargets splitTargets(const std::vector<std::string>& raw);

}  // namespace korvel::app
