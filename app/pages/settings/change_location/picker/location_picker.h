#pragma once

// LocationPicker: the list in which the user chooses where a service should be, a country and
// within it a city. It shows the countries it is given (those with a default city), marks the
// host's current choice, lets the user search by country or city name, and reports every pick
// to the host through onPick; the host passes the new choice back in. It never changes
// anything itself.
//
//   LocationPicker::create({.countries = countries,                 // one shared list object
//                           .selectedCountryId = "de", .selectedCityId = "frankfurt",
//                           .onPick = [](const VpnCountry& c, const VpnCity& city) { ... },
//                           .onFindBest = openBestLocation,          // none: no best-location card
//                           .bestResult = kept,
//                           .latencyLabel = &LocationRttLabel::forLocation,
//                           .probeFactory = &PickerRttRefresher::stockProbe});
//
// With a probe factory the picker keeps the latencies fresh while it is open and the app is in
// the foreground (one refresh at a time; requests during a refresh cause exactly one more). A
// new country list object, not a list with other contents, asks for a refresh.
//
// Keys: "find-best-location", "location-search", "location-search-clear",
// "country-<id>", "location-result-<country>-<city>", "selected-country", "selected-city",
// "location-change", "city-choice", "city-<country>-<city>", "location-ru-ok-note",
// "location-ru-warning-note".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// The catalogue countries a picker offers; its identity (the object) tells a new list from
// the same one passed again.
using LocationPickerCountries = std::shared_ptr<const std::vector<VpnCountry>>;

// A row's latency label: given the country and, for a city row, the city (nullptr for a
// country row); nullptr for no label.
using LocationLatencyLabel = std::function<toolkit::ui::WidgetPtr(const VpnCountry&, const VpnCity*)>;

struct LocationPickerProps {
  toolkit::ui::KeyRef key;
  LocationPickerCountries countries;
  std::optional<std::string> selectedCountryId;
  std::optional<std::string> selectedCityId;
  // Called for every pick, with the country and the city picked.
  std::function<void(const VpnCountry&, const VpnCity&)> onPick;
  // Opens the best-location test; without it no best-location card is shown.
  std::function<void()> onFindBest;
  // The best location kept from an earlier test.
  std::optional<LocationLatency> bestResult;
  LocationLatencyLabel latencyLabel;
  // The probe the latency refresh uses; without it nothing is refreshed.
  LocationProbeFactory probeFactory;
  // After each finished refresh of the current country list.
  std::function<void()> onLatencyRefreshed;
};

class LocationPicker final
    : public toolkit::ui::PropsWidget<LocationPicker, toolkit::ui::StatefulWidget, LocationPickerProps> {
 public:
  // The widest the picker grows.
  static constexpr double kMaxWidth = 640;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The countries listed, in their order: those with a default city, the pinned one first,
  // then the recommended ones, then the rest, each group by display name in `language`.
  static std::vector<VpnCountry> listedCountries(const std::vector<VpnCountry>& countries,
                                                 const std::optional<std::string>& pinnedCountryId,
                                                 const std::string& language);
};

}  // namespace korvel::app
