#pragma once

// ServicePlace: the place of a service resolved from loose facts (a location name, a country,
// a flag code, a location slug) for records that carry no localized names, such as stopped
// services and the service history. ServicePlaceCatalog is the process-wide table of
// localized city names it consults, filled once from the backend's full location list.
//
//   ServicePlaceCatalog::instance().warm();      // once signed in; awaiting it is optional
//   ServicePlace p = ServicePlace::resolve("de", "frankfurt-2", {.flag = "DE"});
//   p.title();                                   // "Deutschland · frankfurt" until the
//                                                // catalogue knows the city's German name

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/data_or_failure.h"
#include "app/models/vpn_package_model.h"
#include "app/localization/catalog_names.h"
#include "app/utils/revision_counter.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ServicePlaceFacts {
  std::string country;
  std::string flag;
  // The location slug.
  std::string location;
};

struct ServicePlace {
  // The localized country name, else a city or location name, else the upper-case country
  // code, else "VPN".
  std::string name;
  // The city or location when the main line is a country and they differ.
  std::optional<std::string> detail;
  // Two-letter lower-case country code.
  std::optional<std::string> code;

  // The name, then " · " and the detail when there is one.
  std::string title() const;

  static ServicePlace resolve(std::string_view language, std::string_view locationName, const ServicePlaceFacts& facts = {});

  friend bool operator==(const ServicePlace&, const ServicePlace&) = default;
};

class ServicePlaceCatalog {
 public:
  using Loader = std::function<toolkit::async::Future<DataOrFailure<std::vector<VpnCountry>>>()>;

  static ServicePlaceCatalog& instance();

  // Starts the catalogue's load unless one is running or has succeeded (callers share it),
  // and answers its completion, which never fails. Signed out, it does nothing. A failed
  // load is forgotten, so the next call tries again.
  toolkit::async::Future<void> warm();
  // The localized city name of a location, by its slug, else by its English name, cleaned
  // of a variant number; none while the catalogue does not know it.
  std::optional<std::string> cityName(std::string_view locationName, std::string_view language,
                                      std::string_view slug) const;
  // The two-letter lower-case country code of the country that lists the location (by slug,
  // else by English name, as cityName); none while the catalogue does not know it.
  std::optional<std::string> countryCode(std::string_view locationName, std::string_view slug) const;
  // Raised after every successful load.
  RevisionCounter& revision() { return _revision; }

  // Stores the locations of a list: by slug, and by each English name.
  void adopt(const std::vector<VpnCountry>& countries);

  // Empty again, with no load pending, for the next test.
  void resetForTesting();

 private:
  ServicePlaceCatalog();
  friend toolkit::async::Task<void> runCatalogueLoad(ServicePlaceCatalog* catalogue, std::uint64_t load);

  using Names = std::shared_ptr<const std::vector<LanguageName>>;
  std::map<std::string, Names> _bySlug;
  std::map<std::string, Names> _byEnglish;
  // The listing country's code, under the keys of the two maps above.
  std::map<std::string, std::string> _countryBySlug;
  std::map<std::string, std::string> _countryByEnglish;
  RevisionCounter _revision;
  Loader _loader;
  std::optional<toolkit::async::Future<void>> _pending;
  std::uint64_t _loads = 0;
  bool _loaded = false;
};

}  // namespace korvel::app
