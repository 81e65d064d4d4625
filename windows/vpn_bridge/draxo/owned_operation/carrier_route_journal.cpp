/*
 * Converts carrier routes to and from strings in one registry value, so they outlast the process.
 * Each change is a read, an edit in memory and a rewrite of the whole value, without a lock here,
 * so callers must not overlap. readRecord tells a missing record, which is left alone, from an
 * unreadable one, which counts as empty and goes with the next rewrite.
 */
#include "windows/vpn_bridge/draxo/owned_operation/carrier_route_journal.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/netstack/ip/ip_address.h"
#include "lib/text/number_text.h"
#include "lib/text/split.h"
#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/system_dns/dns_override_record.h"

namespace korvel::runner {

namespace {

namespace pw = platform::win;

constexpr auto kHive = pw::RegistryHive::localMachine;

// The character check on top of the parse lets only digits and dots through, whatever other
// spellings the parser accepts, because the text is later joined with "/32".
bool isDottedIpv4(std::string_view text) {
  const auto address = netstack::IpAddress::parse(text);
  return address && address->isV4() && std::all_of(text.begin(), text.end(), [](char c) {
           return c == '.' || (c >= '0' && c <= '9');
         });
}

std::string entryOf(const CarrierRoute& route) {
  std::string entry = route.address + " " + std::to_string(route.luid);
  if (!route.nextHop.empty()) entry += " " + route.nextHop;
  return entry;
}

std::optional<CarrierRoute> routeOf(std::string_view entry) {
  const auto parts = text::split(entry, ' ');
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  const auto luid = text::wholeNumber(parts[1]);
  // LUID 0 is the unset value of CarrierRoute, so an entry carrying it names no interface to
  // delete from.
  if (!isDottedIpv4(parts[0]) || !luid || *luid == 0) return std::nullopt;
  if (parts.size() == 3 && !isDottedIpv4(parts[2])) return std::nullopt;
  return CarrierRoute{std::string(parts[0]), *luid, parts.size() == 3 ? std::string(parts[2]) : std::string()};
}

void write(pw::RegistryPort& registry, const std::vector<CarrierRoute>& routes) {
  // An empty list removes the value, so a later read reports no record at all.
  if (routes.empty()) {
    registry.deleteValue(kHive, system_dns::kProductKey, kCarrierRoutesValue);
    return;
  }
  std::vector<std::string> entries;
  entries.reserve(routes.size());
  for (const auto& route : routes) entries.push_back(entryOf(route));
  registry.setValue(kHive, system_dns::kProductKey, kCarrierRoutesValue, pw::RegistryValue{std::move(entries)});
}

// The record's routes; nullopt when there is no record at all. A record that cannot be read
// (another type, larger than the bound) holds no usable route.
std::optional<std::vector<CarrierRoute>> readRecord(const pw::RegistryPort& registry) {
  const auto value = registry.queryValue(kHive, system_dns::kProductKey, kCarrierRoutesValue, kCarrierRoutesReadBytes);
  if (value.error == pw::code(pw::Win32Error::fileNotFound)) return std::nullopt;
  std::vector<CarrierRoute> routes;
  const auto* entries = value.error == 0 ? std::get_if<std::vector<std::string>>(&value.value) : nullptr;
  if (entries == nullptr) return routes;
  for (const auto& entry : *entries) {
    const auto route = routeOf(entry);
    // Bad entries and duplicates are skipped one by one, so a damaged string does not cost the
    // others.
    if (route && std::find(routes.begin(), routes.end(), *route) == routes.end()) routes.push_back(*route);
  }
  return routes;
}

}  // namespace

std::vector<CarrierRoute> ReadCarrierRouteJournal(const pw::RegistryPort& registry) {
  return readRecord(registry).value_or(std::vector<CarrierRoute>{});
}

void JournalCarrierRoute(pw::RegistryPort& registry, const CarrierRoute& route) {
  auto routes = ReadCarrierRouteJournal(registry);
  if (std::find(routes.begin(), routes.end(), route) != routes.end()) return;
  routes.push_back(route);
  write(registry, routes);
}

void ForgetJournalledCarrierRoutes(pw::RegistryPort& registry, const std::vector<CarrierRoute>& forget) {
  auto routes = readRecord(registry);
  // No record means nothing to forget, and the registry is not written.
  if (!routes) return;
  const auto kept = std::remove_if(routes->begin(), routes->end(), [&](const CarrierRoute& route) {
    return std::find(forget.begin(), forget.end(), route) != forget.end();
  });
  routes->erase(kept, routes->end());
  write(registry, *routes);
}

std::vector<CarrierRoute> RemoveJournalledCarrierRoutes(pw::IpHelperPort& ip, pw::RegistryPort& registry) {
  const auto journalled = readRecord(registry);
  std::vector<CarrierRoute> removed;
  if (!journalled) return removed;
  std::vector<CarrierRoute> remaining;
  // If the second of three deletions fails, the first and third are returned and the second stays
  // for a later attempt. The record is rewritten only after the loop, so a run killed midway still
  // finds every route listed.
  for (const auto& route : *journalled) {
    const bool deleted = routes::DeleteInterfaceRoute(ip, route.luid, route.address + "/32", route.nextHop) == 0;
    (deleted ? removed : remaining).push_back(route);
  }
  // Rewritten also when nothing could be deleted, so an unreadable record does not stay.
  write(registry, remaining);
  return removed;
}

}  // namespace korvel::runner
