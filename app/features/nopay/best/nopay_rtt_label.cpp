#include "app/features/nopay/best/nopay_rtt_label.h"

#include <chrono>
#include <memory>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/nopay/best/nopay_bypass_probe.h"

namespace korvel::app {

LocationProbeHandle NopayRttLabel::probe() {
  auto probe = std::make_shared<NopayBypassProbe>(NopayBypassProbeArgs{.samples = 1, .timeout = std::chrono::seconds(4)});
  return {.probe = probe, .close = [probe] { probe->close(); }};
}

toolkit::ui::WidgetPtr NopayRttLabel::of(const NopayLocationSource&, const VpnCountry& country, const VpnCity* city) {
  // The source's countries are catalogue countries whose packages are the test drive's
  // options, so the cache's best latency of those packages is the source's latency.
  const std::vector<VpnPackage>& packages = city ? city->packages : country.packages;
  std::string identity = "nopay-rtt-" + country.id;
  if (city) identity += "-" + city->id;
  return LocationRttLabel::noteOf(packages, LocationRttLabel::ofPackages(packages), identity);
}

}  // namespace korvel::app
