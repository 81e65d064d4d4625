#pragma once

// RireSubLink: the subscription link through which the outside proxy client app Rire uses one
// paid service, read from the "data" object of the link answer. Texts are trimmed (empty
// when absent); integers are numbers truncated toward zero or integer texts; flags are true
// only for the literal true.
//
//   RireSubLink link = RireSubLink::fromJson(data);
//   link.rireDeeplink;   // "rire://add/" + rireUrl when the answer has none and rireUrl is set
//   link.hwidUsed;       // the answer's count, else the number of devices listed
//
// fromJson never fails on missing members; a route summary whose city or country lists are
// not lists throws RireLinkFormatException (the answer is unreadable).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/client_link/rire_hwid_device.h"
#include "app/services/client_link/rire_routes_summary.h"
#include "lib/json/json.h"

namespace korvel::app {

struct RireSubLink {
  static constexpr const char* kDeeplinkPrefix = "rire://add/";

  std::string serviceId;
  std::string token;
  std::int64_t tokenVersion = 1;
  // The plain subscription address.
  std::string subUrl;
  // The address Rire imports, and Rire's deep link for it.
  std::string rireUrl;
  std::string rireDeeplink;
  // The link already carries the multi-route ("x2") set.
  bool multiRouteX2 = false;
  bool canUpgradeX2 = false;
  std::int64_t hwidLimit = 0;
  std::int64_t hwidUsed = 0;
  std::vector<RireHwidDevice> devices;
  std::optional<RireRoutesSummary> routesSummary;
  std::optional<std::string> upgradeCheckoutUrl;

  // A value that is not an object reads as an empty link.
  static RireSubLink fromJson(const json::Json& data);
  // The same link with these devices and this device count.
  RireSubLink copyWith(std::vector<RireHwidDevice> newDevices, std::int64_t newHwidUsed) const;

  friend bool operator==(const RireSubLink&, const RireSubLink&) = default;
};

}  // namespace korvel::app
