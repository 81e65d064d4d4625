// The device report a check starts with: the client version, the network type (within 3 s),
// the analytics device id, the protocol and the trigger's per-protocol outcomes for the
// service. The measurement is stamped on it later (AutofixDeviceReport::withNetwork).

#include <string>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/client_identity.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

async::Task<AutofixDeviceReport> collect(std::string serviceId, std::string protocol) {
  std::string networkType = std::string(kNetworkUnknown);
  try {
    const async::Future<std::string> detecting =
        async::timeout(VpnDiagnostics::detectNetworkType(), AutofixController::kNetworkTypeLimit);
    networkType = co_await detecting;
  } catch (...) {
    networkType = std::string(kNetworkUnknown);
  }
  if (networkType.empty()) networkType = std::string(kNetworkUnknown);
  if (protocol.empty()) {
    protocol = AutofixTrigger::instance().lastProtocolFor(serviceId).value_or(AutofixDeviceReport::kDefaultProtocol);
  }
  std::string deviceId;
  try {
    const async::Future<std::string> reading = TrialOfferAnalytics::deviceId();
    deviceId = co_await reading;
  } catch (...) {
    deviceId.clear();
  }
  AutofixDeviceReport report;
  if (!ClientIdentity::version().empty()) report.appVersion = ClientIdentity::version();
  report.networkType = networkType;
  report.deviceId = deviceId;
  report.currentProtocol = protocol;
  report.protocols = AutofixTrigger::of(serviceId).protocols();
  co_return report;
}

}  // namespace

async::Future<AutofixDeviceReport> AutofixController::collectDevice(std::string serviceId, std::string protocol) {
  return collect(std::move(serviceId), std::move(protocol)).future();
}

}  // namespace korvel::app
