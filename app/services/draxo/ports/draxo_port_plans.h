#pragma once

// DraxoPortPlans: which ports a service's Draxo carriers may use and which one the client
// asks the backend for. Per service (keyed by the trimmed id) three process-wide tables: a
// port-22-only flag, the enabled fallback ports (never 22, each 1..65535; by default
// kDefaultFallbackPorts) and an override text (a port number or "auto", never "22") sent as
// "X-Korvel-Draxo-Port". Free-tier ids ("free:...") fall back to the "free" entries, and
// flags and pools to the "" entry.
//
//   co_await DraxoPortPlans::loadDraxoPortDistribution(serviceId);       // from preferences
//   std::optional<std::vector<std::string>> ports =
//       DraxoPortPlans::getDraxoCustomCarrierPortsForEngine(serviceId);   // for the core
//   std::string step = DraxoPortPlans::rotateDraxoPortOverride(serviceId); // unhealthy tunnel
//
// The saved distribution lives in the preferences under "draxo_port_only22_<id>" (truth
// value) and "draxo_port_pool_<id>" (list of decimal texts); overrides live in memory only.
// Nothing here fails towards its caller: storage failures leave the tables as they were.
// Runs on the app's event loop.

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoPortPlans {
 public:
  static const std::vector<int>& kDefaultFallbackPorts();  // 2083, 2087, 2096, 8443, 8880, 24443, 44443

  static constexpr const char* kOnly22Key = "draxo_port_only22";
  static constexpr const char* kPoolKey = "draxo_port_pool";

  static bool isDraxoOnlyPort22(const std::string& serviceId);
  // Empty when port-22-only; else the service's own pool, the "free" pool for a free-tier
  // id, the "" pool, else the defaults (an empty pool counts as absent).
  static std::vector<int> getDraxoActiveFallbackPorts(const std::string& serviceId);
  // None for an empty id or a port-22-only service.
  static std::optional<std::string> getDraxoPortOverride(const std::string& serviceId);
  // A trimmed text other than "" and "22" is stored; none, "" or "22" removes it.
  static void setDraxoPortOverride(const std::string& serviceId, const std::optional<std::string>& port);
  // One step along fallback ports, "auto", "22", wrapping; returns the step now in force.
  static std::string rotateDraxoPortOverride(const std::string& serviceId);
  // Port-22-only, or fallback ports other than the defaults in number, values or order.
  static bool isDraxoCustomPortDistribution(const std::string& serviceId);
  // The carrier ports a start hands to the core; none: the core's defaults.
  static std::optional<std::vector<std::string>> getDraxoCustomCarrierPortsForEngine(const std::string& serviceId);

  // The service's saved distribution into the tables; never fails.
  static toolkit::async::Future<void> loadDraxoPortDistribution(std::string serviceId);
  // Sets and saves a distribution; no port left (after dropping 22 and ports outside
  // 1..65535) makes the service port-22-only. Never fails.
  static toolkit::async::Future<void> setDraxoPortDistribution(std::string serviceId, std::vector<int> ports,
                                                              bool only22);

  // The preference key of a service: the prefix, "_" and the trimmed id (the bare prefix
  // for an empty id).
  static std::string preferenceKey(const char* prefix, const std::string& serviceId);

  // Forgets every table (tests, a new world).
  static void reset();
};

}  // namespace korvel::app
