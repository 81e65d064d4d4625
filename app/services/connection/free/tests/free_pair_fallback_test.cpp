// The free tier's pair fallback: which failures are retried, which entry a pair takes for
// Russian and Iranian users, the user's explicit single choice, and the home screen's retry
// on virtual time against a scripted backend (what it pins, saves and records).

#include "app/services/connection/free/free_pair_fallback.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/free/tests/free_backend_script.h"
#include "app/utils/testing/scoped_connection_state.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using testing::FreeBackendScript;
using testing::js;

// One table checks two functions, because reading a code and deciding on a retry are separate.
// "free_error:carrier_timeout" reads as "timeout" and is still not retried, while "draxo_timeout"
// gives the same code and is.
TEST(FreePairFallbackCodes, WhichFailuresAreTheTunnels) {
  struct Case {
    std::optional<std::string> detail;
    std::string code;
    bool retried;
  };
  // A leading "connect.", "error:" or "draxo_" does not end up in the code, so
  // "connect.draxo_carrier" becomes "carrier" and "DRAXO_START_TIMEOUT: no carrier" becomes
  // "start_timeout". Words must match whole: "carrier_closedness" is "other" although it begins
  // with a known code. Each row that reads "other" is also a row that is not retried.
  const std::vector<Case> cases = {
      {std::nullopt, "other", false},
      {"", "other", false},
      {"   ", "other", false},
      // The attempt facts already read "timeout" in any letter case.
      {"free_error:carrier_timeout", "timeout", false},
      {"free_error:free_unavailable", "other", false},
      {"connect.carrier_closed: the node hung up", "carrier_closed", true},
      {"error:node_unreachable (no route)", "node_unreachable", true},
      {"Start TIMEOUT after 30s", "timeout", true},
      {"carrier failure: socket", "carrier_socket", true},
      {"DRAXO_START_TIMEOUT: no carrier", "start_timeout", true},
      {"draxo_carrier", "carrier", true},
      {"connect.draxo_carrier", "carrier", true},
      {"draxo_timeout", "timeout", true},
      {"invalid_profile: signature", "other", false},
      {"carrier_closedness", "other", false},
      {"ab", "other", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail.value_or("<none>"));
    // reasonCode gets a plain text, so a missing detail goes in as the empty one; isTunnelFailure
    // gets the optional itself, which keeps the missing and the empty detail apart as two cases.
    EXPECT_EQ(FreePairFallback::reasonCode(c.detail.value_or("")), c.code);
    EXPECT_EQ(FreePairFallback::isTunnelFailure(c.detail), c.retried);
  }
}

// An empty label falls back to the city code. Reading the code for the label and then moving it
// into cityCode is sound because braced initialisers are evaluated in order; with cityCode placed
// before label, the label could come out empty.
FreeVpnLocation at(std::int64_t id, std::string country, std::string code, std::string label = "",
                   bool available = true) {
  return FreeVpnLocation{.cityId = id,
                         .label = label.empty() ? code : label,
                         .countryCode = std::move(country),
                         .available = available,
                         .cityCode = std::move(code)};
}

// Pairs are written {entry, exit}: the last saved city is the exit and stays, and what is tested
// is the entry put before it. An empty result means that there is nothing to retry with.
TEST(FreePairFallbackRoutes, TheEntryOfAPair) {
  const FreeVpnLocation exitDe = at(9, "DE", "fra1");
  // The order matters: mow1 stands first among the Russian cities, so a single saved route gets
  // city 1, whereas a saved pair goes by the preference list and passes mow1 over.
  const std::vector<FreeVpnLocation> russia = {exitDe, at(1, "RU", "mow1"), at(2, "RU", "ovb1"), at(3, "RU", "kaz1"),
                                               at(4, "RU", "led1")};
  FreeVpnCapabilities none;
  FreeVpnCapabilities recommendsLed;
  // City 4 is led1, the last of the list, so a result of {4, 9} for a single route can come from
  // the recommendation and not from the position in the list.
  recommendsLed.recommendedEntryCityId = 4;
  using Pair = std::optional<std::vector<std::int64_t>>;
  struct Case {
    std::string name;
    FreeVpnCapabilities capabilities;
    std::vector<std::int64_t> saved;
    std::string country;
    std::vector<FreeVpnLocation> locations;
    Pair pair;
  };
  // With {2, 9} saved, entry 2 (ovb1) has just failed and is left out, so kaz1 (3) is next, or
  // led1 (4) where kaz1 is missing. With {4, 9} saved, the recommended 4 is itself the failed
  // entry, and ovb1 (2) is taken. Without a usable home city, a listed code abroad serves, such as
  // "kaz" in TR; "ams" is on neither country's list. An exit that is unknown, has no country or
  // lies in the home country gives no pair.
  const std::vector<Case> cases = {
      // The preference list reorders only a saved pair: a single route takes the first.
      {"ru_single_first_in_list", none, {9}, "RU", russia, Pair({1, 9})},
      {"ru_pair_prefers_kaz1_after_the_saved_ovb1", none, {2, 9}, "RU", russia, Pair({3, 9})},
      {"ru_pair_without_kaz1_takes_led1", none, {2, 9}, "RU", {exitDe, at(1, "RU", "mow1"), at(2, "RU", "ovb1"), at(4, "RU", "led1")},
       Pair({4, 9})},
      {"ru_recommended_entry", recommendsLed, {9}, "RU", russia, Pair({4, 9})},
      {"ru_recommended_is_the_saved_entry", recommendsLed, {4, 9}, "RU", russia, Pair({2, 9})},
      {"ru_unavailable_home_city_skipped", none, {9}, "RU", {exitDe, at(1, "RU", "mow1", "", false), at(2, "RU", "ovb1")},
       Pair({2, 9})},
      {"ru_without_home_city_takes_a_listed_code", none, {9}, "RU", {exitDe, at(5, "NL", "ams"), at(6, "TR", "kaz")},
       Pair({6, 9})},
      {"ru_without_home_city_or_code", none, {9}, "RU", {exitDe, at(5, "NL", "ams")}, std::nullopt},
      {"ir_ist_before_dxb", none, {9}, "IR", {exitDe, at(7, "AE", "dxb"), at(8, "TR", "ist")}, Pair({8, 9})},
      {"ir_label_matches_a_code", none, {9}, "IR", {exitDe, at(7, "NL", "ams"), at(8, "TR", "", "Istanbul")}, Pair({8, 9})},
      {"ir_last_resort_country", none, {9}, "IR", {exitDe, at(7, "NL", "ams"), at(8, "FI", "tmp")}, Pair({8, 9})},
      {"ir_nothing_usable", none, {9}, "IR", {exitDe, at(7, "NL", "ams")}, std::nullopt},
      {"exit_without_country", none, {9}, "RU", {at(9, "", "fra1"), at(1, "RU", "mow1")}, std::nullopt},
      {"exit_at_home", none, {1}, "RU", russia, std::nullopt},
      {"exit_unknown", none, {99}, "RU", russia, std::nullopt},
      {"other_home_country", none, {9}, "DE", russia, std::nullopt},
      {"no_cities", none, {}, "RU", russia, std::nullopt},
      {"three_cities", none, {1, 2, 9}, "RU", russia, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FreePairFallback::pairFor(c.capabilities, c.saved, c.country, c.locations), c.pair);
  }
}

class FreePairFallbackTest : public testing::AccountTestWorld {
 protected:
  // The saved route is the single city 21 in NL with RU as home country, so the expected pair is
  // {41, 21}: 41 is the first available Russian city listed. The RU domestic profile is needed as
  // well, since without a policy for the country no retry takes place.
  FreePairFallbackTest() {
    // The records of FreeVpnConnection belong to the process, so a route override or last error
    // left by an earlier test would otherwise reach this one.
    FreeVpnConnection::reset();
    backend.clock = &clock;
    backend.config = js(R"({"city_ids":[21],"domestic_country_code":"RU","split_rules":[{"domain":"a.ru"}],
                           "config_revision":"rev-1"})");
    backend.capabilities = js(R"({"available":true,"limits":{"max_clients":1,"rate_mbps":10},
        "domestic_profiles":[{"country_code":"RU","rules_version":"ru-1","domains":["gosuslugi.ru"]}]})");
    backend.locations = js(R"([{"city_id":21,"label":"ams","country_code":"NL","city_code":"ams","available":true},
                               {"city_id":41,"label":"Moscow","country_code":"RU","city_code":"mow1","available":true},
                               {"city_id":42,"label":"Novosibirsk","country_code":"RU","city_code":"ovb1","available":true}])");
    fake->setHandler([this](const http::FakeRequest& r) { return backend.answer(r); });
    signIn(token("owner-1"), "r1");
  }
  ~FreePairFallbackTest() override {
    // Work still queued runs here, while the backend that the handler reaches through this is
    // alive; members are destroyed after this body. The reset comes second so that late work
    // leaves no record behind.
    executor.runUntilIdle();
    FreeVpnConnection::reset();
  }

  std::size_t requests(const std::string& method, const std::string& action) const {
    std::size_t n = 0;
    for (const auto& r : fake->requests()) {
      // Compares the beginning of the address, so that a save with a query such as
      // "?base_revision=rev-1" counts as "config" too.
      if (r.method == method && r.url.starts_with(url("/free-vpn/" + action))) ++n;
    }
    return n;
  }
  std::vector<std::string> attempts() const {
    std::vector<std::string> out;
    for (const auto& line : logs.withTag("free_analytics")) out.push_back(line.text);
    return out;
  }

  // The home screen's connect: what the allocation would have been asked for.
  FreePairFallback::Retry connectAnswering(bool connected) {
    return [this, connected] {
      // Takes the override as an allocation for the saved route {21} would, at the moment the
      // retry runs, and keeps it for the test to look at. It has to happen inside the callback:
      // once retryOnHome is over the override is gone.
      pinned = FreeVpnConnection::_consumeRouteOverride({21});
      return toolkit::async::makeReadyFuture(connected);
    };
  }

  testing::ScopedConnectionState controller;
  FreeBackendScript backend;
  // What the last retry found pinned; empty when no retry ran or when it found no override.
  std::optional<std::vector<std::int64_t>> pinned;
};

TEST_F(FreePairFallbackTest, TheExplicitSingleChoiceIsPerOwner) {
  EXPECT_EQ(FreePairFallback::_explicitKey("owner-1"), "free_single_explicit_v1:owner-1");
  await(FreePairFallback::rememberChoice({12}, true, "owner-1"));
  EXPECT_TRUE(await(FreePairFallback::isExplicitSingle("owner-1", 12)));
  EXPECT_FALSE(await(FreePairFallback::isExplicitSingle("owner-1", 13)));
  EXPECT_FALSE(await(FreePairFallback::isExplicitSingle("owner-2", 12)));
  // Reads the raw preference to pin the stored form, the city's id as an integer under the owner's
  // key. A change of key or type would lose the choices already stored on devices.
  EXPECT_EQ(await(Preferences::getInstance())->getInt("free_single_explicit_v1:owner-1"), 12);

  // The same city chosen without the explicit flag withdraws the earlier choice.
  await(FreePairFallback::rememberChoice({12}, false, "owner-1"));
  EXPECT_FALSE(await(FreePairFallback::isExplicitSingle("owner-1", 12)));
  await(FreePairFallback::rememberChoice({12}, true, "owner-1"));
  // A pair is no single choice, so it removes the record even with the flag set. The single choice
  // is stored again just before, to give this call something to remove.
  await(FreePairFallback::rememberChoice({3, 12}, true, "owner-1"));
  EXPECT_FALSE(await(Preferences::getInstance())->getInt("free_single_explicit_v1:owner-1"));

  // Without an owner nothing can be looked up later, even though the call itself succeeds.
  await(FreePairFallback::rememberChoice({12}, true, ""));
  EXPECT_FALSE(await(FreePairFallback::isExplicitSingle("", 12)));
}

TEST_F(FreePairFallbackTest, AWorkingPairIsSavedAndRecorded) {
  const std::optional<bool> taken =
      await(FreePairFallback::retryOnHome("connect.carrier_closed: eof", [] { return true; }, connectAnswering(true)));
  // The result has three states: empty for no retry, false for a retry that failed, true for one
  // that connected. Comparing with a full optional tells the last two apart.
  ASSERT_EQ(taken, std::optional<bool>(true));
  EXPECT_EQ(pinned, (std::vector<std::int64_t>{41, 21})) << "the allocation was asked for the pair";
  EXPECT_FALSE(FreeVpnConnection::_consumeRouteOverride({21})) << "the override went with the retry";
  EXPECT_EQ(backend.config["city_ids"], js("[41,21]"));
  // The scripted save replaces the whole configuration and takes missing rules as an empty list.
  // The rule for "a.ru" survives only if the fallback sends the user's rules along with the new
  // cities, and the same goes for the country below.
  EXPECT_EQ(backend.config["split_rules"], js(R"([{"domain":"a.ru"}])"));
  EXPECT_EQ(backend.config["domestic_country_code"], "RU");
  // The whole line is compared, so a renamed, reordered or added field shows up here. "after"
  // carries the code read from the failure, not its full text: "connect.carrier_closed: eof" is
  // logged as "carrier_closed".
  EXPECT_EQ(attempts(), std::vector<std::string>{"free_connect_attempt placement=home route_points=2 "
                                                 "auto_pair_fallback=true outcome=connected persisted=true "
                                                 "explicit_single=false after=carrier_closed"});
}

TEST_F(FreePairFallbackTest, AnExplicitSingleRouteIsNotSavedOver) {
  await(FreePairFallback::rememberChoice({21}, true, "owner-1"));
  const std::optional<bool> taken =
      await(FreePairFallback::retryOnHome("node_unreachable", [] { return true; }, connectAnswering(true)));
  ASSERT_EQ(taken, std::optional<bool>(true));
  // The pair connected, yet the saved configuration stays as it was: the user's explicit choice of
  // 21 outranks a fallback that worked once, and that choice is still on record afterwards.
  EXPECT_EQ(requests("PUT", "config"), 0u);
  EXPECT_TRUE(await(FreePairFallback::isExplicitSingle("owner-1", 21)));
  EXPECT_EQ(attempts(), std::vector<std::string>{"free_connect_attempt placement=home route_points=2 "
                                                 "auto_pair_fallback=true outcome=connected persisted=false "
                                                 "explicit_single=true after=node_unreachable"});

  // A pair that failed is recorded and not saved either.
  logs.clear();
  // Withdraws the explicit choice first, so that the missing save below is due to the failed
  // connect alone.
  await(FreePairFallback::rememberChoice({21}, false, "owner-1"));
  EXPECT_EQ(await(FreePairFallback::retryOnHome("timeout", [] { return true; }, connectAnswering(false))),
            std::optional<bool>(false));
  EXPECT_EQ(requests("PUT", "config"), 0u);
  EXPECT_EQ(attempts().size(), 1u);
  EXPECT_NE(attempts()[0].find("outcome=failed persisted=false"), std::string::npos);
}

TEST_F(FreePairFallbackTest, NoRetryWithoutATunnelFailureAPlanOrTheCaller) {
  int connects = 0;
  const FreePairFallback::Retry counting = [&connects] {
    ++connects;
    return toolkit::async::makeReadyFuture(true);
  };
  // EXPECT_FALSE on an optional<bool> asks whether it is empty, not whether its value is false. A
  // retry that ran and failed would therefore not pass here.
  EXPECT_FALSE(await(FreePairFallback::retryOnHome("free_error:carrier_timeout", [] { return true; }, counting)));
  EXPECT_TRUE(fake->requests().empty());
  // This failure would be retried, but the caller's test already says no, and it is asked before
  // the first request goes out.
  EXPECT_FALSE(await(FreePairFallback::retryOnHome("timeout", [] { return false; }, counting)));
  EXPECT_TRUE(fake->requests().empty());

  struct Case {
    std::string name;
    std::function<void()> arrange;
  };
  // Each row takes away one thing that the plan needs and leaves the rest in working order. In
  // "no_entry" the exit is the one city listed, and in "malformed_rules" a rule is a text where an
  // object is expected.
  const std::vector<Case> cases = {
      {"home_country_not_ru_or_ir", [this] { backend.config["domestic_country_code"] = "DE"; }},
      {"config_refused", [this] { backend.scripted["GET config"] = {FreeBackendScript::refusal(503, "free_network")}; }},
      {"capabilities_not_ready", [this] { backend.capabilities["available"] = false; }},
      {"no_policy_for_the_country", [this] { backend.capabilities["domestic_profiles"] = json::Json::array(); }},
      {"locations_refused",
       [this] { backend.scripted["GET locations"] = {FreeBackendScript::refusal(503, "free_network")}; }},
      {"no_entry", [this] { backend.locations = js(R"([{"city_id":21,"country_code":"NL","city_code":"ams"}])"); }},
      {"malformed_rules", [this] { backend.config["split_rules"] = js(R"(["a.ru"])"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy also holds the queued replies, so putting it back drops a refusal that a case left
    // unused. Assigning in place keeps the handler valid, as it reads this same member.
    const FreeBackendScript original = backend;
    c.arrange();
    EXPECT_FALSE(await(FreePairFallback::retryOnHome("timeout", [] { return true; }, counting)));
    backend = original;
  }
  // Checked once for all rows: a plan that fell through must neither connect nor leave an attempt
  // in the log.
  EXPECT_EQ(connects, 0);
  EXPECT_TRUE(attempts().empty());
}

TEST_F(FreePairFallbackTest, AThrowingRetryUnpinsTheRouteAndRecordsNothing) {
  // Throws during the call itself, before there is a future to carry the error; retryOnHome still
  // has to hand it on through its own future, which settle looks at without rethrowing.
  const FreePairFallback::Retry throwing = []() -> toolkit::async::Future<bool> {
    throw std::runtime_error("connect broke");
  };
  const auto retried = settle(FreePairFallback::retryOnHome("timeout", [] { return true; }, throwing));
  EXPECT_TRUE(retried.hasError());
  // This retry never took the override, so its absence shows that retryOnHome clears it by itself
  // on failure. Left in place, it would send a later allocation over the pair.
  EXPECT_FALSE(FreeVpnConnection::_consumeRouteOverride({21}));
  EXPECT_TRUE(attempts().empty());
  EXPECT_EQ(requests("PUT", "config"), 0u);
}

}  // namespace
}  // namespace korvel::app
