// The free connection's readings of the backend's replies and of verified profiles: what to
// ask for given the session status, which cities a session got, whether a profile is the
// one asked for, and whether a failure means the backend was out of reach. Pure functions
// of their inputs; they never fail.

#include <algorithm>
#include <regex>

#include "app/services/call_results/server_decision.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "lib/crypto/base64.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;

// The pointer points into `object` and lasts only as long as it does. A non-object and an absent
// key both give null, while a key that holds JSON null gives a non-null pointer;
// allocationDecision depends on that difference.
const json::Json* member(const json::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A value of the wrong type reads the same as an absent key, so comparing the result with a string
// is simply false in both cases.
std::optional<std::string> text(const json::Json& object, const char* key) {
  const json::Json* v = member(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::int64_t> integer(const json::Json& object, const char* key) {
  const json::Json* v = member(object, key);
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  // is_number_integer also accepts unsigned values, and one above INT64_MAX would turn negative in
  // the signed read: 9223372036854775808 would come out as the lowest int64. Such a number counts
  // as absent instead.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return v->get<std::int64_t>();
}

// Lists keep their order; objects with text keys get sorted keys (an ordered_json keeps
// insertion order, so the keys are inserted sorted).
json::Json canonical(const json::Json& value) {
  if (value.is_array()) {
    json::Json out = json::Json::array();
    // Items are made canonical too, so objects nested inside a list also compare without regard to
    // key order.
    for (const auto& item : value) out.push_back(canonical(item));
    return out;
  }
  if (value.is_object()) {
    // {"b":1,"a":2} and {"a":2,"b":1} both come out as {"a":2,"b":1}, which lets
    // _sameConfiguration compare written text.
    std::vector<std::string> keys;
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    json::Json out = json::Json::object();
    for (const std::string& key : keys) out[key] = canonical(value[key]);
    return out;
  }
  return value;
}

// Text that does not parse and a time that does not convert both give nullopt, so callers have one
// case to handle.
std::optional<time::WallTime> timeOf(const std::string& text) {
  std::optional<time::MicroTime> at = time::parseIso8601(text);
  return at ? time::toWallTime(*at) : std::nullopt;
}

}  // namespace

// Accepts exactly 36 characters: lowercase hex in groups of 8-4-4-4-12 joined by hyphens.
// Uppercase digits fail. allocationDecision needs a match before it offers a refresh, and
// releaseTask needs one before it ends a session.
bool FreeVpnConnection::_sessionId(const std::string& text) {
  static const std::regex kSessionId("^[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}$");
  return std::regex_match(text, kSessionId);
}

bool FreeVpnConnection::_sameConfiguration(const json::Json& a, const json::Json& b) {
  // ordered_json keys are always text, so no object here has a key of another kind.
  const auto textA = json::writeCompact(canonical(a), json::Utf8Policy::ReplaceInvalid);
  // If either side cannot be written, the two count as different, which steers allocationDecision
  // to a new session rather than a refresh.
  const auto textB = json::writeCompact(canonical(b), json::Utf8Policy::ReplaceInvalid);
  return textA.ok() && textB.ok() && textA.value() == textB.value();
}

// Takes one or two distinct ids of at least 1 and keeps their order, because the last one is
// matched against the default exit. One bad item rejects the whole list: [7,3] gives {7,3}, while
// [], [0], [7,7] and [1,2,3] give nullopt. A returned list is therefore never empty, and
// resolveAllocatedCityIds counts on that when it calls back().
std::optional<std::vector<std::int64_t>> FreeVpnConnection::parseValidIds(const json::Json& value) {
  if (!value.is_array() || value.empty() || value.size() > 2) return std::nullopt;
  std::vector<std::int64_t> ids;
  for (const json::Json& item : value) {
    if (!item.is_number_integer()) return std::nullopt;
    if (item.is_number_unsigned() && item.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return std::nullopt;
    }
    const std::int64_t id = item.get<std::int64_t>();
    if (id < 1 || std::find(ids.begin(), ids.end(), id) != ids.end()) return std::nullopt;
    ids.push_back(id);
  }
  return ids;
}

// Answers "busy" when the status cannot be understood, "refresh" with the session's id when the
// running session already matches the request, and "session" otherwise. Only "refresh" carries an
// id. Each check that fails after the state has been accepted ends in "session", so a doubtful
// match leads to a new request and not to reuse.
FreeVpnConnection::Decision FreeVpnConnection::allocationDecision(const json::Json& status,
                                                                  const std::vector<std::int64_t>& cityIds,
                                                                  const std::string& countryCode,
                                                                  const std::vector<json::Json>& splitRules,
                                                                  time::WallTime now) {
  const json::Json* session = member(status, "session");
  if (session == nullptr) return {"busy", std::nullopt};
  // A null session is a clear statement that there is none, so a new one can be asked for; an
  // absent key or another non-object type says nothing and stays "busy".
  if (session->is_null()) return {"session", std::nullopt};
  if (!session->is_object()) return {"busy", std::nullopt};
  const std::optional<std::string> state = text(*session, "state");
  // Tested before the expiry, so an ended session leads to "session" even when its expires_at is
  // missing or unreadable.
  if (state == "ended") return {"session", std::nullopt};
  const std::optional<std::string> expiresText = text(*session, "expires_at");
  const std::optional<time::WallTime> expires = expiresText ? timeOf(*expiresText) : std::nullopt;
  if (!expires) return {"busy", std::nullopt};
  // A missing state is nullopt and differs from all three names, so it lands here as well as an
  // unknown one.
  if (state != "active" && state != "releasing" && state != "reserved") return {"busy", std::nullopt};

  const std::optional<std::string> id = text(*session, "session_id");
  const json::Json* config = member(*session, "config");
  // Only an active session can be refreshed; a releasing or reserved one drops to the final
  // return. An expiry equal to `now` already counts as past.
  if (*expires > now && state == "active" && id && _sessionId(*id) && config != nullptr && config->is_object()) {
    const json::Json* rules = member(*config, "split_rules");
    // Absent and null rules both become an empty list, so a session without rules matches a
    // request whose splitRules is empty.
    const json::Json sessionRules = rules == nullptr || rules->is_null() ? json::Json::array() : *rules;
    const json::Json* cities = member(*config, "city_ids");
    // City order counts here: a session with [3,7] does not match a request for {7,3}, since the
    // last city plays a different part.
    if (text(*config, "domestic_country_code") == countryCode && cities != nullptr &&
        _sameConfiguration(*cities, json::Json(cityIds)) && _sameConfiguration(sessionRules, json::Json(splitRules))) {
      return {"refresh", id};
    }
  }
  return {"session", std::nullopt};
}

// Prefers the profile policy's selection when the session does not contradict it, then what the
// session reports, then the requested list unchanged. With a policy of [7,3] and default exit 3, a
// session reporting [7,3] or nothing usable gives {7,3}, but one reporting [7] gives {7}.
std::vector<std::int64_t> FreeVpnConnection::resolveAllocatedCityIds(const json::Json& session,
                                                                     const json::Json& payload,
                                                                     const std::vector<std::int64_t>& requested) {
  const json::Json* policy = member(payload, "free_policy");
  std::optional<std::vector<std::int64_t>> valid;
  if (policy != nullptr && policy->is_object()) {
    if (const json::Json* selected = member(*policy, "selected_city_ids")) valid = parseValidIds(*selected);
  }
  std::optional<std::vector<std::int64_t>> reported;
  if (const json::Json* ids = member(session, "city_ids")) reported = parseValidIds(*ids);
  // Each fallback runs when the earlier source is invalid as well as when it is absent, so a
  // malformed top-level city_ids still lets config.city_ids, and then the single city_id, supply
  // the answer.
  if (!reported) {
    const json::Json* config = member(session, "config");
    if (config != nullptr && config->is_object()) {
      if (const json::Json* ids = member(*config, "city_ids")) reported = parseValidIds(*ids);
    }
  }
  if (!reported) {
    if (std::optional<std::int64_t> one = integer(session, "city_id"); one && *one >= 1) {
      reported = std::vector<std::int64_t>{*one};
    }
  }
  // `valid` is filled only inside the branch that checked `policy`, so testing it first is what
  // permits the dereference of `policy`. The default exit has to be the last selected city.
  if (valid && integer(*policy, "default_exit_city_id") == valid->back() && (!reported || *reported == *valid)) {
    return *valid;
  }
  if (reported) return *reported;
  return requested;
}

// Each field must be present, of the right type and equal to what was asked; the first mismatch
// gives false. The types are tested before get<>, which would otherwise throw on a value of
// another kind.
bool FreeVpnConnection::validProfile(const json::Json& payload, const std::string& sessionId,
                                     const FreeDomesticPolicy& policy, const std::vector<std::int64_t>& cityIds,
                                     std::optional<std::int64_t> expectedRateMbps) {
  if (text(payload, "profile_type") != "free" || text(payload, "free_session_id") != sessionId) return false;
  const json::Json* free = member(payload, "free_policy");
  if (free == nullptr || !free->is_object()) return false;
  const json::Json* mandatory = member(*free, "mandatory");
  if (mandatory == nullptr || !mandatory->is_boolean() || !mandatory->get<bool>()) return false;
  const std::optional<std::int64_t> rate = integer(*free, "rate_kbps");
  if (!rate || *rate <= 0) return false;
  // The profile states kilobits and the caller megabits, so an expected 5 needs a rate_kbps of
  // 5000. With no expected rate, or one of zero or less, any positive rate passes.
  if (expectedRateMbps && *expectedRateMbps > 0 && *rate != *expectedRateMbps * 1000) return false;
  const std::optional<std::int64_t> maxLocations = integer(*free, "max_locations");
  // The limit may exceed the number of cities but not fall below it: max_locations 1 with two
  // cities fails.
  if (!maxLocations || *maxLocations < static_cast<std::int64_t>(cityIds.size())) return false;
  // Must come before cityIds.back() further down, which is undefined on an empty vector.
  if (cityIds.empty() || cityIds.size() > 2) return false;
  const json::Json* selected = member(*free, "selected_city_ids");
  if (selected == nullptr || !selected->is_array() || selected->size() != cityIds.size()) return false;
  // Compared position by position, so a selection of [3,7] does not satisfy {7,3}.
  for (std::size_t i = 0; i < cityIds.size(); ++i) {
    const json::Json& item = (*selected)[i];
    if (!item.is_number_integer() || item.get<std::int64_t>() != cityIds[i]) return false;
  }
  if (integer(*free, "default_exit_city_id") != cityIds.back()) return false;

  // An absent key becomes JSON null, so fromJson is always handed all three keys and decides
  // itself what a null means.
  auto field = [free](const char* key) {
    const json::Json* v = member(*free, key);
    return v == nullptr ? json::Json() : *v;
  };
  // The profile names these fields differently from FreeDomesticPolicy: rules_version becomes
  // version and domains becomes direct_domains. Reading them through fromJson lets the result be
  // compared with `policy` field by field.
  const std::optional<FreeDomesticPolicy> read =
      FreeDomesticPolicy::fromJson(json::Json{{"version", field("rules_version")},
                                              {"country_code", field("country_code")},
                                              {"direct_domains", field("domains")}});
  return read && read->version == policy.version && read->countryCode == policy.countryCode &&
         read->directDomains == policy.directDomains;
}

// The code "free_network" settles the matter without a look at the cause; a failure with another
// code and no cause is not an outage.
bool FreeVpnConnection::apiOutage(const detail::FailureParts& failure) {
  if (failure.code() == "free_network") return true;
  const std::exception_ptr& cause = failure.cause();
  if (!cause) return false;
  // An exception_ptr can only be inspected by rethrowing it, so the catch clauses here serve as a
  // type test and nothing escapes them.
  try {
    std::rethrow_exception(cause);
  } catch (const http::HttpException& error) {
    // An HttpException without a response means no answer arrived, which counts as an outage. With
    // a response, status 0 is ruled out first and the status policy judges the rest.
    if (!error.response()) return true;
    const int status = error.response()->statusCode;
    if (status == 0) return false;
    return HttpStatusPolicy::unavailable(status);
  } catch (...) {
    return ServerDecision::classify(cause) == ApiFailureKind::unanswered;
  }
}

// Builds the service as JSON and lets ActiveService::fromJson read it, the same route a kept
// allocation takes. The "free:" prefix on the id is a contract: readKept refuses ids without it,
// and releaseTask strips it to recover the session id.
ActiveServicePtr FreeVpnConnection::freeService(const std::string& sessionId, const std::string& envelopeText,
                                                const FreeDomesticPolicy& policy) {
  json::Json artefacts = json::Json::object();
  // The envelope is stored as base64, and envelopeFor decodes it again, so the two must change
  // together.
  artefacts["config_json"] = crypto::base64Encode(crypto::asBytes(envelopeText));
  json::Json entry = json::Json::object();
  entry["id"] = "korvel-draxo";
  entry["name"] = "korvel-draxo";
  entry["artefacts"] = std::move(artefacts);
  json::Json service = json::Json::object();
  service["id"] = "free:" + sessionId;
  service["service_tier"] = "free";
  // No location text: the views name a free service without a place in the user's current
  // language when they draw it.
  service["location"] = "";
  service["protocol_id"] = "korvel-draxo";
  service["renewal_date"] = "";
  service["split_tunneling"] = true;
  service["free_domestic_policy"] = policy.toJson();
  service["protocols"] = json::Json::array({std::move(entry)});
  return ActiveService::fromJson(service);
}

}  // namespace korvel::app
