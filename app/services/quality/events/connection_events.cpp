// The connection telemetry's shared state and sending step, connect attempts, stops and the
// telemetry session.

#include "app/services/quality/events/connection_events.h"

#include <chrono>
#include <exception>

#include "app/services/analytics/nopay/nopay_correlation.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/call_results/app_error_metadata.h"
#include "app/services/local_stores/connection_failure_memory.h"
#include "app/services/quality/events/connection_events_send.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/diagnostics/diagnostic_redaction.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace connection_events_detail {

namespace {

// Turns connect results and stops into analytics events. The connect and disconnect coroutines
// collect properties, waiting a bounded time for slow extras such as the network label, the
// journal and the split summary, and pass the result to send, which adds company and correlation
// data and hands it to the recorder. They share one State object: a successful connect stores a
// Session there, and the next disconnect takes service, protocol, start time and company binding
// from it before clearing it. Validity is checked again after waits, because a newer attempt can
// take over while a coroutine is suspended.
constexpr time::Duration kNetworkBound = std::chrono::seconds(2);
constexpr time::Duration kJournalBound = std::chrono::seconds(3);
constexpr time::Duration kSplitBound = std::chrono::seconds(3);
// Counted in code points, not bytes (see cap).
constexpr std::size_t kDetailChars = 160;

ConnectionEventsSources defaultSources() {
  ConnectionEventsSources s;
  s.now = [] {
    // The executor's clock comes first, so event times follow the loop running the code; outside
    // an executor the system clock stands in.
    async::Executor* executor = async::Executor::current();
    return executor != nullptr ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
  };
  s.utcOffset = time::processUtcOffset;
  s.networkType = [] { return VpnDiagnostics::detectNetworkType(); };
  // readJournal stays unset, so journal() gives no lines until a reader is assigned.
  return s;
}

// Only null and "" count as empty. Zero and false are real values, so "port" 0 still reaches the
// event.
bool isEmptyValue(const json::Json& value) {
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// The debug line of an event: its name and flat properties ("connected service_id=1
// attempt_id=... port=22 reason=success"), without the network label and with the journal
// excerpt only counted, each on one line.
void trace(const std::string& name, const json::Json& props) {
  std::string line = name;
  for (const auto& [key, value] : props.items()) {
    if (key == "network") continue;
    std::string text;
    if (key == "journal" && value.is_string()) {
      text = std::to_string(value.get_ref<const std::string&>().size()) + "_chars";
    } else if (value.is_string()) {
      text = value.get<std::string>();
    } else if (value.is_primitive()) {
      text = value.dump();
    } else {
      // Objects and arrays are left out of the line.
      continue;
    }
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    line += " " + key + "=" + text;
  }
  log::debug("connection_events", line);
}

// Hands the built event to the recorder by owner (see send).
async::Future<void> handOn(const std::string& name, json::Json props, const SendOptions& options) {
  if (name == "app_error") return TrialOfferAnalytics::recordAnywhere(name, props);
  // The outer optional says whether an owner was captured at all, the inner one whether anybody
  // was signed in then. A captured "nobody" therefore still takes this branch and does not fall
  // through to the binding or the current owner.
  if (options.owner) return TrialOfferAnalytics::recordEventForOwner(options.owner->owner, name, props);
  if (!options.binding) return TrialOfferAnalytics::recordEvent(name, props);
  return TrialOfferAnalytics::recordEventForOwner(options.binding->analyticsOwner, name, props);
}

async::Task<std::optional<std::string>> networkTask() {
  std::optional<std::string> label;
  try {
    const async::Future<std::string> reading = async::timeout(sources().networkType(), kNetworkBound);
    std::string value = co_await reading;
    // A failed, late or empty reading leaves the label absent, and the event goes out without
    // "network".
    if (!value.empty()) label = std::move(value);
  } catch (...) {
  }
  co_return label;
}

async::Task<std::vector<std::string>> journalTask() {
  std::vector<std::string> lines;
  try {
    const async::Future<std::vector<std::string>> reading = async::timeout(sources().readJournal(), kJournalBound);
    lines = co_await reading;
  } catch (...) {
    // A failed reading looks the same to callers as an empty journal.
    lines.clear();
  }
  co_return lines;
}

// Arguments are taken by value because they must live across the wait. options.current is tested
// inside send, after the label has arrived, so an event that became outdated meanwhile is dropped.
async::Task<> sendWithNetworkTask(std::string name, json::Json props, SendOptions options) {
  try {
    const async::Future<std::optional<std::string>> label = network();
    const std::optional<std::string> networkLabel = co_await label;
    if (networkLabel) props["network"] = *networkLabel;
    const async::Future<void> sent = send(name, props, std::move(options));
    co_await sent;
  } catch (...) {
  }
}

}  // namespace

async::Future<void> sendWithNetwork(std::string name, json::Json properties, SendOptions options) {
  try {
    return sendWithNetworkTask(std::move(name), std::move(properties), std::move(options)).future();
  } catch (...) {
    return async::makeReadyFuture();
  }
}

// Built on first use and shared by the connect, disconnect and session queries. It has no lock:
// access must stay on the app's event loop.
State& state() {
  static State s;
  return s;
}

ConnectionEventsSources& sources() {
  static ConnectionEventsSources s = defaultSources();
  return s;
}

time::WallTime now() { return sources().now(); }

// Layers the properties so that later ones win: company ids, the caller's values, then
// correlation; AppErrorMetadata gets the merged set last. It does not suspend, so the currency
// check and the hand-over happen within one call.
async::Future<void> send(const std::string& name, const json::Json& properties, SendOptions options) {
  try {
    if (options.current && !options.current()) return async::makeReadyFuture();
    json::Json props = json::Json::object();
    const auto serviceId = properties.find("service_id");
    // Company ids are added only to events of the bound service: with a binding for "svc-1", an
    // event whose service_id is "svc-2", or that has none, gets no company ids.
    if (options.binding && serviceId != properties.end() && serviceId->is_string() &&
        serviceId->get_ref<const std::string&>() == options.binding->serviceId) {
      const json::Json company = options.binding->props();
      for (const auto& [key, value] : company.items()) props[key] = value;
    }
    for (const auto& [key, value] : properties.items()) {
      // An empty value is skipped, not written, so it cannot blank a company id set above.
      if (!isEmptyValue(value)) props[key] = value;
    }
    const json::Json correlation = NopayCorrelation::propsFor(name);
    for (const auto& [key, value] : correlation.items()) {
      if (!isEmptyValue(value)) props[key] = value;
    }
    props = AppErrorMetadata::forEvent(name, props);
    if (!sources().enabled) return async::makeReadyFuture();
    trace(name, props);
    async::Future<void> handed = handOn(name, std::move(props), options);
    // Callers may drop the returned future, so it is marked as ignored here; one that wants to
    // wait can still await it.
    handed.ignore();
    return handed;
  } catch (...) {
  }
  return async::makeReadyFuture();
}

// Runs send inside the attempt's diagnostic context. Since send does not suspend, the properties
// are built and handed over before that context ends. Without an id there is no context to enter.
async::Future<void> sendForAttempt(const std::string& attemptId, const std::string& name, const json::Json& properties,
                                   SendOptions options) {
  if (attemptId.empty()) return send(name, properties, std::move(options));
  try {
    return inDiagnosticAttempt(attemptId, [&] { return send(name, properties, std::move(options)); });
  } catch (...) {
    return async::makeReadyFuture();
  }
}

// Completes at once with no label while telemetry is off or no reader is set.
async::Future<std::optional<std::string>> network() {
  if (!sources().enabled || !sources().networkType) return async::makeReadyFuture(std::optional<std::string>{});
  return networkTask().future();
}

async::Future<std::vector<std::string>> journal() {
  if (!sources().enabled || !sources().readJournal) return async::makeReadyFuture(std::vector<std::string>{});
  return journalTask().future();
}

// Trims, makes the text valid UTF-8, then cuts. The cut comes last so that it works on whole
// characters: "  timeout " with n = 4 gives "time". Absent text stays absent, while blank text
// becomes "".
std::optional<std::string> cap(const std::optional<std::string>& text, std::size_t n) {
  if (!text) return std::nullopt;
  const std::string valid = text::validUtf8(text::trim(*text));
  return std::string(text::firstCodePoints(valid, n));
}

void noteConnectionFailure() {
  try {
    ConnectionFailureMemory::instance().recordFailure().ignore();
  } catch (...) {
  }
}

std::string isoUtc(time::WallTime at) { return time::formatIso8601(at); }

}  // namespace connection_events_detail

using namespace connection_events_detail;

namespace {

// The two codes must appear exactly as spelt; the plain phrase matches in any letter case, such as
// "VPN permission denied".
bool isPermissionRefusal(const std::optional<std::string>& detail) {
  if (!detail) return false;
  if (detail->find("VPN_PERMISSION_DENIED") != std::string::npos ||
      detail->find("SYSTEM_EXTENSION_APPROVAL_REQUIRED") != std::string::npos) {
    return true;
  }
  return text::asciiLower(*detail).find("vpn permission denied") != std::string::npos;
}

// The connect-stage properties of the opened monitor, then the pending split summary's.
async::Task<json::Json> connectedQualityTask(std::optional<async::Future<json::Json>> split) {
  json::Json props = json::Json::object();
  // Each source has its own try block, so a failure of the stages does not lose the split summary,
  // or the reverse.
  try {
    const async::Future<json::Json> stages = connectStages();
    const json::Json stageProps = co_await stages;
    if (stageProps.is_object()) {
      for (const auto& [key, value] : stageProps.items()) props[key] = value;
    }
  } catch (...) {
  }
  if (split) {
    try {
      // This bound starts only after the stages are in: with up to 3.5 s for them, the whole task
      // can take about 6.5 s. On equal keys the split summary wins.
      const async::Future<json::Json> bounded = async::timeout(*split, kSplitBound);
      const json::Json summary = co_await bounded;
      if (summary.is_object()) {
        for (const auto& [key, value] : summary.items()) props[key] = value;
      }
    } catch (...) {
    }
  }
  co_return props;
}

void openSession(const ConnectAttemptEvent& e) {
  State& s = state();
  Session session;
  session.attemptId = e.attemptId;
  session.serviceId = e.serviceId;
  session.protocol = e.protocol;
  // Taken when the session opens, not from e.startedAt, so session_sec leaves out the time spent
  // connecting.
  session.startedAt = now();
  // A binding for another service is not kept, or the later disconnect would be recorded under the
  // wrong company owner.
  if (e.company && e.company->serviceId == e.serviceId) session.binding = e.company;
  session.owner = CapturedOwner{e.analyticsOwner};
  session.current = e.isCurrent;
  // A new session makes the marker of an earlier system stop obsolete; kept, it could swallow a
  // later stop of that service.
  s.lastSystemDisconnected.reset();
  s.session = session;
  startQuality(session);
}

// Gathers the properties, rechecks that the attempt still counts, then updates the shared state
// and sends. The event is held by value because the lambdas below refer to it across every wait.
async::Task<> connectAttemptTask(ConnectAttemptEvent e) {
  try {
    // An absent scope or callback counts as current. The lambda refers to e in this coroutine's
    // frame, so it must not be called after the task ends; send calls it before returning.
    const auto stillCurrent = [&e] {
      return (!e.scope || e.scope->isCurrentNativeSession()) && (!e.isCurrent || e.isCurrent());
    };
    // Governs only the journal excerpt: the failure of an older rung is still sent, but without
    // engine lines that may belong to the next rung.
    const auto latest = [&e] { return !e.stillThisAttempt || e.stillThisAttempt(); };
    if (!stillCurrent()) co_return;
    const bool draxo = e.protocol == kDraxo;
    std::optional<async::Future<json::Json>> quality;
    // Started before the network label is awaited and collected further down, so the two waits
    // overlap.
    if (e.success && draxo) quality = connectedQualityTask(e.splitSummary).future();

    json::Json props = json::Json::object();
    props["service_id"] = e.serviceId;
    props["attempt_id"] = e.attemptId;
    props["protocol"] = e.protocol;
    props["port"] = e.port;
    if (draxo && e.portChoice) props["port_choice"] = *e.portChoice;
    if (e.company) props["source"] = "app";
    props["reason"] = e.reason;
    // Facts replace the base properties above on equal keys; the detail, error code, network and
    // quality values below replace facts in turn.
    if (e.facts.is_object()) {
      for (const auto& [key, value] : e.facts.items()) props[key] = value;
    }
    if (!e.success) {
      props["detail"] = cap(e.detail, kDetailChars).value_or("");
      if (draxo) {
        if (e.errorCode) props["error_code"] = *e.errorCode;
        if (e.sshSilentCut) props["ssh_silent_cut"] = *e.sshSilentCut;
      }
    }
    const async::Future<std::optional<std::string>> label = network();
    const std::optional<std::string> networkLabel = co_await label;
    if (networkLabel) props["network"] = *networkLabel;
    if (quality) {
      const json::Json extra = co_await *quality;
      for (const auto& [key, value] : extra.items()) props[key] = value;
    }
    if (e.success && e.connectedQuality) {
      try {
        const async::Future<json::Json> bounded = async::timeout(*e.connectedQuality, std::chrono::seconds(3));
        const json::Json extra = co_await bounded;
        if (extra.is_object()) {
          for (const auto& [key, value] : extra.items()) props[key] = value;
        }
      } catch (...) {
      }
    }
    if (!stillCurrent()) co_return;
    // A superseded attempt did not fail by itself, so no journal is read for it.
    if (!e.success && draxo && e.reason != "superseded" && latest()) {
      const async::Future<std::vector<std::string>> reading = journal();
      const std::vector<std::string> lines = co_await reading;
      if (!stillCurrent()) co_return;
      const std::string excerpt = ConnectionEvents::journalExcerpt(lines, e.startedAt);
      // Asked again because a newer rung may have started while the journal was being read.
      if (!excerpt.empty() && latest()) props["journal"] = excerpt;
    }
    if (!stillCurrent()) co_return;
    // Nothing suspends between the check above and this call, so an attempt that was overtaken
    // during the waits opens no session.
    if (e.success) openSession(e);
    if (!e.success && e.reason != "superseded") noteConnectionFailure();
    const SendOptions options{.owner = CapturedOwner{e.analyticsOwner}, .current = stillCurrent};
    if (!e.success && isPermissionRefusal(e.detail)) {
      // Awaited before the outcome is sent, so the refusal precedes "connect_failed".
      const async::Future<void> refused = send(
          "vpn_permission_denied",
          {{"service_id", e.serviceId}, {"protocol", e.protocol}, {"detail", cap(e.detail, kDetailChars).value_or("")}},
          options);
      co_await refused;
      if (!stillCurrent()) co_return;
    }
    SendOptions outcome = options;
    // Only "connected" carries the company ids. A failure is still recorded under the captured
    // owner, which handOn prefers to the binding.
    if (e.success) outcome.binding = e.company;
    const async::Future<void> sent = send(e.success ? "connected" : "connect_failed", props, outcome);
    co_await sent;
  } catch (...) {
  }
}

async::Task<> disconnectedTask(std::string protocol, std::optional<std::string> serviceId, std::string source,
                               bool split) {
  try {
    State& s = state();
    // A copy, because the shared session is cleared below while its fields are still needed after
    // the waits.
    const std::optional<Session> session = s.session;
    if (session) {
      // The open session is the authority on what was stopped; the caller's service and protocol
      // count only without one.
      serviceId = session->serviceId;
      protocol = session->protocol;
    } else {
      if (!serviceId && !split) co_return;
      // Swallows one repeated report: after the system stopped "svc-1", the next stop of "svc-1"
      // without an open session is dropped and uses up the marker, and a further one is sent
      // again.
      if (serviceId && s.lastSystemDisconnected && *serviceId == *s.lastSystemDisconnected) {
        s.lastSystemDisconnected.reset();
        co_return;
      }
    }
    // Read before the waits, so they do not lengthen session_sec.
    const time::WallTime at = now();
    const bool draxoSession = session && protocol == kDraxo;
    const async::Future<QualitySummary> finishing = finishQuality(draxoSession);
    // Cleared before the first wait, so a second stop arriving meanwhile finds no session and
    // cannot report this one twice.
    s.session.reset();
    if (source == "system" && serviceId) {
      s.lastSystemDisconnected = serviceId;
    } else {
      s.lastSystemDisconnected.reset();
    }
    const QualitySummary summary = co_await finishing;

    json::Json props = json::Json::object();
    props["source"] = source;
    props["service_id"] = serviceId.value_or("");
    props["protocol"] = protocol;
    if (split) props["split"] = true;
    if (session) {
      // Whole seconds, cut off and not rounded: 90.9 s gives 90.
      props["session_sec"] = std::chrono::duration_cast<std::chrono::seconds>(at - session->startedAt).count();
    }
    const async::Future<std::optional<std::string>> label = network();
    const std::optional<std::string> networkLabel = co_await label;
    if (networkLabel) props["network"] = *networkLabel;
    std::optional<std::string> lastErrorCode = summary.lastErrorCode;
    const bool draxo = protocol == kDraxo;
    if (source == "system" && draxo) {
      const async::Future<std::vector<std::string>> reading = journal();
      const std::vector<std::string> lines = co_await reading;
      const std::optional<time::WallTime> since =
          session ? std::optional<time::WallTime>(session->startedAt) : std::nullopt;
      if (const std::optional<std::string> reason = ConnectionEvents::stopReason(lines)) props["reason"] = *reason;
      const std::string excerpt = ConnectionEvents::journalExcerpt(lines, since);
      if (!excerpt.empty()) props["journal"] = excerpt;
      // The quality monitor's code has priority; the journal's carrier cause only fills the gap.
      if (!lastErrorCode) {
        if (const std::optional<std::string> cause = ConnectionEvents::carrierCause(lines, since)) {
          lastErrorCode = lastErrorCodeOfCause(*cause);
        }
      }
    }
    if (draxo) {
      if (lastErrorCode) props["last_error_code"] = *lastErrorCode;
      if (summary.batteryOptOn) props["battery_opt_on"] = *summary.batteryOptOn;
    }
    SendOptions options;
    // No owner is captured here, so the event goes to the company's owner when the session has a
    // binding, otherwise through plain recordEvent.
    if (session) options.binding = session->binding;
    const async::Future<void> sent = sendForAttempt(session ? session->attemptId : std::string(), "disconnected",
                                                    props, options);
    co_await sent;
  } catch (...) {
  }
}

}  // namespace

json::Json CorporateConnectionBinding::props() const {
  return json::Json{{"corporate_organization_id", corporateOrganizationId},
                    {"corporate_node_device_id", corporateNodeDeviceId}};
}

async::Future<void> ConnectionEvents::connectAttempt(ConnectAttemptEvent event) {
  try {
    return connectAttemptTask(std::move(event)).future();
  } catch (...) {
    return async::makeReadyFuture();
  }
}

void ConnectionEvents::disconnected(const std::string& protocol, const std::optional<std::string>& serviceId,
                                    const std::string& source, bool split) {
  try {
    disconnectedTask(protocol, serviceId, source, split).future().ignore();
  } catch (...) {
  }
}

bool ConnectionEvents::sessionOpen() { return state().session.has_value(); }

std::optional<std::string> ConnectionEvents::sessionServiceId() {
  const std::optional<Session>& session = state().session;
  if (!session) return std::nullopt;
  return session->serviceId;
}

std::string ConnectionEvents::scrub(std::string_view text) { return scrubDiagnosticText(std::string(text)); }

ConnectionEventsSources& ConnectionEvents::sources() { return connection_events_detail::sources(); }

void ConnectionEvents::resetForTesting() {
  state() = State{};
  resetQuality();
  // Qualified because the bare name would find the class's own sources(), which returns this same
  // object.
  connection_events_detail::sources() = defaultSources();
}

}  // namespace korvel::app
