#pragma once

// LocationProbe: how the latency to a server location is measured. The best-location test
// and the picker's refresher measure through it; HttpsLocationProbe is the ordinary one.
//
//   std::shared_ptr<LocationProbe> probe = std::make_shared<HttpsLocationProbe>();
//   Task<std::optional<time::Duration>> t = probe->measure(package);
//   std::optional<time::Duration> rtt = co_await t;    // none: the location did not answer
//   probe->close();                                    // not used afterwards
//
// One probe may measure several packages at once (on the app's event loop); measure never
// fails.

#include <optional>

#include "app/models/vpn_package_model.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class LocationProbe {
 public:
  virtual ~LocationProbe() = default;

  // The measured latency to the package's location, or none when it could not be measured.
  virtual toolkit::async::Task<std::optional<time::Duration>> measure(VpnPackage package) = 0;
  // Releases the probe's connections and aborts measurements in flight (they answer none).
  virtual void close() = 0;
};

}  // namespace korvel::app
