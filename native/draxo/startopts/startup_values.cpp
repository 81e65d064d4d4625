#include "native/draxo/startopts/startup_values.h"

#include <mutex>

namespace korvel::core::startopts {
namespace {

// The values of the table cannot fail to parse: a failure is a fault of this file.
netstack::IpPrefix fixedPrefix(std::string_view text) { return netstack::IpPrefix::parse(text).value(); }

std::mutex& installLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const StartupValues>& installed() {
  static std::shared_ptr<const StartupValues> values;
  return values;
}

bool matches(const std::regex& pattern, std::string_view text) {
  return std::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace

const std::regex& featureToken() {
  static const std::regex pattern("^[a-z][a-z0-9_]{0,31}$");
  return pattern;
}

const std::regex& localDNSLabel() {
  static const std::regex pattern("^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$");
  return pattern;
}

bool validFeatureToken(std::string_view name) { return matches(featureToken(), name); }

bool validLocalDNSLabel(std::string_view label) { return matches(localDNSLabel(), label); }

bool StartupValues::isLocalAddress(const netstack::IpAddress& address) const {
  if (tunnelPrefix.contains(address)) return true;
  for (const netstack::IpPrefix& prefix : localPrefixes) {
    if (prefix.contains(address)) return true;
  }
  return false;
}

bool StartupValues::isSplitProtectedAddress(const netstack::IpAddress& address) const {
  for (const netstack::IpPrefix& prefix : splitProtectedNetworks) {
    if (prefix.contains(address)) return true;
  }
  return false;
}

runtime::Result<std::shared_ptr<const StartupValues>> buildStartupValues(const StartupConfig& config) {
  auto values = std::make_shared<StartupValues>();
  values->localReverseZones = {"10.in-addr.arpa", "168.192.in-addr.arpa", "254.169.in-addr.arpa"};
  for (int n = 16; n <= 31; ++n) values->localReverseZones.push_back(std::to_string(n) + ".172.in-addr.arpa");
  values->localPrefixes = {fixedPrefix("10.0.0.0/8"), fixedPrefix("172.16.0.0/12"), fixedPrefix("192.168.0.0/16"),
                           fixedPrefix("169.254.0.0/16")};
  values->tunnelPrefix = fixedPrefix("10.203.0.0/24");
  for (const std::string& text : config.splitProtectedNetworks) {
    auto prefix = netstack::IpPrefix::parse(text);
    if (!prefix) return prefix.error();
    if (!prefix->address.isV4() || prefix->length != 32) {
      return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                  "protected network \"" + text + "\" is not an IPv4 host prefix");
    }
    values->splitProtectedNetworks.push_back(*prefix);
  }
  values->pendingStarts = std::make_shared<PendingStarts>();
  values->copyBuffers = std::make_shared<CopyBufferPool>();
  return std::shared_ptr<const StartupValues>(std::move(values));
}

runtime::Error installStartupValues(const StartupConfig& config) {
  auto values = buildStartupValues(config);
  if (!values) return values.error();
  std::lock_guard lock(installLock());
  if (installed()) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "startup values already installed");
  installed() = std::move(values).value();
  return {};
}

const StartupValues& startupValues() {
  std::lock_guard lock(installLock());
  if (!installed()) installed() = buildStartupValues({}).value();
  return *installed();
}

}  // namespace korvel::core::startopts
