/*
 * Builds the fixed network values and compiles the two name patterns at their first use.
 * startupValues hands out one shared set, while buildStartupValues makes a separate one with its
 * own registry and buffer pool, so a start registered in one is not seen through the other.
 */
#include "native/draxo/startopts/startup_values.h"

namespace korvel::core::startopts {
namespace {

// The values of the table cannot fail to parse: a failure is a fault of this file.
netstack::IpPrefix fixedPrefix(std::string_view text) { return netstack::IpPrefix::parse(text).value(); }

bool matches(const std::regex& pattern, std::string_view text) {
  // regex_match must consume the whole text, so "v2" followed by a newline is refused.
  return std::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace

const std::regex& featureToken() {
  static const std::regex pattern("^[a-z][a-z0-9_]{0,31}$");
  return pattern;
}

const std::regex& localDNSLabel() {
  // At most 1 + 61 + 1 = 63 characters. The last one may not be a hyphen: "a" and "a-b" match,
  // "a-" does not.
  static const std::regex pattern("^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$");
  return pattern;
}

bool validFeatureToken(std::string_view name) { return matches(featureToken(), name); }

bool validLocalDNSLabel(std::string_view label) { return matches(localDNSLabel(), label); }

std::shared_ptr<const StartupValues> buildStartupValues() {
  auto values = std::make_shared<StartupValues>();
  values->localReverseZones = {"10.in-addr.arpa", "168.192.in-addr.arpa", "254.169.in-addr.arpa"};
  for (int n = 16; n <= 31; ++n) values->localReverseZones.push_back(std::to_string(n) + ".172.in-addr.arpa");
  values->localPrefixes = {fixedPrefix("10.0.0.0/8"), fixedPrefix("172.16.0.0/12"), fixedPrefix("192.168.0.0/16"),
                           fixedPrefix("169.254.0.0/16")};
  values->tunnelPrefix = fixedPrefix("10.203.0.0/24");
  values->pendingStarts = std::make_shared<PendingStarts>();
  values->copyBuffers = std::make_shared<CopyBufferPool>();
  return values;
}

const StartupValues& startupValues() {
  // Never freed: starts and relays still running at exit read it.
  static const auto* values = new std::shared_ptr<const StartupValues>(buildStartupValues());
  return **values;
}

}  // namespace korvel::core::startopts
