// The binding rescue: when it may be offered (country, UI language, SberPay on offer,
// forcing), and the watch for a service activated outside the app on virtual time, the
// account's services answered by a scripted fake.

#include "app/services/checkout/rescue/binding_rescue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/services/api/tests/account_test_world.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using namespace std::chrono_literals;
using json::Json;

// Runs the whole decision as a table, so each row pins one combination of country, language,
// method and force.
TEST(BindingRescueOfferTest, WhenTheRescueIsOffered) {
  const std::vector<std::string> withSber = {"stripe_card", "payssion_sberpay_ru", "payssion_sbp_ru"};
  const std::vector<std::string> withoutSber = {"stripe_card", "payssion_sbp_ru"};
  struct Case {
    const char* country;
    const char* language;
    bool sber;
    bool force;
    bool offered;
  };
  // The rows show the order of the checks. "ir" loses even when forced, "DE" is refused unless
  // forced, and "DEU" and "D1" are not two-letter codes, so they fall through to the language
  // check and pass with "ru". "RU" skips that check and passes with "en", but still needs the
  // SberPay method.
  const std::vector<Case> cases = {
      {"ir", "ru", true, true, false},   {" IR ", "en", true, true, false}, {"DE", "ru", true, false, false},
      {"", "ru", true, false, true},     {"XX", "ru", true, false, true},   {"ZZ", "ru", true, false, true},
      {"RU", "en", true, false, true},   {" ru ", "en", true, false, true}, {"RU", "en", false, false, false},
      {"RU", "en", false, true, true},   {"", "en", true, false, false},    {"DEU", "ru", true, false, true},
      {"D1", "ru", true, false, true},   {"DE", "ru", false, true, true},   {"", "ru", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BindingRescue::offered(c.country, c.language, c.sber ? withSber : withoutSber, c.force), c.offered)
        << "'" << c.country << "' " << c.language << " sber=" << c.sber << " force=" << c.force;
  }
}

TEST(BindingRescueOfferTest, KnownForeignCountries) {
  for (const char* code : {"DE", "US", "KZ"}) EXPECT_TRUE(BindingRescue::isKnownForeignCountry(code)) << code;
  // Lower case "de" is refused here although offered would treat it as foreign, because offered
  // upper-cases its input first.
  for (const char* code : {"RU", "XX", "ZZ", "", "de", "DEU", "D1"}) EXPECT_FALSE(BindingRescue::isKnownForeignCountry(code)) << code;
}

TEST(BindingRescueOfferTest, NothingSetsTheExternalUnfinishedMark) {
  EXPECT_FALSE(BindingRescue::externalUnfinished().value().has_value());
}

// Signs in an account and scripts the replies of the services address, so each test can count the
// reads and the waits.
class ActivatedSinceTest : public testing::AccountTestWorld {
 protected:
  static inline const std::string kServicesUrl = kPrimary + "/services/active?view=summary";

  ActivatedSinceTest() { signIn(token("owner-1"), "r1"); }

  // The wait the purchase screen gives: the executor's timer; it counts the waits.
  BindingRescue::Wait countingWait() {
    // Records the requested duration before handing over to the real delay, so both the number and
    // the length of the waits can be checked. The lambda holds this, so it must not outlive the
    // fixture.
    return [this](time::Duration d) {
      waits.push_back(d);
      return toolkit::async::delay(d);
    };
  }

  static Json list(std::vector<Json> services) {
    return Json{{"status", "success"}, {"data", Json(std::move(services))}};
  }
  // Has no trial date, which is why the expected fingerprints end in "|" with nothing after it.
  static Json service(const std::string& id, const std::string& paidUntil) {
    return Json{{"id", id}, {"location", "Berlin"}, {"paid_until", paidUntil}};
  }
  std::size_t reads() const { return fake->requestCount("GET", kServicesUrl); }

  std::vector<time::Duration> waits;
};

// Fixes the exact text form that the other tests write by hand as their known set.
TEST_F(ActivatedSinceTest, FingerprintsOfTheServices) {
  fake->on("GET", kServicesUrl, http::FakeReply::json(200, list({service("7", "2027-02-01")})));
  const std::optional<ActiveServiceList> read = await(BindingRescue::services([] { return true; }).future());
  ASSERT_TRUE(read);
  EXPECT_EQ(serviceFingerprints(*read), std::set<std::string>{"7|2027-02-01|"});
}

// No read succeeds, so the watch cannot tell that nothing changed and answers true.
TEST_F(ActivatedSinceTest, EveryReadFailingCountsAsActivatedAfterFourReads) {
  fake->on("GET", kServicesUrl, http::FakeReply::json(500, Json::object()));
  const time::MonoTime start = clock.now();
  EXPECT_TRUE(await(BindingRescue::activatedSince({}, [] { return true; }, countingWait()).future()));
  EXPECT_EQ(reads(), 4u);
  EXPECT_EQ(waits, (std::vector<time::Duration>{3s, 3s, 3s}));
  // Three waits of 3 s between four tries make at least 9 s.
  EXPECT_GE(clock.now() - start, 9s);
}

// The known set equals the fingerprint of the scripted service, so no try finds anything new and
// all four run.
TEST_F(ActivatedSinceTest, UnchangedServicesMeanNothingWasActivated) {
  fake->on("GET", kServicesUrl, http::FakeReply::json(200, list({service("7", "2027-02-01")})));
  EXPECT_FALSE(await(BindingRescue::activatedSince({"7|2027-02-01|"}, [] { return true; }, countingWait()).future()));
  EXPECT_EQ(reads(), 4u);
  EXPECT_EQ(waits.size(), 3u) << "no wait after the last read";
}

// Same id "7" but a later paid date than the known one, so the first read already ends the watch.
TEST_F(ActivatedSinceTest, ANewOrExtendedServiceAnswersAtOnce) {
  fake->on("GET", kServicesUrl, http::FakeReply::json(200, list({service("7", "2027-02-01")})));
  EXPECT_TRUE(await(BindingRescue::activatedSince({"7|2027-01-01|"}, [] { return true; }, countingWait()).future()));
  EXPECT_EQ(reads(), 1u);
  EXPECT_TRUE(waits.empty());
}

TEST_F(ActivatedSinceTest, ASlowReadIsBoundedAndCountsAsNone) {
  // The reply comes after 9 s, past the 8 s bound of one read.
  fake->on("GET", kServicesUrl, http::FakeReply::json(200, list({service("8", "2027-02-01")})).after(9s));
  const time::MonoTime start = clock.now();
  EXPECT_TRUE(await(BindingRescue::services([] { return true; }).future()) == std::nullopt);
  // Finishing before 9 s shows that the time-out ended the read, not the late reply.
  EXPECT_LT(clock.now() - start, 9s);
}

TEST_F(ActivatedSinceTest, ACallerThatWentAwayDuringAWaitEndsWithoutReading) {
  fake->on("GET", kServicesUrl, http::FakeReply::json(200, list({service("7", "2027-02-01")})));
  // Shared by the wait and the currency check, so the flag can flip while the coroutine is
  // suspended.
  auto current = std::make_shared<bool>(true);
  BindingRescue::Wait wait = [this, current](time::Duration d) {
    waits.push_back(d);
    *current = false;
    return toolkit::async::delay(d);
  };
  // The first try reads an unchanged list and waits; the wait clears the flag, and the second try
  // returns true at its opening check.
  EXPECT_TRUE(await(BindingRescue::activatedSince({"7|2027-02-01|"}, [current] { return *current; }, wait).future()));
  EXPECT_EQ(reads(), 1u) << "the next try ends before its read";
}

}  // namespace
}  // namespace korvel::app
