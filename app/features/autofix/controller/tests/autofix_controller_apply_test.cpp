// Applying a solution against the test backend: what the backend says comes next decides the
// owner's operation (reconnect, reconnect on the solution's protocol, checkout, nothing); the
// solution's own position is sent after ranking; a refused apply fails with its code; a
// reconnect without a verdict in 300 s counts as still dead and is told it is no longer
// wanted; the paid Russian route is offered from the entry options and goes straight to the
// checkout; and a verification the user asks for checks the live tunnel first.

#include <gtest/gtest.h>

#include <chrono>

#include "app/features/autofix/controller/tests/autofix_controller_world.h"
#include "app/models/entry_options.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

// Builds on the shared world: a test gets a controller already in ready, then sets how the owner's
// reconnect behaves and applies an option by its place in the ranked list.
class AutofixControllerApplyTest : public AutofixControllerWorld {
 protected:
  // A check of the service that ends ready with `main` and `alternatives`, applied as `answers`.
  AutofixControllerPtr readyWith(json::Json main, json::Json alternatives, std::map<int, AutofixApplyAnswer> answers,
                                 const std::string& serviceId = kService, bool paidEligible = false) {
    // The script has to be with the backend before start() runs, because the check plays it to its
    // end there.
    AutofixScript script = sessionEndingWith(ready(std::move(main), std::move(alternatives)));
    script.applies = std::move(answers);
    autofix().script(serviceId, std::move(script));
    AutofixControllerPtr c = make(serviceId, paidEligible);
    run(c->start());
    // An EXPECT and not an ASSERT, since gtest's fatal assertions return without a value and
    // cannot stand in a function that returns the controller.
    EXPECT_EQ(c->phase(), AutofixPhase::ready);
    return c;
  }
  static json::Json protocolSolution(const std::string& protocol = "wireguard") {
    return {{"kind", "protocol"}, {"protocol", protocol}, {"reason", "protocol_blocked"}};
  }
};

// Walks from the backend's `next` to the owner's operation, the final phase and the feedback sent
// back. "local_protocol" with a wireguard solution becomes reconnectWithProtocol("wireguard"),
// while the same answer to a change_ip solution, which names no protocol, falls back to a plain
// reconnect.
TEST_F(AutofixControllerApplyTest, WhatComesNextDecidesTheOwnersOperation) {
  struct Case {
    const char* name;
    json::Json solution;
    const char* next;
    std::string operation;  // empty: none
    std::string protocol;
    AutofixPhase phase;
    json::Json feedback;
  };
  // The currency is in lower case on purpose: the purchase handed to the owner is expected to
  // carry "EUR".
  const json::Json purchase = {{"package_id", "pkg-9"}, {"price", "4,99"}, {"currency", "eur"}};
  const Case cases[] = {
      {"reconnect", protocolSolution(), "reconnect", "reconnect", "", AutofixPhase::done, json::Json::array({"alive"})},
      {"local protocol", protocolSolution(), "local_protocol", "reconnectWithProtocol", "wireguard", AutofixPhase::done,
       json::Json::array({"alive"})},
      {"local protocol without a protocol", {{"kind", "change_ip"}, {"reason", "address_blocked"}}, "local_protocol",
       "reconnect", "", AutofixPhase::done, json::Json::array({"alive"})},
      {"checkout", {{"kind", "change_location"}, {"purchase", purchase}}, "checkout", "", "", AutofixPhase::checkout,
       json::Json::array()},
      {"local device", {{"kind", "device"}, {"reason", "device_signin"}}, "local_device", "", "",
       AutofixPhase::unconfirmed, json::Json::array({"unknown"})},
      {"nothing", protocolSolution(), "none", "", "", AutofixPhase::unconfirmed, json::Json::array({"unknown"})},
  };
  int service = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The world's records outlive one case, and the size checks below expect exactly one entry, so
    // both lists are emptied first.
    reconnects.clear();
    purchases.clear();
    // Each case on a service of its own: a check that was applied stays on its service.
    const std::string id = "70" + std::to_string(++service);
    addServiceAs(id);
    AutofixControllerPtr c = readyWith(k.solution, json::Json::array(), {{0, {.next = k.next}}}, id);
    run(c->apply(0));
    EXPECT_EQ(c->phase(), k.phase);
    EXPECT_TRUE(c->acted());
    EXPECT_EQ(c->choice(), 0);
    // Without an operation the owner is not called at all; the phase then follows from the apply
    // answer alone, checkout for a purchase and unconfirmed for the rest.
    if (k.operation.empty()) {
      EXPECT_TRUE(reconnects.empty());
    } else {
      ASSERT_EQ(reconnects.size(), 1u);
      EXPECT_EQ(reconnects[0].operation, k.operation);
      EXPECT_EQ(reconnects[0].protocol, k.protocol);
      // The request carries the applied solution for either kind of reconnect, so the owner can
      // tell what it is reconnecting for.
      ASSERT_TRUE(reconnects[0].request.solution.has_value());
      EXPECT_EQ(reconnects[0].request.solution->position, 0);
    }
    if (k.phase == AutofixPhase::checkout) {
      ASSERT_EQ(purchases.size(), 1u);
      EXPECT_EQ(purchases[0].packageId, "pkg-9");
      EXPECT_EQ(purchases[0].currency, "EUR");
    }
    const json::Json fix = latestFix(id);
    // Read from the backend's side: the positions it was asked to apply and the verdicts it was
    // told, in order of arrival. A checkout has an applied position but no verdict yet, hence its
    // empty feedback.
    EXPECT_EQ(fix["applied"], json::Json::array({0}));
    EXPECT_EQ(fix["feedback"], k.feedback);
    const std::vector<json::Json> clicked = written("autofix_apply_clicked");
    ASSERT_FALSE(clicked.empty());
    // The last event is the one of this case, as earlier cases may have left theirs in the record.
    EXPECT_EQ(clicked.back()["props"]["choice"], 0);
    EXPECT_EQ(clicked.back()["props"]["kind"], k.solution["kind"]);
    EXPECT_EQ(clicked.back()["props"]["fix_id"], fix["fix_id"]);
    // Ends this visit before the next case builds its own controller in the same world.
    c->dispose();
  }
}

TEST_F(AutofixControllerApplyTest, TheSolutionsOwnPositionIsSentAfterRanking) {
  // change_location first, then protocol (1), split_buy (2), split_existing (3): the splits
  // come first, existing before bought.
  AutofixControllerPtr c = readyWith({{"kind", "change_location"}, {"reason", "location_blocked"}},
                                     json::Json::array({protocolSolution(), {{"kind", "split_buy"}},
                                                        {{"kind", "split_existing"}}}),
                                     {});
  // The backend's positions 0, 1, 2, 3 are shown in the order 3, 2, 0, 1.
  ASSERT_TRUE(c->option(0).has_value());
  EXPECT_EQ(c->option(0)->kind, AutofixKind::splitExisting);
  EXPECT_EQ(c->option(1)->kind, AutofixKind::splitBuy);
  EXPECT_EQ(c->option(2)->kind, AutofixKind::changeLocation);
  EXPECT_EQ(c->option(3)->kind, AutofixKind::protocol);
  EXPECT_FALSE(c->option(4).has_value());
  EXPECT_FALSE(c->option(-1).has_value());
  // Before anything is applied, the chosen option is the first of the ranked list.
  EXPECT_EQ(c->chosen()->kind, AutofixKind::splitExisting);

  // Place 2 of the ranked list is the main solution, which the backend knows as position 0. The
  // request therefore carries 0, while choice() and the click event keep the 2 the user saw.
  // Sending the 2 would have applied split_buy.
  run(c->apply(2));
  EXPECT_EQ(latestFix()["applied"], json::Json::array({0}));
  EXPECT_EQ(c->choice(), 2);
  EXPECT_EQ(c->chosen()->kind, AutofixKind::changeLocation);
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_EQ(reconnects[0].request.solution->kind, AutofixKind::changeLocation);
  EXPECT_EQ(written("autofix_apply_clicked").back()["props"]["choice"], 2);
  // A position the state does not offer does nothing.
  const std::size_t applied = requests.size();
  // Compares the count of all requests, not just of applies, so that any call made for a position
  // out of range would show.
  run(c->apply(7));
  EXPECT_EQ(requests.size(), applied);
}

// A refusal ends the visit in failed before the owner is asked to reconnect, yet acted() is true:
// trying a solution counts, whatever the answer.
TEST_F(AutofixControllerApplyTest, ARefusedApplyFailsWithItsCode) {
  AutofixControllerPtr c = readyWith(protocolSolution(), json::Json::array(), {{0, {.refusal = "autofix_expired"}}});
  run(c->apply(0));
  EXPECT_EQ(c->phase(), AutofixPhase::failed);
  EXPECT_EQ(c->error(), "autofix_expired");
  EXPECT_TRUE(reconnects.empty());
  EXPECT_TRUE(c->acted());
}

TEST_F(AutofixControllerApplyTest, AReconnectWithoutAVerdictIsGivenUpAfter300s) {
  AutofixControllerPtr c = readyWith(protocolSolution(), json::Json::array(), {{0, {.next = "reconnect"}}});
  // Makes the owner's reconnect stay open: its verdict arrives when the test completes
  // pendingReconnect, which lets the test run the clock past the limit.
  reconnectPending = true;
  auto applying = c->apply(0);
  // One second short of the limit, so the reconnect must still be under way and wanted; the few
  // seconds run below carry it past 300 s.
  advance(299s);
  EXPECT_EQ(c->phase(), AutofixPhase::reconnecting);
  ASSERT_EQ(reconnects.size(), 1u);
  // The owner can ask wanted() while it works. It has to turn false once the controller gives up,
  // or an abandoned reconnect could go on unnoticed.
  EXPECT_TRUE(reconnects[0].request.wanted());
  run(applying, 5s);
  EXPECT_EQ(c->phase(), AutofixPhase::notHelped);
  EXPECT_EQ(c->error(), "reconnect_timeout");
  EXPECT_FALSE(reconnects[0].request.wanted()) << "the abandoned reconnect is no longer wanted";
  EXPECT_TRUE(logs.contains("[autofix] reconnect gave no verdict in 300s: abandoned"));
  // Running out of time is recorded as a dead verdict with its own reason, so the event and the
  // feedback agree with the notHelped phase.
  const std::vector<json::Json> dead = written("autofix_traffic_still_dead");
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0]["props"]["outcome"], "dead");
  EXPECT_EQ(dead[0]["props"]["reason"], "reconnect_timeout");
  EXPECT_EQ(dead[0]["props"]["waited_sec"], 300);
  EXPECT_EQ(dead[0]["props"]["attempt_id"], *c->attemptId());
  EXPECT_EQ(dead[0]["props"]["kind"], "protocol");
  EXPECT_EQ(latestFix()["feedback"], json::Json::array({"dead"}));

  // Its late verdict changes nothing.
  pendingReconnect->complete(AutofixVerdict(true));
  // Lets whatever waits on the verdict run; without this the phase would be compared before the
  // late answer had a chance to change it.
  executor.runUntilIdle();
  EXPECT_EQ(c->phase(), AutofixPhase::notHelped);
}

TEST_F(AutofixControllerApplyTest, AReconnectThatStopsWithoutAVerdictSaysWhy) {
  AutofixControllerPtr c = readyWith(protocolSolution(), json::Json::array(), {{0, {.next = "reconnect"}}});
  // No verdict is a third outcome beside true and false: traffic is neither confirmed nor ruled
  // out, and the owner's note explains why.
  verdict = std::nullopt;
  reconnectNote = "services refresh";
  run(c->apply(0));
  EXPECT_EQ(c->phase(), AutofixPhase::unconfirmed);
  EXPECT_EQ(c->unknownReason(), "services refresh");
  // The note goes to unknownReason() and not to error(), because unconfirmed is not a failure.
  EXPECT_EQ(c->error(), std::nullopt);
  const std::vector<json::Json> unknown = written("autofix_traffic_unknown");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0]["props"]["reason"], "services refresh");
  // The waiting time belongs to the 300 s limit, which did not run out here.
  EXPECT_FALSE(unknown[0]["props"].contains("waited_sec"));
  EXPECT_EQ(latestFix()["feedback"], json::Json::array({"unknown"}));
}

TEST_F(AutofixControllerApplyTest, AVerificationTheUserAsksForChecksTheLiveTunnelFirst) {
  AutofixControllerPtr c = readyWith(protocolSolution(), json::Json::array(), {});
  // The live tunnel already carries traffic, so the verification can end in done without bringing
  // the owner in.
  alive = true;
  run(c->connectWhenReady());
  EXPECT_EQ(c->phase(), AutofixPhase::done);
  EXPECT_TRUE(reconnects.empty());
  EXPECT_TRUE(c->acted());
  // Asked by service id and not through the controller: once traffic is confirmed, no local reason
  // to offer a check is left on the service.
  EXPECT_EQ(AutofixTrigger::localReason(kService), AutofixLocalReason::none);

  // The same controller is asked again after done. The live tunnel now fails, so the owner is
  // called, and its false verdict gives notHelped.
  alive = false;
  verdict = false;
  run(c->connectWhenReady());
  EXPECT_EQ(c->phase(), AutofixPhase::notHelped);
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_EQ(reconnects[0].operation, "connect");
  EXPECT_FALSE(reconnects[0].request.solution.has_value()) << "no solution was applied";
  // Both verifications report to the same check, the first result before the second.
  EXPECT_EQ(latestFix()["feedback"], json::Json::array({"alive", "dead"}));
}

// Covers the offer the app adds itself: for an eligible service whose main solution changes the
// location, the entry options can put a bought split ahead of the backend's solutions.
class AutofixPaidRouteTest : public AutofixControllerApplyTest {
 protected:
  // Has to be numeric text: the tests hand it to PairEntryWatch as a string, and also read the
  // kept options with the number 501.
  static inline const std::string kExit = "501";

  AutofixPaidRouteTest() { addServiceAs(kExit); }

  // The values make each choice visible. The promo price 199 must win over 399, the unavailable
  // "msk" must be passed over for "spb", which has no `available` field and still counts, and the
  // currency must come out in upper case.
  static json::Json options(const std::string& currentState = "none") {
    return {{"enabled", true},
            {"default_kind", "personal"},
            {"current_entry", {{"state", currentState}}},
            {"options", json::Json::array({{{"kind", "personal"},
                                            {"available", true},
                                            {"price", {{"amount", "399"}, {"currency", "rub"}}},
                                            {"promo", {{"applied", true}, {"code", "SPRING"}, {"price", {{"amount", "199"}, {"currency", "rub"}}}}},
                                            {"order", {{"pricing_id", 12}, {"group_id", "ru-entry-personal"}}},
                                            {"term", 3},
                                            {"period", "month"},
                                            {"regions", json::Json::array({{{"region", "msk"}, {"name_ru", "Москва"}, {"name_en", "Moscow"}, {"available", false}},
                                                                           {{"region", "spb"}, {"name_ru", "Санкт-Петербург"}, {"name_en", "Saint Petersburg"}}})}}})}};
  }
  // Changing the location is the kind of solution that brings up the paid route; a protocol
  // solution does not, as the cases further down show.
  static json::Json moveAway() { return {{"kind", "change_location"}, {"reason", "location_blocked"}}; }
};

TEST_F(AutofixPaidRouteTest, APaidEntryRouteIsOfferedFirstAndGoesToTheCheckout) {
  entries().setEntryOptions(kExit, options());
  AutofixControllerPtr c = readyWith(moveAway(), json::Json::array({protocolSolution()}), {}, kExit, /*paidEligible=*/true);
  const std::optional<AutofixSolution> paid = c->option(0);
  ASSERT_TRUE(paid.has_value());
  EXPECT_EQ(paid->kind, AutofixKind::splitBuy);
  // Position -1 marks a solution that is not in the backend's list. It has no position to apply
  // there, so choosing it leads to the checkout without a request.
  EXPECT_EQ(paid->position, -1);
  EXPECT_TRUE(paid->recommended);
  EXPECT_FALSE(paid->samePrice);
  // The offer has a reason of its own; the backend's solution said location_blocked.
  EXPECT_EQ(paid->reason, AutofixReason::addressBlocked);
  EXPECT_EQ(paid->tested, (std::vector<std::string>{"russia_open", "internet_ok"}));
  ASSERT_TRUE(paid->entry.has_value());
  EXPECT_EQ(paid->entry->region, "spb");
  // The place's city is the English name, while the Russian one is kept among its names by
  // language and found through placeName.
  EXPECT_EQ(paid->entry->city, "Saint Petersburg");
  EXPECT_EQ(paid->entry->country, "RU");
  EXPECT_EQ(c->placeName(*paid->entry, "ru-RU"), "Санкт-Петербург");
  ASSERT_TRUE(paid->purchase.has_value());
  // The package is the order's group_id, not its numeric pricing_id.
  EXPECT_EQ(paid->purchase->packageId, "ru-entry-personal");
  EXPECT_EQ(paid->purchase->price, "199");
  EXPECT_EQ(paid->purchase->currency, "RUB");
  EXPECT_EQ(paid->purchase->term, 3);
  // The backend's own solutions follow in their usual order, one place further down.
  EXPECT_EQ(c->option(1)->kind, AutofixKind::changeLocation);
  EXPECT_EQ(c->option(2)->kind, AutofixKind::protocol);
  // The options are kept for the exit.
  EXPECT_TRUE(PairEntryWatch::instance().optionsFor(501).has_value());

  run(c->apply(0));
  EXPECT_EQ(c->phase(), AutofixPhase::checkout);
  ASSERT_EQ(purchases.size(), 1u);
  EXPECT_EQ(purchases[0], *paid->purchase);
  EXPECT_EQ(latestFix(kExit)["applied"], json::Json::array()) << "no apply request for the app's own route";
  // The user comes back from the checkout and asks to verify.
  run(c->connectWhenReady());
  EXPECT_EQ(c->phase(), AutofixPhase::done);
  // Unlike a verification with nothing applied, this reconnect carries the bought split, so the
  // choice made before the checkout has survived it.
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_EQ(reconnects[0].request.solution->kind, AutofixKind::splitBuy);
}

TEST_F(AutofixPaidRouteTest, NoPaidRouteWhereAnEntryExistsOrMayNotBeAsked) {
  struct Case {
    const char* name;
    std::string currentState;
    bool eligible;
    json::Json main;
    // Tells two kinds of refusal apart: 1 means the options were read and the current entry ruled
    // the offer out, 0 means the offer was dropped before the backend was asked.
    std::size_t optionReads;
  };
  const Case cases[] = {
      {"an entry on trial", "trial", true, moveAway(), 1},
      {"an entry being provisioned", "provisioning", true, moveAway(), 1},
      {"a service not eligible", "none", false, moveAway(), 0},
      {"a solution that keeps the location", "none", true, protocolSolution(), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The watch is one shared instance. Options left from the previous case would be used without
    // a request, and the expected count of 1 would become 0.
    PairEntryWatch::instance().reset();
    requests.clear();
    entries().setEntryOptions(kExit, options(k.currentState));
    AutofixControllerPtr c = readyWith(k.main, json::Json::array(), {}, kExit, k.eligible);
    // The first option still comes from the backend, so no paid route was put in front.
    EXPECT_NE(c->option(0)->position, -1);
    EXPECT_EQ(requestCount("GET /services/" + kExit + "/entry-options"), k.optionReads);
    c->dispose();
  }
}

TEST_F(AutofixPaidRouteTest, TheOptionsTheWatchHoldsAreUsedWithoutAsking) {
  const std::optional<EntryOptions> held = EntryOptions::fromJson(options());
  ASSERT_TRUE(held.has_value());
  PairEntryWatch::instance().put(kExit, *held);
  // The backend is set to refuse, so an offer with the price 199 can have come from nowhere but
  // the options put into the watch.
  entries().refuseEntryOptions(kExit, 500, "server_error");
  AutofixControllerPtr c = readyWith(moveAway(), json::Json::array(), {}, kExit, true);
  ASSERT_TRUE(c->option(0).has_value());
  EXPECT_EQ(c->option(0)->kind, AutofixKind::splitBuy);
  EXPECT_EQ(c->option(0)->purchase->price, "199");
  EXPECT_EQ(requestCount("GET /services/" + kExit + "/entry-options"), 0u);
}

TEST_F(AutofixPaidRouteTest, AnExitThatTakesNoEntryIsNotAskedAgain) {
  entries().setIneligible(kExit);
  AutofixControllerPtr c = readyWith(moveAway(), json::Json::array(), {}, kExit, true);
  EXPECT_EQ(c->option(0)->kind, AutofixKind::changeLocation);
  EXPECT_TRUE(PairEntryWatch::instance().isKnownIneligible(kExit));
  // A second check of the same exit. The watch remembers that it takes no entry, so the count
  // below stays at the one request of the first check.
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::ready);
  EXPECT_EQ(requestCount("GET /services/" + kExit + "/entry-options"), 1u);
}

}  // namespace
}  // namespace korvel::app::testing
