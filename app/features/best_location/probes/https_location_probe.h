#pragma once

// HttpsLocationProbe: latency as the time of a small HTTPS GET to the package's "probe_url".
// One measurement makes an untimed warm-up request (name lookup and TLS set-up happen
// there), then `samples` timed requests over the warm connection, and answers the median of
// the samples that succeeded (index count / 2 of the sorted durations). A request that fails
// on the normal routes is tried once more over an IPv4-only client. Every stage of a request
// (open, response head, body) is bounded by `timeout`; any complete answer counts, whatever
// its status.
//
//   HttpsLocationProbe probe({.samples = 1, .timeout = std::chrono::seconds(5)});
//   if (!HttpsLocationProbe::targetFor(package)) ...   // this location cannot be measured
//   Task<std::optional<time::Duration>> t = probe.measure(package);
//   std::optional<time::Duration> rtt = co_await t;
//   probe.close();                                      // aborts requests in flight

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/models/vpn_package_model.h"
#include "app/services/locations/location_probe.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct HttpsLocationProbeArgs {
  // Timed requests after the warm-up.
  int samples = 3;
  // Bound of each stage of one request, and the connection time-out of both clients.
  time::Duration timeout = std::chrono::seconds(3);
};

class HttpsLocationProbe : public LocationProbe {
 public:
  explicit HttpsLocationProbe(HttpsLocationProbeArgs args = {});
  ~HttpsLocationProbe() override;
  HttpsLocationProbe(const HttpsLocationProbe&) = delete;
  HttpsLocationProbe& operator=(const HttpsLocationProbe&) = delete;

  // The address to probe for the package: its "probe_url" when that is an "https" URI with
  // a host; none when the package cannot be measured.
  static std::optional<std::string> targetFor(const VpnPackage& package);

  int samples() const;
  time::Duration timeout() const;

  toolkit::async::Task<std::optional<time::Duration>> measure(VpnPackage package) override;
  // Closes both clients at once; requests in flight fail and their samples are dropped.
  void close() override;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace korvel::app
