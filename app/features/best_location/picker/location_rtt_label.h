#pragma once

// LocationRttLabel: the latency at the end of a picker row, the best cached latency of the
// row's locations as "best_location_ms", coloured by how good it is (up to 60 ms green, 61 to
// 150 ms amber, above that muted blue). A value that is being measured again, or is older than
// ten minutes, gets a second line ("location_rtt_measuring", or its age) and is drawn dimmed.
// Where there is no usable value the row gets a one-line status note, or nothing.
//
//   LocationPicker::create({..., .latencyLabel = &LocationRttLabel::forLocation});
//   LocationRttLabel::create({.rtt = rtt, .refreshing = true});
//
// Rows read the refresher's and the cache's state when they are built; the picker rebuilds
// them when PickerRttRefresher::changes is raised.

#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/locations/location_rtt_cache.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct LocationRttLabelProps {
  toolkit::ui::KeyRef key;
  LocationRtt rtt;
  bool refreshing = false;
};

class LocationRttLabel final
    : public toolkit::ui::PropsWidget<LocationRttLabel, toolkit::ui::StatelessWidget, LocationRttLabelProps> {
 public:
  // The colours of the value: good, middling, slow (also the second line and no answer).
  static constexpr std::uint32_t kGreen = 0xFF4CD08A;
  static constexpr std::uint32_t kAmber = 0xFFE6B84D;
  static constexpr std::uint32_t kMutedBlue = 0xFF789BDD;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The view of a picker row: the city's packages when a city is given, else the country's;
  // nullptr when the row shows nothing.
  static toolkit::ui::WidgetPtr forLocation(const VpnCountry& country, const VpnCity* city = nullptr);

  // The label, a status note or nothing (nullptr) for `packages` whose best latency is `rtt`;
  // `identity` ("location-rtt-<country>[-<city>]") keys the label, and keys the note with its
  // first "-rtt-" turned into "-rtt-status-".
  static toolkit::ui::WidgetPtr noteOf(const std::vector<VpnPackage>& packages, const std::optional<LocationRtt>& rtt,
                                       const std::string& identity);

  // The best cached latency of the packages' locations, or none.
  static std::optional<LocationRtt> ofPackages(const std::vector<VpnPackage>& packages);

  // The age line of a latency: none up to ten minutes; "location_rtt_age_min" with its
  // minutes, or "location_rtt_age_h" with its hours past 59 minutes.
  static std::optional<std::string> ageText(const LocationRtt& rtt, const toolkit::l10n::Localizations& texts);

  // The colour of a value of `ms` milliseconds.
  static toolkit::ui::Color colourOf(int ms);
};

}  // namespace korvel::app
