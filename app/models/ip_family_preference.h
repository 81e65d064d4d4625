#pragma once

// IpFamilyPreference: which address families a service's server hands to the tunnel, what it
// can offer and whether a change is still being applied, as the backend reports it.
// Immutable; equal when all six fields are (an unknown ipv6Active equals only an unknown one).
//
//   IpFamilyPreference p = IpFamilyPreference::fromJson(data);   // throws IpFamilyFormatException
//   IpFamilyPreference wanted = p.copyWith({.ipv6Enabled = true});
//   json::Json shown = p.toJson();

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// A preference reply that cannot be read: not an object, or a field that is present and
// neither a truth value nor null.
class IpFamilyFormatException : public toolkit::async::AppException {
 public:
  explicit IpFamilyFormatException(std::string message)
      : AppException("IpFamilyFormatException", std::move(message)) {}
};

class IpFamilyPreference final {
 public:
  bool ipv4Enabled = true;
  bool ipv6Enabled = false;
  // The server can offer IPv6.
  bool ipv6Available = false;
  // IPv4 may be switched off.
  bool ipv4DisableAvailable = false;
  // IPv6 is live on the server now; none while the server does not say.
  std::optional<bool> ipv6Active;
  bool ipFamilyApplying = false;

  // "ipv4_enabled", "ipv6_enabled", "ipv6_available", "ipv4_disable_available",
  // "ipv6_active", "ip_family_applying"; an absent or null key keeps the default above.
  static IpFamilyPreference fromJson(const json::Json& object);
  // The first four keys always, "ipv6_active" when known, "ip_family_applying" only as true.
  json::Json toJson() const;

  struct Changes {
    std::optional<bool> ipv4Enabled;
    std::optional<bool> ipv6Enabled;
  };
  IpFamilyPreference copyWith(const Changes& changes) const;

  friend bool operator==(const IpFamilyPreference&, const IpFamilyPreference&) = default;
  std::size_t hash() const;
};

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::IpFamilyPreference> {
  std::size_t operator()(const korvel::app::IpFamilyPreference& p) const noexcept { return p.hash(); }
};
