/*
 * Reads single plain options out of the start-options text. The option readers go through member,
 * which parses the whole text again with readStartOptions, so they share no state and can be
 * called in any order. Each then checks the type of its own value and falls back to its default,
 * except localDNSOption, which hands the value on unchecked.
 */
#include "native/draxo/startopts/start_options.h"

#include "lib/json/reader.h"

#include <algorithm>

namespace korvel::core::startopts {
namespace {

// Start options are flat: the deepest member is a resolver text inside a local DNS rule.
constexpr std::size_t kStartOptionsDepth = 16;

// The member of that name, or nothing when the text does not read or the member is absent
// or null.
std::optional<json::Json> member(std::string_view text, std::string_view key) {
  auto document = readStartOptions(text);
  if (!document) return std::nullopt;
  auto it = document->find(key);
  if (it == document->end() || it->is_null()) return std::nullopt;
  // Copied out, because the parsed document ends with this call.
  return *it;
}

std::optional<std::string> textMember(std::string_view text, std::string_view key) {
  auto value = member(text, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

std::optional<json::Json> readStartOptions(std::string_view text) {
  // The size is checked before the parser runs, so an oversize text costs no parsing.
  if (text.empty() || text.size() > kMaxStartOptionsBytes) return std::nullopt;
  auto document = json::parseStrict(text, {.maxDepth = kStartOptionsDepth});
  if (!document || !document->is_object()) return std::nullopt;
  return std::move(document).value();
}

std::string_view startMode(std::string_view text, bool forceDraxo1) {
  if (forceDraxo1) return kModeD1;
  const auto mode = textMember(text, "diagnostic_mode");
  // An absent mode is unequal to both texts. The result is one of the constants and no view into
  // the text, so it outlives the parsed document.
  if (mode == kModeD1) return kModeD1;
  if (mode == kModeD2) return kModeD2;
  return kModeAuto;
}

bool bulkLearning(const FeatureSet& features, std::string_view text) {
  if (!features.has(kFeatureV2) || !features.has(kFeatureD2Hybrid) || !features.has(kFeatureD2BulkLearn)) {
    return false;
  }
  // An absent member is unequal to "fixed" as well, so with all three features learning stays on
  // for an empty or unreadable text.
  return textMember(text, "diagnostic_bulk") != "fixed";
}

bool batterySaverRequested(std::string_view text) {
  const auto value = member(text, "battery_saver");
  return value && value->is_boolean() && value->get<bool>();
}

std::optional<std::vector<std::string>> carrierPortsOption(std::string_view text) {
  const auto value = member(text, "carrier_ports");
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> ports;
  for (const json::Json& item : *value) {
    // One entry of another type drops the whole list: ["443",22] gives nothing, not ["443"].
    if (!item.is_string()) return std::nullopt;
    ports.push_back(item.get<std::string>());
  }
  return ports;
}

std::optional<json::Json> localDNSOption(std::string_view text) { return member(text, "local_dns"); }

std::vector<netstack::IpPrefix> protectedAddressesOption(std::string_view text) {
  std::vector<netstack::IpPrefix> prefixes;
  const auto value = member(text, "protected_addresses");
  if (!value || !value->is_array()) return prefixes;
  for (const json::Json& item : *value) {
    if (!item.is_string()) continue;
    const std::optional<netstack::IpAddress> address = netstack::IpAddress::parse(item.get<std::string>());
    if (!address || !address->isV4()) continue;
    const netstack::IpPrefix host{*address, 32};
    // The search over the prefixes so far keeps the first occurrence and its place in the order.
    if (std::find(prefixes.begin(), prefixes.end(), host) == prefixes.end()) prefixes.push_back(host);
  }
  return prefixes;
}

}  // namespace korvel::core::startopts
