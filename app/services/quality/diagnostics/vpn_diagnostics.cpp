/*
 * Turns the end of a tunnel start into at most one analytics event and one posted report.
 * reportAttempt starts observeAttempt, which runs the coroutine observeTask under the attempt's
 * id; the coroutine checks the login, looks up the network label, lets buildReport and classify
 * decide whether there is anything to report, records the event and then posts. Account and caller
 * tests are asked again after the waits, because either may have changed meanwhile. The login
 * check, the network lookup and the posting go through one static VpnDiagnosticsSources, which
 * setSources swaps. Exceptions end as debug lines.
 */
#include "app/services/quality/diagnostics/vpn_diagnostics.h"

#include <exception>
#include <limits>
#include <utility>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/analytics/vpn_diagnostics_delivery.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "lib/crypto/uuid.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

constexpr const char* kTag = "VpnDiagnostics";
// The analytics event is handed to the recorder within this bound; a slower recorder is not
// waited for.
constexpr time::Duration kRecordBound = std::chrono::seconds(3);

// Built on first use and returned by reference, so setSources and resetSources assign to the same
// object that the wrappers below read.
VpnDiagnosticsSources& sources() {
  static VpnDiagnosticsSources s;
  return s;
}

async::Future<void> defaultPost(json::Json body, std::optional<AccountRequestScope> scope, CurrencyTest relevant) {
  return postVpnDiagnostics(std::move(body), {.accountScope = std::move(scope), .isCurrent = std::move(relevant)});
}

bool authenticated() {
  const auto& test = sources().isAuthenticated;
  return test ? test() : MyAPI::auth();
}

async::Future<std::string> networkTypeNow() {
  const auto& source = sources().networkType;
  return source ? source() : VpnDiagnostics::detectNetworkType();
}

async::Future<void> post(json::Json body, std::optional<AccountRequestScope> scope, CurrencyTest relevant) {
  const auto& source = sources().post;
  return source ? source(std::move(body), std::move(scope), std::move(relevant))
                : defaultPost(std::move(body), std::move(scope), std::move(relevant));
}

// Inside an executor its own clock is read, otherwise the steady clock. Only the difference of two
// readings has a meaning here, so both must be taken in the same setting, as observeTask does.
time::MonoTime monotonicNow() {
  async::Executor* executor = async::Executor::current();
  return executor ? executor->now() : time::MonoTime(std::chrono::steady_clock::now().time_since_epoch());
}

// substr clips to a shorter text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The service id as the backend keys it: a number when it is decimal digits that fit.
json::Json serviceIdValue(const std::string& serviceId) {
  // The length and range tests keep the conversion to a signed 64-bit number exact. "42" becomes
  // the number 42, while "9223372036854775808", 19 digits but one above the maximum, stays a
  // string, as does a non-numeric id.
  const std::optional<std::uint64_t> number = text::wholeNumber(serviceId);
  if (number && serviceId.size() <= 19 && *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(*number);
  }
  return serviceId;
}

// classifyNetworkType gives tunnel and ignored the same treatment; tunnel exists so that a
// matching name stops before the later tests.
enum class NameKind { ignored, tunnel, cellular, wifi, ethernet };

// The first match wins, so the order of the tests is part of the result. "Ethernet 2" is lowered
// and matches by containing "ethernet", "eth0" by its prefix, and a name holding both "wi-fi" and
// "ethernet" counts as wifi.
NameKind kindOf(const std::string& rawName) {
  const std::string name = text::asciiLower(rawName);
  for (std::string_view prefix : {"utun", "tun", "tap", "ipsec", "wg"}) {
    if (startsWith(name, prefix)) return NameKind::tunnel;
  }
  for (std::string_view prefix : {"rmnet", "pdp_ip", "ccmni", "wwan"}) {
    if (startsWith(name, prefix)) return NameKind::cellular;
  }
  if (contains(name, "cellular")) return NameKind::cellular;
  if (startsWith(name, "wlan") || startsWith(name, "ap0") || contains(name, "wi-fi") || contains(name, "wifi") ||
      contains(name, "wireless")) {
    return NameKind::wifi;
  }
  if (contains(name, "ethernet")) return NameKind::ethernet;
  for (std::string_view prefix : {"eth", "enp", "ens", "eno"}) {
    if (startsWith(name, prefix)) return NameKind::ethernet;
  }
  return NameKind::ignored;
}

// The conditions a report must keep meeting, copied out of the request so they can be asked again
// after each wait. An unset function counts as true, but a missing scope counts as false: without
// an account scope nothing is sent.
struct Checks {
  std::optional<AccountRequestScope> scope;
  CurrencyTest isCurrent;
  CurrencyTest relevance;

  bool stillCurrent() const { return scope && scope->isCurrent() && (!isCurrent || isCurrent()); }
  bool relevant() const { return stillCurrent() && (!relevance || relevance()); }
};

// Takes the report by value, so the coroutine owns it across its suspensions. The outer try covers
// the whole body, which turns any exception into a log line instead of a failed future.
async::Task<void> observeTask(VpnAttemptReport report) {
  try {
    if (!authenticated()) co_return;
    // A scope given by the caller is kept. Otherwise the present account is captured before the
    // first wait, so a change during the waits is noticed by the later checks.
    if (!report.scope) report.scope = captureAccountRequestScope(MyApiAccountClient::instance());
    const Checks checks{report.scope, report.isCurrent, report.stillAlive};
    if (!checks.stillCurrent()) co_return;
    const time::MonoTime started = monotonicNow();
    // Stays empty, so classify works from the native outcome alone: timedOut gives noHandshake,
    // errored gives error, and started gives no report.
    const std::vector<VpnCounterSample> samples;
    if (!checks.stillCurrent()) co_return;
    async::Future<std::string> detecting = networkTypeNow();
    const std::string network = co_await detecting;
    // The lookup may have suspended, so the result is used only if the attempt still matters.
    if (!checks.relevant()) co_return;

    const std::string& version = ClientIdentity::version();
    const std::optional<VpnDiagnosticsReport> built = VpnDiagnostics::buildReport({
        .attemptId = report.attemptId,
        .outcome = report.outcome,
        .clientVersion = version.empty() ? std::nullopt : std::optional<std::string>(version),
        .elapsed = monotonicNow() - started,
        .port = report.port,
        .errorText = report.detail,
        .networkType = network,
        .protocol = report.protocol,
        .samples = samples,
        .serviceId = report.serviceId,
    });
    if (!built) co_return;
    if (!checks.relevant()) co_return;

    const std::string_view outcome = outcomeWireName(built->outcome);
    const json::Json props{{"service_id", serviceIdValue(built->serviceId)},
                           {"attempt_id", built->attemptId},
                           {"protocol", built->protocol},
                           {"outcome", outcome},
                           {"port", built->endpointPort},
                           {"duration_sec", built->durationSec}};
    // Only ok counts as verified; the other three outcomes share the name "tunnel_dead" and differ
    // in the "outcome" property.
    const char* name = built->outcome == VpnConnectOutcome::ok ? "tunnel_verified" : "tunnel_dead";
    try {
      async::Future<void> recorded =
          async::timeout(TrialOfferAnalytics::recordEventForOwner(report.analyticsOwner, name, props), kRecordBound);
      co_await recorded;
    } catch (...) {
      // The event is telemetry of its own: the report still goes.
    }
    // Recording can take up to kRecordBound, so the tests are asked again. An attempt that lost
    // its relevance in that time has its event recorded but no report posted.
    if (!checks.relevant()) co_return;

    // The lambda holds its own copy, so the sender can go on asking the test without depending on
    // this coroutine's locals.
    const Checks later = checks;
    async::Future<void> posted = post(built->toJson(), report.scope, [later] { return later.relevant(); });
    co_await posted;
  } catch (...) {
    log::debug(kTag, "[VpnDiagnostics] skipped: " + redactedForLog(async::describe(std::current_exception())));
  }
}

}  // namespace

// The views point at string literals and stay valid for the whole run. The return after the switch
// covers a value outside the enumerators.
std::string_view outcomeWireName(VpnConnectOutcome outcome) {
  switch (outcome) {
    case VpnConnectOutcome::ok:
      return "ok";
    case VpnConnectOutcome::noHandshake:
      return "no_handshake";
    case VpnConnectOutcome::handshakeNoRx:
      return "handshake_no_rx";
    case VpnConnectOutcome::error:
      return "error";
  }
  return "error";
}

json::Json VpnDiagnosticsReport::toJson() const {
  json::Json body = json::Json::object();
  body["service_id"] = serviceIdValue(serviceId);
  body["protocol"] = protocol;
  body["attempt_id"] = attemptId;
  body["outcome"] = outcomeWireName(outcome);
  body["endpoint_port"] = endpointPort;
  body["rx_bytes"] = rxBytes;
  body["tx_bytes"] = txBytes;
  body["duration_sec"] = durationSec;
  body["network_type"] = networkType;
  body["platform"] = platform;
  body["client_version"] = clientVersion ? json::Json(*clientVersion) : json::Json(nullptr);
  if (errorText && !errorText->empty()) body["error_text"] = *errorText;
  return body;
}

std::string VpnDiagnostics::newAttemptId() { return crypto::uuidV4(); }

void VpnDiagnostics::reportAttempt(VpnAttemptReport report) {
  // Two paths lead to the log: the callback sees a future that completes with an error, the catch
  // sees an exception thrown while the observation is being started.
  try {
    async::Future<void> observed = observeAttempt(std::move(report));
    observed.onComplete([](const async::Future<void>& done) {
      if (const std::exception_ptr error = done.error()) {
        log::debug(kTag, "[VpnDiagnostics] report dropped: " + redactedForLog(async::describe(error)));
      }
    });
  } catch (...) {
    log::debug(kTag, "[VpnDiagnostics] report dropped: " + redactedForLog(async::describe(std::current_exception())));
  }
}

async::Future<void> VpnDiagnostics::observeAttempt(VpnAttemptReport report) {
  // Inside the attempt: the report's request carries the attempt id, as does the event.
  std::string attemptId = report.attemptId;
  // The id is copied beforehand because the lambda moves the report away. The lambda refers to the
  // local report, so it has to run before this method returns.
  return inDiagnosticAttempt(std::move(attemptId), [&report] { return observeTask(std::move(report)).future(); });
}

// The samples only help to decide the outcome; rxBytes, txBytes and platform keep the defaults of
// VpnDiagnosticsReport.
std::optional<VpnDiagnosticsReport> VpnDiagnostics::buildReport(VpnReportBuildArgs args) {
  const std::optional<VpnConnectOutcome> outcome = classify(args.outcome, args.samples);
  if (!outcome) return std::nullopt;
  VpnDiagnosticsReport report;
  report.serviceId = std::move(args.serviceId);
  report.protocol = std::move(args.protocol);
  report.attemptId = std::move(args.attemptId);
  report.outcome = *outcome;
  report.endpointPort = args.port;
  report.clientVersion = std::move(args.clientVersion);
  report.networkType = std::move(args.networkType);
  // The cast drops the fraction: 2.9 seconds are reported as 2.
  report.durationSec = std::chrono::duration_cast<std::chrono::seconds>(args.elapsed).count();
  report.errorText = std::move(args.errorText);
  return report;
}

// An errored start wins over any samples. Otherwise the last sample outranks the native outcome:
// timedOut with a last rxBytes of 500 gives ok, and with rxBytes 0 and a handshake it gives
// handshakeNoRx.
std::optional<VpnConnectOutcome> VpnDiagnostics::classify(VpnBridgeOutcome outcome,
                                                          const std::vector<VpnCounterSample>& samples) {
  if (outcome == VpnBridgeOutcome::errored) return VpnConnectOutcome::error;
  if (!samples.empty()) {
    // Read from the counters: traffic back means the tunnel works, a handshake without
    // traffic back is a half-open tunnel, and neither is no handshake at all.
    const VpnCounterSample& last = samples.back();
    if (last.rxBytes > 0) return VpnConnectOutcome::ok;
    return last.handshake ? VpnConnectOutcome::handshakeNoRx : VpnConnectOutcome::noHandshake;
  }
  if (outcome == VpnBridgeOutcome::timedOut) return VpnConnectOutcome::noHandshake;
  return std::nullopt;
}

// The lookup runs at once and the future returned is already complete. A failed listing becomes
// the unknown label, so no exception from it reaches the caller.
async::Future<std::string> VpnDiagnostics::detectNetworkType() {
  std::vector<std::string> names;
  try {
    for (const toolkit::io::net::InterfaceAddresses& entry : toolkit::io::net::listInterfacesWithAddresses()) {
      for (const toolkit::io::net::IpAddress& address : entry.addresses) {
        if (address.isLoopback() || address.isLinkLocal()) continue;
        names.push_back(entry.name);
        // One usable address is enough; stopping here lists each interface entry at most once.
        break;
      }
    }
  } catch (...) {
    return async::makeReadyFuture(std::string(kNetworkUnknown));
  }
  return async::makeReadyFuture(classifyNetworkType(names));
}

// All names are read before a label is chosen, so their order does not matter: "Ethernet" followed
// by "Wi-Fi" gives wifi. A list with nothing but "utun3", or an empty one, gives unknown.
std::string VpnDiagnostics::classifyNetworkType(const std::vector<std::string>& interfaceNames) {
  bool wifi = false;
  bool cellular = false;
  bool ethernet = false;
  for (const std::string& name : interfaceNames) {
    switch (kindOf(name)) {
      case NameKind::wifi:
        wifi = true;
        break;
      case NameKind::cellular:
        cellular = true;
        break;
      case NameKind::ethernet:
        ethernet = true;
        break;
      case NameKind::tunnel:
      case NameKind::ignored:
        break;
    }
  }
  if (wifi) return std::string(kNetworkWifi);
  if (cellular) return std::string(kNetworkCellular);
  if (ethernet) return std::string(kNetworkEthernet);
  return std::string(kNetworkUnknown);
}

// The swap takes no lock and the wrappers call the stored functions by reference, so it must not
// happen while one of them is running.
void VpnDiagnostics::setSources(VpnDiagnosticsSources replacement) { sources() = std::move(replacement); }

void VpnDiagnostics::resetSources() { sources() = {}; }

}  // namespace korvel::app
