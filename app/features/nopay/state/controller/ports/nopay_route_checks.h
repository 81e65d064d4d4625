#pragma once

// NopayRouteChecks: what the controller does with the route checks: configure them for the
// running route, run and stop their background passes, hold them after a resume, and run
// the one network check after a test drive's end. AppNopayRouteChecks drives the app's
// checks and its post-end network check.

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/checks/nopay_post_end_net.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayRouteChecks {
 public:
  virtual ~NopayRouteChecks() = default;
  virtual void configure(std::optional<std::string> countryCode, bool localDirect, bool measureSpeed) = 0;
  virtual void setDirectCheckUrl(std::optional<std::string> url) = 0;
  virtual void startBackground() = 0;
  virtual void finish() = 0;
  virtual void holdAfterResume() = 0;
  virtual void dispose() = 0;
  // Whether the device's own network answers once the tunnel is gone.
  virtual toolkit::async::Future<bool> runPostEndNet() = 0;
};

class AppNopayRouteChecks final : public NopayRouteChecks {
 public:
  AppNopayRouteChecks(std::shared_ptr<NopayChecks> checks, std::shared_ptr<NopayPostEndNet> postEnd)
      : _checks(std::move(checks)), _postEnd(std::move(postEnd)) {}
  void configure(std::optional<std::string> countryCode, bool localDirect, bool measureSpeed) override {
    _checks->configure(std::move(countryCode), localDirect, measureSpeed);
  }
  void setDirectCheckUrl(std::optional<std::string> url) override { _checks->setDirectCheckUrl(std::move(url)); }
  void startBackground() override { _checks->startBackground(); }
  void finish() override { _checks->finish(); }
  void holdAfterResume() override { _checks->holdAfterResume(); }
  void dispose() override { _checks->dispose(); }
  toolkit::async::Future<bool> runPostEndNet() override { return _postEnd->run(); }

 private:
  std::shared_ptr<NopayChecks> _checks;
  std::shared_ptr<NopayPostEndNet> _postEnd;
};

}  // namespace korvel::app
