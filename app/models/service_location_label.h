#pragma once

// The place of a service as the user reads it: the localized country and city names the
// service record carries, in the UI language, rather than the location slug the backend uses
// internally.
//
//   std::vector<ServiceLocationLabel> labels = serviceLocationLabels(services, "de");
//   labels[0].title;     // "Deutschland"
//   labels[0].detail();  // "Frankfurt · SHARED"
//   labels[0].flagCode;  // "de": the flag drawn beside it
//
//   cleanLocationName(" frankfurt-2 ") == "frankfurt"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"

namespace korvel::app {

// The name trimmed, without a numbered variant at its end (blanks, underscores or hyphens
// followed by digits), trimmed again: "Berlin 2" -> "Berlin", "de_1" -> "de", "B2" stays.
std::string cleanLocationName(std::string_view name);

struct ServiceLocationLabel {
  // The localized country name, the cleaned location, or an outside server's IPv4 address.
  std::string title;
  // The localized city name, only when it differs from the title.
  std::optional<std::string> city;
  // The two-letter lower-case country code of the flag.
  std::optional<std::string> flagCode;
  // The service's label as a badge ("SHARED" for a shared seat labelled "SHARED VPN").
  std::optional<std::string> badge;

  // City and badge, those present, joined by " · "; none when both are absent.
  std::optional<std::string> detail() const;

  friend bool operator==(const ServiceLocationLabel&, const ServiceLocationLabel&) = default;
};

// The small mark that sets an outside, shared or free service apart in lists and headings;
// the badge view draws it in the look of its kind.
enum class ServiceTierMarkKind { personal, shared, free };
struct ServiceTierMark {
  ServiceTierMarkKind kind = ServiceTierMarkKind::personal;
  // "EXTERNAL", "SHARED" or "FREE".
  std::string text;
  // An outside server: the personal kind with a server icon of its own.
  bool external = false;

  friend bool operator==(const ServiceTierMark&, const ServiceTierMark&) = default;
};
// None for a service of the account's own, personal tier.
std::optional<ServiceTierMark> serviceTierMark(const ActiveService& service);

// One label per service, in the order of the list, for the language code (the UI's).
std::vector<ServiceLocationLabel> serviceLocationLabels(const ActiveServiceList& services, std::string_view language);
// The label of one service.
ServiceLocationLabel serviceLocationLabel(const ActiveService& service, std::string_view language);

}  // namespace korvel::app
