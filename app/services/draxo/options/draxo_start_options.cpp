/*
 * Builds the JSON options of a Draxo start. prepare gathers carrier ports, the feature grant and
 * the user's settings, startOptions merges them into the "features" text, and
 * withProtectedAddresses adds the backend's IPv4 addresses last. A grant is read from secure
 * storage and refreshed by a fetch, which callers for the same service and device share while it
 * runs. The configuration and the running fetches sit in one process-wide State, so configure has
 * to come before calls that need the storage. A failed grant read or fetch counts as no grant and
 * does not end the start.
 */
#include "app/services/draxo/options/draxo_start_options.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "app/services/draxo/envelope/draxo_envelope_payload.h"
#include "app/services/draxo/options/draxo_diagnostic_settings.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/split.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;
using GrantFuture = Future<std::optional<std::string>>;

// Longer texts are no grant the app reads: the backend's features call hands out at most
// this much, and the core refuses longer ones.
constexpr std::size_t kMaxGrantText = DraxoEndpoints::kMaxGrantChars;

// A fetch that is still running; the generation tells it from a later one under the same key.
struct Pending {
  std::uint64_t generation;
  GrantFuture grant;
};

// The generation only grows, and reset leaves it alone, so a fetch from before a reset cannot be
// mistaken for a newer one.
struct State {
  DraxoStartOptions::Config config;
  std::map<std::string, Pending> inFlight;
  std::uint64_t generation = 0;
};

State& state() {
  // Never deleted, so it remains valid for code that still runs while static objects are destroyed
  // at exit.
  static auto* s = new State;
  return *s;
}

// A JSON object read from a bounded text; none for anything else.
std::optional<json::Json> objectOf(std::string_view text) {
  if (text.size() > kMaxGrantText) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed).value();
}

// The grant's payload object: the grant is an envelope of the profile's shape.
std::optional<json::Json> payloadOf(const std::optional<std::string>& grantText) {
  if (!grantText || grantText->size() > kMaxGrantText) return std::nullopt;
  return draxoEnvelopePayload(*grantText);
}

// A failed read looks like an absent grant, which makes loadGrantTask wait for the refresh.
Task<std::optional<std::string>> readStored(std::string key) {
  const std::shared_ptr<plugins::SecureStorage> storage = DraxoStartOptions::storage();
  if (!storage) co_return std::nullopt;
  try {
    GrantFuture reading = storage->read(std::move(key));
    std::optional<std::string> value = co_await reading;
    co_return value;
  } catch (...) {
    co_return std::nullopt;
  }
}

// Fetches, stores and then leaves the table, in that order, so a caller that arrives during the
// write still joins this fetch. A failed fetch answers none instead of throwing, and everyone who
// joined gets that same answer.
Task<std::optional<std::string>> refreshTask(std::string key, std::string serviceId, std::string deviceId,
                                             std::uint64_t generation) {
  // The storage of the world that started the fetch, even if it is replaced meanwhile.
  const std::shared_ptr<plugins::SecureStorage> storage = DraxoStartOptions::storage();
  std::optional<std::string> grant;
  try {
    // A copy, so the function outlives a configure or reset that happens during the wait.
    const DraxoStartOptions::FetchGrant configured = state().config.fetchGrant;
    GrantFuture fetching = configured ? configured(serviceId, deviceId)
                                      : DraxoEndpoints::draxoFeatures(serviceId, deviceId);
    grant = co_await fetching;
  } catch (...) {
    grant.reset();
  }
  // A fetch without a result writes nothing, so the grant stored earlier stays available as a
  // fallback.
  if (grant && storage) {
    try {
      Future<void> writing = storage->write(key, *grant);
      co_await writing;
    } catch (...) {
      // The grant is still used for this start; the next one fetches again.
    }
  }
  State& s = state();
  // If fetch 1 is running, reset clears the table and fetch 2 starts for the same key, fetch 1
  // finds generation 2 here and leaves the entry. Without the comparison it would remove the newer
  // fetch, and the next caller would start a third.
  if (auto it = s.inFlight.find(key); it != s.inFlight.end() && it->second.generation == generation) {
    s.inFlight.erase(it);
  }
  co_return grant;
}

// The one refresh of a grant key: joins the fetch in flight, else starts one.
GrantFuture refreshGrant(const std::string& serviceId, const std::string& deviceId) {
  const std::string key = DraxoStartOptions::grantKey(serviceId, deviceId);
  State& s = state();
  if (auto it = s.inFlight.find(key); it != s.inFlight.end()) return it->second.grant;
  const std::uint64_t generation = ++s.generation;
  GrantFuture grant = refreshTask(key, serviceId, deviceId, generation).future();
  // A fetch that finished at once has already passed its own removal step. Entering it now would
  // leave an entry that it never takes out, and later callers would keep getting this old result.
  if (!grant.isReady()) s.inFlight[key] = Pending{generation, grant};
  return grant;
}

// Starts the refresh in every case and then decides whether to wait for it. A stored grant with
// enough time left is returned at once; otherwise the fresh one is preferred.
Task<std::optional<std::string>> loadGrantTask(std::optional<std::string> stored,
                                               std::function<GrantFuture()> refresh) {
  std::optional<time::Duration> remaining;
  // A missing grant or an unreadable expiry leaves the remaining time empty, which leads to
  // waiting for the refresh.
  if (std::optional<time::WallTime> expiry = DraxoStartOptions::grantExpiry(stored)) {
    remaining = *expiry - toolkit::async::Executor::current()->clock().wallNow();
  }
  // A ready, empty result stands in, so that a refresh that throws while starting is treated like
  // one that found nothing.
  GrantFuture refreshing = toolkit::async::makeReadyFuture(std::optional<std::string>());
  try {
    refreshing = refresh();
  } catch (...) {
  }
  // The comparison is strict: a grant with exactly kFreshEnough left waits for the refresh, and so
  // does an expired one, whose remaining time is negative.
  if (stored && remaining && *remaining > DraxoStartOptions::kFreshEnough) {
    // The refresh goes on and only updates the storage; its result is not waited for.
    co_return stored;
  }
  std::optional<std::string> fresh;
  try {
    fresh = co_await refreshing;
  } catch (...) {
    fresh.reset();
  }
  // When the refresh brings nothing, the stored grant is returned even if it has expired; the
  // result is none only when both are missing.
  co_return fresh ? fresh : stored;
}

Task<std::optional<std::string>> grantTask(std::string serviceId, std::string deviceId) {
  Future<std::optional<std::string>> reading = readStored(DraxoStartOptions::grantKey(serviceId, deviceId)).future();
  std::optional<std::string> stored = co_await reading;
  // Captures the ids by value, since the function is handed on to another coroutine.
  std::function<GrantFuture()> refresh = [serviceId, deviceId] { return refreshGrant(serviceId, deviceId); };
  GrantFuture loading = DraxoStartOptions::loadGrant(std::move(stored), std::move(refresh));
  std::optional<std::string> grant = co_await loading;
  co_return grant;
}

// An IPv4 address in its usual text, or none.
std::optional<std::string> ipv4Text(std::string_view text) {
  const std::optional<toolkit::io::net::IpAddress> address = toolkit::io::net::IpAddress::parse(text);
  if (!address || !address->isV4()) return std::nullopt;
  return address->toString();
}

Task<json::Json> optionsTask(std::string serviceId, std::string deviceId) {
  // The three together: the port distribution, the grant, the battery saver.
  Future<void> distribution = DraxoPortPlans::loadDraxoPortDistribution(serviceId);
  GrantFuture grantFetch = DraxoStartOptions::_grant(serviceId, deviceId);
  Future<bool> saverRead = DraxoDiagnosticSettings::batterySaver();

  // The ports are read by plain calls that cannot wait, so the load has to end before they are
  // asked for.
  co_await distribution;
  std::optional<std::vector<std::string>> ports = DraxoPortPlans::getDraxoCustomCarrierPortsForEngine(serviceId);
  const std::optional<std::string> grant = co_await grantFetch;
  const std::vector<std::string> features = DraxoStartOptions::grantFeatures(grant);
  const bool batterySaver = co_await saverRead;
  // Without custom ports the fallback ports are used with "22" at the end: fallbacks 443 and 8443
  // give "443", "8443", "22". A service limited to port 22 keeps none, so no "carrier_ports" is
  // written.
  if (!ports && !DraxoPortPlans::isDraxoOnlyPort22(serviceId)) {
    std::vector<std::string> defaults;
    for (int port : DraxoPortPlans::getDraxoActiveFallbackPorts(serviceId)) defaults.push_back(std::to_string(port));
    defaults.push_back("22");
    ports = std::move(defaults);
  }

  // A grant that names no feature is treated like a missing one. The mode is read just in this
  // branch, as it has an effect only together with a granted feature.
  if (grant && !features.empty()) {
    Future<std::string> modeRead = DraxoDiagnosticSettings::diagnosticMode();
    const std::string stored = co_await modeRead;
    co_return DraxoStartOptions::startOptions(*grant, features, DraxoDiagnosticSettings::modeFor(serviceId, stored),
                                              batterySaver, ports);
  }
  if (!batterySaver && !ports) co_return json::Json::object();
  // With an empty grant text the features object starts out empty and holds just the battery saver
  // and the ports; "auto" adds nothing.
  co_return DraxoStartOptions::startOptions("", {}, "auto", batterySaver, ports);
}

// An empty service id gives an empty object, without protected addresses. For other ids they are
// added last, so they are present even when optionsTask had nothing to set.
Task<json::Json> prepareTask(std::string serviceId, std::string deviceId) {
  if (serviceId.empty()) co_return json::Json::object();
  Future<json::Json> building = optionsTask(std::move(serviceId), std::move(deviceId)).future();
  json::Json options = co_await building;
  co_return DraxoStartOptions::withProtectedAddresses(std::move(options), DraxoStartOptions::backendAddresses());
}

}  // namespace

void DraxoStartOptions::configure(Config config) { state().config = std::move(config); }

const std::shared_ptr<plugins::SecureStorage>& DraxoStartOptions::storage() { return state().config.storage; }

// Forgets the running fetches without stopping them; they finish later with the storage they took
// at their start.
void DraxoStartOptions::reset() {
  State& s = state();
  s.config = Config{};
  s.inFlight.clear();
}

std::string DraxoStartOptions::grantKey(const std::string& serviceId, const std::string& deviceId) {
  return "draxo_grant_" + serviceId + "_" + deviceId;
}

Future<json::Json> DraxoStartOptions::prepare(std::string serviceId, std::string deviceId) {
  return prepareTask(std::move(serviceId), std::move(deviceId)).future();
}

// Adds the settings to the grant's JSON object and returns it as text under "features". With "v2"
// granted, mode "d1", the saver on and no ports, the text gains "diagnostic_mode" and
// "battery_saver", and "force_draxo1" is set beside "features".
json::Json DraxoStartOptions::startOptions(const std::string& grantText, const std::vector<std::string>& features,
                                           const std::string& mode, bool batterySaver,
                                           const std::optional<std::vector<std::string>>& carrierPorts) {
  const bool hasV2 = std::find(features.begin(), features.end(), "v2") != features.end();
  // Without "v2" among the features, a chosen "d1" or "d2" is ignored.
  const bool modeApplies = hasV2 && (mode == "d1" || mode == "d2");
  json::Json result = json::Json::object();
  if (!modeApplies && !batterySaver && !carrierPorts) {
    // With nothing to add, the text goes through exactly as received, without being parsed or
    // rewritten.
    result["features"] = grantText;
    return result;
  }
  std::optional<json::Json> object = grantText.empty() ? std::optional<json::Json>(json::Json::object())
                                                       : objectOf(grantText);
  if (!object) {
    // A text that is too long or no JSON object is passed on unchanged, so the battery saver and
    // the ports are left out.
    result["features"] = grantText;
  } else {
    // Members are set at the top level of the grant's text; the payload that grantFeatures reads
    // is not opened here.
    if (modeApplies) (*object)["diagnostic_mode"] = mode;
    if (batterySaver) (*object)["battery_saver"] = true;
    if (carrierPorts) (*object)["carrier_ports"] = *carrierPorts;
    json::Result<std::string> text = json::writeCompact(*object, json::Utf8Policy::ReplaceInvalid);
    result["features"] = text ? std::move(text).value() : grantText;
  }
  // Lies outside the features text, so it is set even when that text could not be extended.
  if (modeApplies && mode == "d1") result["force_draxo1"] = true;
  return result;
}

// Collects addresses in order of first appearance. Each is compared in its printed form, so
// repeats are dropped, and a host given by name is skipped, not looked up.
std::vector<std::string> DraxoStartOptions::backendAddresses() {
  std::vector<std::string> addresses;
  auto add = [&addresses](std::string_view text) {
    std::optional<std::string> address = ipv4Text(text);
    if (address && std::find(addresses.begin(), addresses.end(), *address) == addresses.end()) {
      addresses.push_back(std::move(*address));
    }
  };
  for (const std::string& host : ApiEndpoint::allKnownHosts()) add(host);
  // A redirection reads "host:port:address:port"; an IPv6 address has colons of its own and
  // is no address protected here.
  for (const std::string& redirection : ApiEndpoint::context().curl.connectTo) {
    const std::vector<std::string_view> parts = text::split(redirection, ':');
    if (parts.size() == 4) add(parts[2]);
  }
  return addresses;
}

// Returns the options as they came when there is nothing to add, when "features" is not a string
// or not a readable object, or when the result cannot be written. Missing or empty features start
// from an empty object.
json::Json DraxoStartOptions::withProtectedAddresses(json::Json options, const std::vector<std::string>& addresses) {
  if (addresses.empty() || !options.is_object()) return options;
  const auto features = options.find("features");
  std::optional<json::Json> object = json::Json::object();
  if (features != options.end()) {
    if (!features->is_string()) return options;
    const std::string& text = features->get_ref<const std::string&>();
    if (!text.empty()) object = objectOf(text);
  }
  if (!object) return options;
  (*object)["protected_addresses"] = addresses;
  json::Result<std::string> text = json::writeCompact(*object, json::Utf8Policy::ReplaceInvalid);
  if (!text) return options;
  options["features"] = std::move(text).value();
  return options;
}

// An unreadable grant and one without features both give an empty list, and optionsTask treats
// them alike. Items that are not strings are skipped.
std::vector<std::string> DraxoStartOptions::grantFeatures(const std::optional<std::string>& grantText) {
  const std::optional<json::Json> payload = payloadOf(grantText);
  std::vector<std::string> names;
  if (!payload) return names;
  const json::Json* features = json::presentMember(*payload, "features");
  if (features == nullptr || !features->is_array()) return names;
  for (const json::Json& item : *features) {
    if (item.is_string()) names.push_back(item.get<std::string>());
  }
  return names;
}

// Each step that fails, from opening the payload to reading the date, gives none, so loadGrantTask
// does not count such a grant as fresh.
std::optional<time::WallTime> DraxoStartOptions::grantExpiry(const std::optional<std::string>& grantText) {
  const std::optional<json::Json> payload = payloadOf(grantText);
  if (!payload) return std::nullopt;
  const std::optional<std::string> expires = json::textMember(*payload, "expires_at");
  if (!expires) return std::nullopt;
  const std::optional<time::MicroTime> parsed = time::parseIso8601(*expires);
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

Future<std::optional<std::string>> DraxoStartOptions::_grant(std::string serviceId, std::string deviceId) {
  return grantTask(std::move(serviceId), std::move(deviceId)).future();
}

// The refresh is a parameter, so the freshness rule does not depend on where grants are fetched.
Future<std::optional<std::string>> DraxoStartOptions::loadGrant(std::optional<std::string> stored,
                                                                std::function<GrantFuture()> refresh) {
  return loadGrantTask(std::move(stored), std::move(refresh)).future();
}

}  // namespace korvel::app
