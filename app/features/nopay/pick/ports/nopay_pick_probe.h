#pragma once

// NopayPickProbe: the SSH banner probes of a pick's measurement: every target at once, each
// result handed on as it arrives, all of them in target order at the end.
// NopaySshBannerPickProbe is the production form over the SSH banner probe runner.

#include <vector>

#include "app/services/draxo/entry/ssh_banner_probe_runner.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayPickProbe {
 public:
  virtual ~NopayPickProbe() = default;
  virtual toolkit::async::Future<std::vector<ProbeResult>> probeAll(std::vector<ProbeTarget> targets,
                                                                   NopayProbeSpec spec,
                                                                   SshBannerProbeRunner::OnResult onResult) = 0;
};

class NopaySshBannerPickProbe final : public NopayPickProbe {
 public:
  explicit NopaySshBannerPickProbe(SshBannerProbeRunner runner) : _runner(std::move(runner)) {}
  toolkit::async::Future<std::vector<ProbeResult>> probeAll(std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                                           SshBannerProbeRunner::OnResult onResult) override {
    return _runner.probeAll(std::move(targets), spec, std::move(onResult));
  }

 private:
  SshBannerProbeRunner _runner;
};

}  // namespace korvel::app
