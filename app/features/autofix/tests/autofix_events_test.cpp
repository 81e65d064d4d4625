// The trouble-shooter's events: the service, fix and kind first, then the caller's
// properties, into the signed-in account's queue; events prepared for an account that is no
// longer current are dropped, and a card is reported once per account revision and service.

#include "app/features/autofix/autofix_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"

namespace korvel::app {
namespace {

constexpr const char* kOwner = "client-7";

class AutofixEventsTest : public testing::AppLoopTest {
 protected:
  AutofixEventsTest() {
    AutofixEvents::resetForTesting();
    testing::signInForTest(kOwner);
  }
  ~AutofixEventsTest() override {
    testing::signOutForTest();
    AutofixEvents::resetForTesting();
  }

  // The events of that name in the account's queue, once everything sent before is written.
  std::vector<json::Json> written(const std::string& name) {
    executor.runUntilIdle();
    settle(TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object()));
    return recorded.named(std::string("account_") + kOwner, name);
  }
  // The event's own properties, without the diagnostic context's.
  static json::Json own(const json::Json& event) {
    json::Json out = json::Json::object();
    for (const auto& [key, value] : event["props"].items()) {
      if (key != "session_id" && key != "screen" && key != "attempt_id") out[key] = value;
    }
    return out;
  }

  toolkit::async::Executor::Scope scope{executor};
  testing::RecordedEvents recorded;
};

TEST_F(AutofixEventsTest, PropertiesComeInTheirOrder) {
  struct Case {
    const char* name;
    json::Json properties;
    AutofixEvents::Scope scope;
    const char* expected;
  };
  const Case cases[] = {
      {"the service alone", json::Json::object(), {}, R"({"service_id":"svc-1"})"},
      {"fix and kind", {{"step", "node"}}, {.fixId = "f-1", .kind = AutofixKind::changeIp},
       R"({"service_id":"svc-1","fix_id":"f-1","kind":"change_ip","step":"node"})"},
      {"an empty fix and the kind none are left out", {{"n", 2}}, {.fixId = "", .kind = AutofixKind::none},
       R"({"service_id":"svc-1","n":2})"},
      {"a given key replaces an earlier one", {{"kind", "manual"}, {"service_id", "other"}},
       {.kind = AutofixKind::redeploy}, R"({"service_id":"other","kind":"manual"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutofixEvents::_properties(c.properties, "svc-1", c.scope).dump(), c.expected) << c.name;
  }

  AutofixEvents::send("autofix_solution_applied", {{"position", 1}, {"empty", ""}}, "svc-1",
                      {.accountOwner = kOwner, .accountRevision = MyAPI::accountRevision().value(), .fixId = "f-1",
                       .kind = AutofixKind::protocol});
  const std::vector<json::Json> events = written("autofix_solution_applied");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(own(events[0]).dump(), R"({"service_id":"svc-1","fix_id":"f-1","kind":"protocol","position":1})")
      << "the recorder drops empty texts";
}

TEST_F(AutofixEventsTest, EventsOfAnotherAccountOrWithoutAServiceAreDropped) {
  const int revision = MyAPI::accountRevision().value();
  AutofixEvents::send("e_no_service", {}, "");
  AutofixEvents::send("e_old_revision", {}, "svc-1", {.accountRevision = revision - 1});
  AutofixEvents::send("e_other_owner", {}, "svc-1", {.accountOwner = std::string("client-8")});
  AutofixEvents::send("e_current", {}, "svc-1", {.accountOwner = std::string(kOwner), .accountRevision = revision});
  for (const char* dropped : {"e_no_service", "e_old_revision", "e_other_owner"}) {
    EXPECT_TRUE(written(dropped).empty()) << dropped;
  }
  EXPECT_EQ(written("e_current").size(), 1u);
}

TEST_F(AutofixEventsTest, ACardIsReportedOncePerAccountRevisionAndService) {
  AutofixEvents::cardShownOnce("svc-1", /*fromServer=*/true);
  AutofixEvents::cardShownOnce("svc-1", /*fromServer=*/false);
  AutofixEvents::cardShownOnce("svc-2", /*fromServer=*/false);
  AutofixEvents::cardShownOnce("", /*fromServer=*/false);
  std::vector<json::Json> cards = written("autofix_card_shown");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(own(cards[0]).dump(), R"({"service_id":"svc-1","reason":"server"})");
  EXPECT_EQ(own(cards[1]).dump(), R"({"service_id":"svc-2","reason":"local"})");

  // The same account signed in again is a new revision.
  testing::signInForTest(kOwner);
  AutofixEvents::cardShownOnce("svc-1", /*fromServer=*/false);
  cards = written("autofix_card_shown");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(own(cards[2])["reason"], "local");
}

}  // namespace
}  // namespace korvel::app
