/*
 * Checks how offers, price hints, return windows and route nodes are read, written and compared,
 * and which card state an offer leads to. Inputs are JSON literals or records built in place, and
 * the written form is checked for key order as well as values. Table rows carry a trace text, so a
 * failing row names itself. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "app/features/nopay/offer/records/nopay_card_state.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Unwraps the parse result without asking whether it succeeded, so it is meant for well-formed
// literals.
json::Json parsed(const std::string& text) { return json::parse(text).value(); }

// Keeps the keys in the order in which the object iterates them, so comparing the vector checks
// the written order and not just the set of keys.
std::vector<std::string> keysOf(const json::Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Reads an empty object first, then one full of wrong types and unfamiliar words; neither read may
// throw.
TEST(NopayOfferRecordsTest, OfferReadsLenientlyWithItsDefaults) {
  const NopayOffer bare = NopayOffer::fromJson(json::Json::object());
  EXPECT_EQ(bare.contract, "");
  EXPECT_FALSE(bare.eligible);
  EXPECT_FALSE(bare.reason);
  EXPECT_EQ(bare.offerTtlS, 86400);
  EXPECT_FALSE(bare.priceHint);
  EXPECT_EQ(bare.doorsScope, NopayDoorsScope::nopay);
  EXPECT_EQ(bare.returnWindow, NopayReturnWindow{});
  EXPECT_FALSE(bare.serverNow);

  // Leniency differs by type: minutes 14.9 is cut to 14, but the text "600" is not converted to a
  // number and the text "true" does not count as a flag. The price hint given as text and the
  // window given as an array count as absent.
  const NopayOffer odd = NopayOffer::fromJson(parsed(
      R"({"contract": 1, "eligible": "true", "reason": "sleepy", "flow": "b", "arm": 3, "minutes": 14.9,
          "offer_ttl_s": "600", "price_hint": "cheap", "doors_scope": "all", "return_window": [],
          "server_now": "2026-03-05T09:09:02.045+02:00"})"));
  EXPECT_EQ(odd.contract, "");
  EXPECT_FALSE(odd.eligible);
  EXPECT_EQ(odd.reason, NopayOfferReason::disabled) << "a word that names no reason";
  EXPECT_FALSE(odd.flow) << "flow words are case-sensitive";
  EXPECT_FALSE(odd.arm);
  EXPECT_EQ(odd.minutes, 14);
  EXPECT_EQ(odd.offerTtlS, 86400);
  EXPECT_FALSE(odd.priceHint);
  EXPECT_EQ(odd.doorsScope, NopayDoorsScope::all);
  EXPECT_FALSE(odd.returnWindow.open);
  ASSERT_TRUE(odd.serverNow);
  // 09:09:02.045 at +02:00 is 07:09:02.045 in UTC, with the milliseconds kept.
  EXPECT_EQ(time::toUnixMillis(*odd.serverNow), 1772694542045) << "converted to UTC";

  struct Contract {
    const char* text;
    bool supported;
  };
  // "nopay-1." passes because nothing after the dot is examined, and "NOPAY-1" fails because the
  // comparison minds case.
  for (const Contract& c : std::vector<Contract>{{"nopay-1", true}, {"nopay-1.4", true}, {"nopay-1.", true},
                                                 {"nopay-12", false}, {"nopay-2", false}, {"nopay-1x", false},
                                                 {"NOPAY-1", false}, {"", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NopayOffer{.contract = c.text}.contractSupported(), c.supported);
  }
}

TEST(NopayOfferRecordsTest, OfferWrittenInOrderReadsBack) {
  // The input lacks some members at each level, so the output shows both treatments of absence:
  // null in the offer, the hint and the route node, no key at all in the return window.
  const NopayOffer full = NopayOffer::fromJson(parsed(
      R"({"contract": "nopay-1.2", "eligible": true, "flow": "B", "arm": "t1", "audience": "signed_in_no_service",
          "minutes": 15, "offer_id": "of-1", "offer_ttl_s": 600,
          "price_hint": {"route": "store", "currency": "EUR", "one": "4.99", "pair": "8.99", "trial_days": 3,
                         "trial_available": true, "pair_available": true,
                         "store_products": {"one": "p.one", "one_trial": {"ios": "p.ios"}, "pair": "p.pair"}},
          "return_window": {"open": true, "used_s": 300, "mode": "pair",
                            "exit": {"cid": "fra-1", "country": "DE", "rank": 2},
                            "closes_at": "2026-03-05T08:00:00Z"},
          "server_now": "2026-03-05T07:09:02.045Z"})"));
  const json::Json written = full.toJson();
  // "doors_scope" is listed although the input has none, because its default is written.
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{"contract", "eligible", "reason", "flow", "arm", "audience",
                                                       "minutes", "offer_id", "offer_ttl_s", "price_hint",
                                                       "doors_scope", "return_window", "server_now"}));
  EXPECT_TRUE(written["reason"].is_null());
  EXPECT_EQ(written["server_now"], "2026-03-05T07:09:02.045Z");
  EXPECT_EQ(keysOf(written["price_hint"]),
            (std::vector<std::string>{"route", "currency", "one", "pair", "trial_days", "trial_available",
                                      "pair_available", "store_products"}));
  EXPECT_EQ(written["price_hint"]["store_products"].dump(),
            R"({"one":"p.one","one_trial":{"ios":"p.ios","android_offer":null},"pair":"p.pair"})");
  // "ended_at" and "entry" had no value and are left out; "bonus_available" had none either but is
  // a plain flag, so it is written as false.
  EXPECT_EQ(keysOf(written["return_window"]),
            (std::vector<std::string>{"open", "used_s", "mode", "exit", "bonus_available", "closes_at"}));
  EXPECT_EQ(written["return_window"]["exit"].dump(),
            R"({"cid":"fra-1","label":"","country":"DE","country_name":"","city_name":"","rank":2})");
  // Comparing whole records catches a member that toJson drops or writes under a key fromJson does
  // not read, provided its value here differs from the default.
  EXPECT_EQ(NopayOffer::fromJson(written), full);

  const NopayOffer bare = NopayOffer::fromJson(json::Json::object());
  EXPECT_FALSE(bare.toJson().contains("server_now"));
  // The nulls written for absent optionals have to read as absent again, or an offer restored from
  // its JSON would differ from the one stored.
  EXPECT_EQ(NopayOffer::fromJson(bare.toJson()), bare);
}

TEST(NopayOfferRecordsTest, PriceHintRoutesProductsAndEquality) {
  struct Route {
    const char* json;
    NopayPriceRoute route;
    const char* written;
  };
  // The written word has its own column because it does not always name the route read: "Store"
  // and a missing route both read as unknown and are written as "none".
  for (const Route& r : std::vector<Route>{{R"({"route": "gateway"})", NopayPriceRoute::gateway, "gateway"},
                                           {R"({"route": "store"})", NopayPriceRoute::store, "store"},
                                           {R"({"route": "none"})", NopayPriceRoute::none, "none"},
                                           {R"({"route": "Store"})", NopayPriceRoute::unknown, "none"},
                                           {R"({})", NopayPriceRoute::unknown, "none"}}) {
    SCOPED_TRACE(r.json);
    const PriceHint hint = PriceHint::fromJson(parsed(r.json));
    EXPECT_EQ(hint.route, r.route);
    EXPECT_EQ(hint.toJson()["route"], r.written);
  }
  const PriceHint defaults = PriceHint::fromJson(json::Json::object());
  EXPECT_EQ(defaults.currency, "USD");
  EXPECT_EQ(defaults.trialDays, 7);

  // An empty "one" fails just as a missing one does; text in place of the whole object is merely
  // ignored.
  EXPECT_THROW(PriceHint::fromJson(parsed(R"({"store_products": {"one": ""}})")), NopayFormatException);
  EXPECT_THROW(PriceHint::fromJson(parsed(R"({"store_products": {"pair": "p"}})")), NopayFormatException);
  EXPECT_FALSE(PriceHint::fromJson(parsed(R"({"store_products": "p"})")).storeProducts);

  PriceHint a = PriceHint::fromJson(parsed(R"({"route": "gateway", "one": "4.99"})"));
  PriceHint b = a;
  // Equal hints must hash alike, or an unordered container could miss a key it holds.
  EXPECT_EQ(std::hash<PriceHint>{}(a), std::hash<PriceHint>{}(b));
  b.storeProducts = NopayStoreProducts{.one = "p"};
  EXPECT_NE(a, b);
  // Unequal hints may collide in general, so this holds for these two values only; it shows that
  // the products enter the hash in place of the 0 mixed in without them.
  EXPECT_NE(std::hash<PriceHint>{}(a), std::hash<PriceHint>{}(b));
}

TEST(NopayOfferRecordsTest, CardStateByContractEligibilityAndReason) {
  // The country alone is enough to make an exit actionable.
  const NopayRouteNode named{.country = "DE"};
  struct Case {
    const char* name;
    NopayOffer offer;
    NopayCardState card;
  };
  // The hidden rows for the reason used each break one condition of actionable(): an exit with
  // only an empty cid and a rank, a closed window with a good exit, and an open window without an
  // exit. The row with the other contract is eligible, which shows that the contract check wins.
  const std::vector<Case> cases = {
      {"eligible", {.contract = "nopay-1", .eligible = true}, NopayCardState::offer},
      {"eligible, other contract", {.contract = "nopay-2", .eligible = true}, NopayCardState::hidden},
      {"busy", {.contract = "nopay-1", .reason = NopayOfferReason::busy}, NopayCardState::busy},
      {"used, actionable window",
       {.contract = "nopay-1", .reason = NopayOfferReason::used, .returnWindow = {.open = true, .exit = named}},
       NopayCardState::returnWindow},
      {"used, window exit names nothing",
       {.contract = "nopay-1",
        .reason = NopayOfferReason::used,
        .returnWindow = {.open = true, .exit = NopayRouteNode{.cid = "", .rank = 1}}},
       NopayCardState::hidden},
      {"used, window closed",
       {.contract = "nopay-1", .reason = NopayOfferReason::used, .returnWindow = {.open = false, .exit = named}},
       NopayCardState::hidden},
      {"used, window without exit", {.contract = "nopay-1", .reason = NopayOfferReason::used, .returnWindow = {.open = true}},
       NopayCardState::hidden},
      {"disabled", {.contract = "nopay-1", .reason = NopayOfferReason::disabled}, NopayCardState::hidden},
      {"no reason", {.contract = "nopay-1"}, NopayCardState::hidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopayCardStateFor(c.offer), c.card);
  }
  // Each node sets a single field, so the window can be actionable only through that field and a
  // dropped condition would show up here.
  for (const NopayRouteNode& exit : {NopayRouteNode{.cid = "c"}, NopayRouteNode{.label = "l"},
                                     NopayRouteNode{.cityName = "Berlin"}, NopayRouteNode{.country = "DE"}}) {
    EXPECT_TRUE((NopayReturnWindow{.open = true, .exit = exit}.actionable()));
  }
}

}  // namespace
}  // namespace korvel::app
