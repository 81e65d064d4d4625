#pragma once

// NopayRttLabel: the latency shown beside a test-drive location on the change-location page,
// and the probe that page measures test-drive locations with (one bypass sample, 4 s).
//
//   LocationProbeHandle handle = NopayRttLabel::probe();   // picker's probe factory
//   WidgetPtr label = NopayRttLabel::of(source, country, &city);   // nullptr: nothing shown

#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class NopayRttLabel {
 public:
  // A new bypass probe with one sample and 4 s, with the operation that closes it.
  static LocationProbeHandle probe();

  // The label of the city's packages when a city is given, else the country's, with the best
  // cached latency of their locations; keyed "nopay-rtt-<country>[-<city>]".
  static toolkit::ui::WidgetPtr of(const NopayLocationSource& source, const VpnCountry& country, const VpnCity* city);
};

}  // namespace korvel::app
