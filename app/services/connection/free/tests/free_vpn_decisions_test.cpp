// The free connection's readings of replies and profiles, as golden tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/call_results/http_status_policy.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using Ids = std::vector<std::int64_t>;

// Checks the free connection's decisions as plain functions: JSON and a fixed time go in, a
// verdict comes out, with no fixture, network or executor. The tables follow a connect in order,
// from whether to allocate or refresh a session, through which cities it got and whether its
// profile is acceptable, to what counts as an outage and the service built at the end. Most rows
// change one thing against an accepted input, so a failing row points at one rule.
json::Json js(const std::string& text) { return json::parse(text).value(); }

// In lower case on purpose: the decision table has a row with the same id in upper case, which is
// not accepted for a refresh.
const std::string kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// Noon is the reference for the expiry times below: 13:00 is an hour ahead, and 12:00 is exactly
// now.
const time::WallTime kNow = *time::toWallTime(*time::parseIso8601("2026-03-01T12:00:00Z"));

// The wanted decision is an action with a session id; the id is filled in for "refresh" and empty
// for the other two.
struct DecisionCase {
  const char* name;
  std::string status;
  std::vector<json::Json> rules;
  FreeVpnConnection::Decision want;
};

// "refresh" needs a running session with a valid id and the same configuration. "session" is the
// answer when there is no session, it has ended, is releasing or has expired, or it differs from
// what is asked. "busy" covers replies that cannot be judged, such as a missing session key, an
// unknown state or an unreadable expiry.
TEST(FreeVpnDecisionTest, ChoosesBusySessionOrRefresh) {
  const std::string active =
      R"({"session":{"state":"active","expires_at":"2026-03-01T13:00:00Z","session_id":")" + kId +
      R"(","config":{"domestic_country_code":"DE","city_ids":[3,7],"split_rules":[{"a":1,"b":2}]}}})";
  // The keys are in the opposite order to those in the session, so the refresh row also shows that
  // key order does not count.
  const std::vector<json::Json> rules{js(R"({"b":2,"a":1})")};
  // A null session and a missing session key are different answers: the first says that there is
  // none, the second says nothing. In the "expired" row the expiry equals the current time, so a
  // session is over at that very instant, not after it.
  const std::vector<DecisionCase> cases{
      {"no session key", R"({})", rules, {"busy", {}}},
      {"null session", R"({"session":null})", rules, {"session", {}}},
      {"session not an object", R"({"session":[1]})", rules, {"busy", {}}},
      {"ended", R"({"session":{"state":"ended"}})", rules, {"session", {}}},
      {"reserved without expiry", R"({"session":{"state":"reserved"}})", rules, {"busy", {}}},
      {"unparsable expiry", R"({"session":{"state":"active","expires_at":"soon"}})", rules, {"busy", {}}},
      {"unknown state", R"({"session":{"state":"paused","expires_at":"2026-03-01T13:00:00Z"}})", rules, {"busy", {}}},
      {"same configuration, key order aside", active, rules, {"refresh", kId}},
      {"other split rules", active, {js(R"({"a":1,"b":3})")}, {"session", {}}},
      {"expired",
       R"({"session":{"state":"active","expires_at":"2026-03-01T12:00:00Z","session_id":")" + kId +
           R"(","config":{"domestic_country_code":"DE","city_ids":[3,7],"split_rules":[{"a":1,"b":2}]}}})",
       rules,
       {"session", {}}},
      {"releasing", R"({"session":{"state":"releasing","expires_at":"2026-03-01T13:00:00Z"}})", rules, {"session", {}}},
      {"upper-case session id",
       R"({"session":{"state":"active","expires_at":"2026-03-01T13:00:00Z","session_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","config":{"domestic_country_code":"DE","city_ids":[3,7],"split_rules":[{"a":1,"b":2}]}}})",
       rules,
       {"session", {}}},
  };
  for (const DecisionCase& c : cases) {
    EXPECT_EQ(FreeVpnConnection::allocationDecision(js(c.status), {3, 7}, "DE", c.rules, kNow), c.want) << c.name;
  }
  // Null split rules in the session read as none.
  const std::string noRules = R"({"session":{"state":"active","expires_at":"2026-03-01T13:00:00Z","session_id":")" +
                              kId + R"(","config":{"domestic_country_code":"DE","city_ids":[7],"split_rules":null}}})";
  EXPECT_EQ(FreeVpnConnection::allocationDecision(js(noRules), {7}, "DE", {}, kNow),
            (FreeVpnConnection::Decision{"refresh", kId}));
  // The same session asked for with another country is not refreshed, even though cities and rules
  // match.
  EXPECT_EQ(FreeVpnConnection::allocationDecision(js(noRules), {7}, "RU", {}, kNow).action, "session");
}

// Objects compare by content at any depth, while lists compare position by position. For cities
// this means that [3,7] and [7,3] are two configurations.
TEST(FreeVpnDecisionTest, SameConfigurationIgnoresKeyOrderButNotListOrder) {
  EXPECT_TRUE(
      FreeVpnConnection::_sameConfiguration(js(R"([{"x":{"b":1,"a":[2,1]}}])"), js(R"([{"x":{"a":[2,1],"b":1}}])")));
  EXPECT_FALSE(FreeVpnConnection::_sameConfiguration(js(R"([{"a":[1,2]}])"), js(R"([{"a":[2,1]}])")));
  EXPECT_FALSE(FreeVpnConnection::_sameConfiguration(js("[3,7]"), js("[7,3]")));
  // An integer and a fractional number differ here even when their values are equal.
  EXPECT_FALSE(FreeVpnConnection::_sameConfiguration(js("[1]"), js("[1.0]")));
}

// Holds the session and the profile payload as text; the requested cities are {3, 7} for all rows.
struct CitiesCase {
  const char* name;
  std::string session;
  std::string payload;
  Ids want;
};

// The profile's cities count when the session does not contradict them. Otherwise the session's
// list is tried, then the list in its configuration, then its single city, and last the requested
// cities. An invalid entry is passed over instead of ending the search: with city_ids [0] and a
// configuration of [5], the result is {5}.
TEST(FreeVpnDecisionTest, ResolvesTheAllocatedCities) {
  const std::vector<CitiesCase> cases{
      {"profile and session agree on one city",
       R"({"city_ids":[7]})",
       R"({"free_policy":{"selected_city_ids":[7],"default_exit_city_id":7}})",
       {7}},
      {"profile alone", R"({})", R"({"free_policy":{"selected_city_ids":[3,7],"default_exit_city_id":7}})", {3, 7}},
      {"profile's exit disagrees: the session's",
       R"({"city_ids":[7]})",
       R"({"free_policy":{"selected_city_ids":[3,7],"default_exit_city_id":3}})",
       {7}},
      {"session and profile differ: the session's",
       R"({"city_ids":[9]})",
       R"({"free_policy":{"selected_city_ids":[7],"default_exit_city_id":7}})",
       {9}},
      {"the session's configuration", R"({"city_ids":[0],"config":{"city_ids":[5]}})", R"({})", {5}},
      {"the session's one city", R"({"city_id":8})", R"({"free_policy":"x"})", {8}},
      {"nothing valid: the requested",
       R"({"city_ids":[4,4],"city_id":0})",
       R"({"free_policy":{"selected_city_ids":[1,2,3]}})",
       {3, 7}},
  };
  for (const CitiesCase& c : cases) {
    EXPECT_EQ(FreeVpnConnection::resolveAllocatedCityIds(js(c.session), js(c.payload), {3, 7}), c.want) << c.name;
  }
}

// Nothing is converted or repaired: a fraction, a number in quotes or an object is refused, and so
// is a whole list with one bad or repeated entry.
TEST(FreeVpnDecisionTest, ValidIdsAreOneOrTwoDistinctPositiveIntegers) {
  EXPECT_EQ(FreeVpnConnection::parseValidIds(js("[4]")), Ids{4});
  EXPECT_EQ(FreeVpnConnection::parseValidIds(js("[4,9]")), (Ids{4, 9}));
  for (const char* bad : {"[4,4]", "[0]", "[]", "[1,2,3]", "[1.5]", "[\"4\"]", "{}", "[-1]"}) {
    EXPECT_FALSE(FreeVpnConnection::parseValidIds(js(bad))) << bad;
  }
}

// Filled by position: version, country, domains. These must equal the values in profile() below,
// or the "as asked" row fails.
const FreeDomesticPolicy kPolicy{"de-2026.3", "DE", {"bund.de", "elster.de"}};

// Builds a fresh profile on each call and then applies the row's change, so one row cannot affect
// the next. Without a change it is the accepted profile.
json::Json profile(const std::function<void(json::Json&)>& change = {}) {
  json::Json p = js(R"({"profile_type":"free","free_session_id":")" + kId +
                    R"(","free_policy":{"mandatory":true,"rate_kbps":10000,"max_locations":2,"selected_city_ids":[3,7],
                       "default_exit_city_id":7,"rules_version":"de-2026.3","country_code":"DE",
                       "domains":["bund.de","elster.de"]}})");
  if (change) change(p);
  return p;
}

// The limit is given in thousands of the profile's unit: 10 matches a rate_kbps of 10000, and 5000
// is refused. Without a limit the rate is not compared, but it must still be positive, as the "no
// rate" row shows.
TEST(FreeVpnDecisionTest, ValidProfileMatchesSessionCitiesRateAndPolicy) {
  struct Case {
    const char* name;
    std::function<void(json::Json&)> change;
    std::optional<std::int64_t> rate;
    bool valid;
  };
  // Order counts for cities and for domains. The exit must be the last selected city: 3 is among
  // [3,7] and is refused all the same. A max_locations of 1 is too small for the two cities asked
  // for.
  const std::vector<Case> cases{
      {"as asked", {}, 10, true},
      {"rate not compared without limits", [](json::Json& p) { p["free_policy"]["rate_kbps"] = 5000; }, std::nullopt,
       true},
      {"rate other than the limits", [](json::Json& p) { p["free_policy"]["rate_kbps"] = 5000; }, 10, false},
      {"paid profile", [](json::Json& p) { p["profile_type"] = "paid"; }, 10, false},
      {"another session", [](json::Json& p) { p["free_session_id"] = "x"; }, 10, false},
      {"not mandatory", [](json::Json& p) { p["free_policy"]["mandatory"] = false; }, 10, false},
      {"no rate", [](json::Json& p) { p["free_policy"]["rate_kbps"] = 0; }, std::nullopt, false},
      {"too few locations", [](json::Json& p) { p["free_policy"]["max_locations"] = 1; }, 10, false},
      {"cities in another order", [](json::Json& p) { p["free_policy"]["selected_city_ids"] = js("[7,3]"); }, 10,
       false},
      {"another exit", [](json::Json& p) { p["free_policy"]["default_exit_city_id"] = 3; }, 10, false},
      {"other rules version", [](json::Json& p) { p["free_policy"]["rules_version"] = "de-2026.4"; }, 10, false},
      {"domains in another order",
       [](json::Json& p) { p["free_policy"]["domains"] = js(R"(["elster.de","bund.de"])"); }, 10, false},
      {"lower-case country", [](json::Json& p) { p["free_policy"]["country_code"] = "de"; }, 10, false},
      {"no free policy", [](json::Json& p) { p.erase("free_policy"); }, 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreeVpnConnection::validProfile(profile(c.change), kId, kPolicy, {3, 7}, c.rate), c.valid) << c.name;
  }
}

TEST(FreeVpnDecisionTest, ApiOutageIsNoAnswerOrAServerFault) {
  // With a status, the failure looks like an answer from the server; without one, like a
  // connection that was not made.
  auto failing = [](std::optional<int> status, std::optional<std::string> code = std::nullopt) {
    std::exception_ptr cause;
    if (status) {
      http::Response r;
      r.statusCode = *status;
      cause = std::make_exception_ptr(http::HttpException::badStatus(r));
    } else {
      cause = std::make_exception_ptr(http::HttpException::transport(http::FailureKind::connectionError, nullptr, {}));
    }
    return DataOrFailure<json::Json>::failure("m", cause, code);
  };
  EXPECT_TRUE(FreeVpnConnection::apiOutage(failing(429)));
  EXPECT_TRUE(FreeVpnConnection::apiOutage(failing(503)));
  EXPECT_TRUE(FreeVpnConnection::apiOutage(failing(500)));
  EXPECT_TRUE(FreeVpnConnection::apiOutage(failing(std::nullopt)));
  EXPECT_FALSE(FreeVpnConnection::apiOutage(failing(404)));
  // A request time-out is transient, but the server answered: no outage.
  EXPECT_FALSE(FreeVpnConnection::apiOutage(failing(408)));
  // Keeps the outage reading in step with the shared status policy: if one of them changes for any
  // of these codes, this fails. The explicit checks around it pin the actual answers, so both
  // cannot drift together unnoticed.
  for (int status : {400, 401, 403, 404, 408, 409, 429, 500, 502, 503, 599}) {
    EXPECT_EQ(FreeVpnConnection::apiOutage(failing(status)), HttpStatusPolicy::unavailable(status)) << status;
  }
  EXPECT_FALSE(FreeVpnConnection::apiOutage(failing(409)));
  // With no exception to look at, the code decides: "free_network" is an outage, while
  // "free_unavailable" is an answer.
  EXPECT_TRUE(FreeVpnConnection::apiOutage(DataOrFailure<json::Json>::expected("m", "free_network")));
  EXPECT_FALSE(FreeVpnConnection::apiOutage(DataOrFailure<json::Json>::expected("m", "free_unavailable")));
  // An exception that is not an HTTP one carries no status, so it is read as no answer from the
  // server.
  EXPECT_TRUE(FreeVpnConnection::apiOutage(
      DataOrFailure<json::Json>::failure("m", std::make_exception_ptr(std::runtime_error("socket")))));
}

// The service is built from the session id, the configuration text and the policy alone, so its
// id, flags and protocol must follow from these without another request.
TEST(FreeVpnDecisionTest, TheFreeServiceOfASession) {
  const ActiveServicePtr s = FreeVpnConnection::freeService(kId, R"({"schema_version":1})", kPolicy);
  EXPECT_EQ(s->id(), "free:" + kId);
  EXPECT_TRUE(s->isFree());
  EXPECT_TRUE(s->splitTunneling());
  EXPECT_EQ(s->locationLabel(), "") << "a service holds no text the views must translate";
  EXPECT_EQ(s->protocolId(), "korvel-draxo");
  // Must stop the test on failure, since the next check reads the first element.
  ASSERT_EQ(s->serviceProtocols().size(), 1u);
  EXPECT_EQ(s->serviceProtocols()[0].firstArtefactByKeys({"config_json"}), "eyJzY2hlbWFfdmVyc2lvbiI6MX0=");
  // The policy travels inside the service's JSON, so it can be read back from there.
  EXPECT_EQ(s->toJson()["free_domestic_policy"], kPolicy.toJson());
  EXPECT_FALSE(s->enrollmentRequired());
}

}  // namespace
}  // namespace korvel::app
