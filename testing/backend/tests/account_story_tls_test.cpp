// The test account as a newcomer meets it: whatever day the backend starts on, its services
// renew after that day, its suspended services can still be restored, its past lies behind
// it; one e-mail, one currency, the same suspended services on every list, a subscription
// for the service that renews itself and a subscription price equal to the plan it renews.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/time/iso8601.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/tests/backend_api_tls_test.h"

namespace korvel::testing::backend {
namespace {

using namespace std::chrono_literals;

// A day far from the fixtures' own writing, so a date written into them shows.
constexpr auto kStartDay = std::chrono::sys_days{std::chrono::year{2031} / 6 / 10};

// Starts the backend on the morning of 10 June 2031 and gives the tests whole-day distances from
// that day, so they check relations between dates rather than fixed dates.
class AccountStoryTest : public BackendApiTlsTest {
 protected:
  void configure(BackendSettings& settings) override {
    // Set before the base class configures the backend, so whatever reads the clock from then on
    // sees the start day. The hour is not midnight, which shows whether the story counts from the
    // bare day.
    clock.setWallTime(time::WallTime{kStartDay + 8h + 15min});
    BackendApiTlsTest::configure(settings);
  }

  json::Json get(const std::string& path) { return dataOf(send("GET", path)); }

  // Days from the start day to the day a date text names.
  static long long daysFromStart(const json::Json& value) {
    // Anything but a string becomes empty text, which does not parse and is reported below.
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    // A text with a space after the date, such as "2031-06-12 09:30:00", is cut to its first ten
    // characters and counts as day 2. Other forms are parsed whole.
    const auto parsed = time::parseIso8601(text.size() > 10 && text[10] == ' ' ? text.substr(0, 10) : text);
    if (!parsed) {
      // The failure is recorded here because the 0 returned would satisfy the checks that allow
      // today. The test runs on, so later entries are still looked at.
      ADD_FAILURE() << "not a date: " << value.dump();
      return 0;
    }
    // Floor, not truncation: 23:00 on the day before is one hour back and must count as -1, not as
    // 0.
    return std::chrono::floor<std::chrono::days>(*parsed - time::MicroTime(kStartDay.time_since_epoch())).count();
  }

  // Sets drop order and duplicates. A numeric id is written out as text, so 1001 in one list
  // matches "1001" in another.
  static std::set<std::string> idsOf(const json::Json& list) {
    std::set<std::string> ids;
    for (json::Json item : list) ids.insert(item["id"].is_string() ? item["id"].get<std::string>() : item["id"].dump());
    return ids;
  }
};

TEST_F(AccountStoryTest, EveryDateCountsFromTheDayTheBackendStarted) {
  EXPECT_EQ(StoryDates(server->settings()).start(), kStartDay);
  EXPECT_LT(daysFromStart(get("/account/info")["created_at"]), 0) << "the account was made before today";

  for (json::Json service : get("/services/active")) {
    SCOPED_TRACE(service.dump());
    EXPECT_GT(daysFromStart(service["date_renews"]), 0) << "renews after today";
    // Compared as days, so the two fields may differ in form or time of day.
    EXPECT_EQ(daysFromStart(service["paid_until"]), daysFromStart(service["date_renews"]));
  }
  const json::Json suspended = get("/services/suspended");
  for (json::Json service : suspended) {
    SCOPED_TRACE(service.dump());
    // Checked only where present: an entry may leave the field out, but a date it does give must
    // lie ahead.
    if (service.contains("restore_until")) {
      EXPECT_GT(daysFromStart(service["restore_until"]), 0) << "still restorable";
    }
    if (service.contains("date_suspended")) {
      // Zero is allowed here: a service may have been suspended on the start day itself.
      EXPECT_LE(daysFromStart(service["date_suspended"]), 0);
    }
  }
  for (json::Json item : get("/services/history")) {
    SCOPED_TRACE(item.dump());
    for (const char* past : {"date_added", "date_canceled", "date_suspended"}) {
      if (item.contains(past)) {
        EXPECT_LE(daysFromStart(item[past]), 0) << past;
      }
    }
    // The history also holds entries that are not suspended, and for those a restore date is not
    // looked at.
    if (item.value("status", "") == "suspended" && item.contains("restore_until")) {
      EXPECT_GT(daysFromStart(item["restore_until"]), 0);
    }
    if (item.value("can_restore", false)) {
      EXPECT_GT(daysFromStart(item["paid_until"]), 0) << "restorable while paid";
    }
  }
  for (json::Json payment : get("/transactions/history")) EXPECT_LE(daysFromStart(payment["date_added"]), 0);
  EXPECT_GT(daysFromStart(get("/subscriptions/recurring/trial")["first_charge"]), 0);
}

TEST_F(AccountStoryTest, EveryListTellsTheSameAccount) {
  const json::Json account = get("/account/info");
  EXPECT_EQ(account["email"], server->settings().testAccountEmail) << "the e-mail the account signs in with";
  // The account's currency is the yardstick for the subscriptions, suspended services, payments
  // and trial below.
  const std::string currency = account["currency"].get<std::string>();

  // The suspended services of the home are those of the history.
  const json::Json suspended = get("/services/suspended");
  json::Json historySuspended = json::Json::array();
  for (json::Json item : get("/services/history")) {
    if (item.value("status", "") == "suspended") historySuspended.push_back(item);
  }
  // Compares ids only, in both directions: a service missing from either list fails.
  EXPECT_EQ(idsOf(historySuspended), idsOf(suspended));

  // The service that renews itself is paid by a subscription, and only that one.
  const json::Json services = get("/services/active");
  std::set<std::string> renewing;
  for (json::Json service : services) {
    if (service.value("auto_renew", false)) renewing.insert(service["id"].get<std::string>());
  }
  std::set<std::string> subscribed;
  // Copied into a variable before the loop. Looping straight over a member of the temporary that
  // get returns could leave the loop reading a destroyed object.
  const json::Json subscriptions = get("/subscriptions/recurring")["subscriptions"];
  for (json::Json subscription : subscriptions) {
    SCOPED_TRACE(subscription.dump());
    EXPECT_EQ(subscription["currency"], currency);
    // A subscription may cover several services, so all its ids are gathered, while the end of its
    // period is compared with the one named in "service_id".
    for (json::Json id : subscription["service_ids"]) subscribed.insert(id.get<std::string>());
    for (json::Json service : services) {
      if (service["id"] == subscription["service_id"]) {
        EXPECT_EQ(daysFromStart(subscription["current_period_end"]), daysFromStart(service["paid_until"]));
      }
    }
  }
  // Without this, two empty sets would satisfy the comparison that follows.
  EXPECT_FALSE(renewing.empty());
  // Equality works both ways: it catches a renewing service that no subscription pays for and a
  // subscription for a service that does not renew itself.
  EXPECT_EQ(subscribed, renewing);

  for (json::Json service : suspended) {
    if (service.contains("currency")) {
      EXPECT_EQ(service["currency"], currency) << service.dump();
    }
  }
  for (json::Json payment : get("/transactions/history")) EXPECT_EQ(payment["currency"], currency);
  EXPECT_EQ(get("/subscriptions/recurring/trial")["currency"], currency);
}

TEST_F(AccountStoryTest, AnAutomaticRenewalCostsWhatThePlanItRenewsCosts) {
  const json::Json info = get("/services/1001/renewal-info");
  const std::string currency = get("/account/info")["currency"].get<std::string>();
  EXPECT_EQ(info["currency"], currency);
  json::Json choices = info["renewal_choices"];
  // Stops the test at once, since the terms below mean nothing without an offer.
  ASSERT_TRUE(choices["subscribe_offer"]["available"].get<bool>());
  for (json::Json term : choices["subscribe_offer"]["options"]) {
    SCOPED_TRACE(term.dump());
    EXPECT_EQ(term["currency"], currency);
    bool matched = false;
    // Looks for the one-time option with the same term and period. One-time options without a
    // subscription counterpart are allowed; the reverse is not.
    for (json::Json once : choices["options"]) {
      if (once["term"] == term["term"] && once["period"] == term["period"]) {
        matched = true;
        EXPECT_EQ(once["price"], term["price"]) << "the same plan at the same price";
      }
    }
    // Without this check, a term that found no partner would pass with its price never compared.
    EXPECT_TRUE(matched) << "a subscription term the plan has no term of";
  }
}

TEST_F(AccountStoryTest, ASuspendedServicesRenewalOfferTellsWhatItsListEntryTells) {
  for (json::Json service : get("/services/suspended")) {
    // A string id is taken as it is, because dump would put quotes into the path; a number such as
    // 1001 is dumped to "1001".
    const std::string id = service["id"].is_string() ? service["id"].get<std::string>() : service["id"].dump();
    SCOPED_TRACE(service.dump());
    const json::Json info = get("/services/" + id + "/renewal-info");
    EXPECT_EQ(info["status"], "suspended");
    EXPECT_EQ(info["location_name"], service["location_name"]) << "the place as the list names it";
    if (service.contains("restore_until")) {
      // Compared as written, not as days, so both answers must use the same form of the date as
      // well.
      EXPECT_EQ(info["restore_until"], service["restore_until"]);
      EXPECT_GT(daysFromStart(info["restore_until"]), 0) << "still restorable";
    }
    if (service.contains("date_suspended")) {
      EXPECT_EQ(info["date_suspended"], service["date_suspended"]);
    }
    // Zero passes: a first charge on the start day itself is fine.
    EXPECT_GE(daysFromStart(info["renewal_choices"]["subscribe_offer"]["first_charge_at"]), 0)
        << "a subscription of a paused service charges from today, not on a day gone by";
  }
}

}  // namespace
}  // namespace korvel::testing::backend
