/*
 * Tests how the answer about an account's last test is asked for, remembered and turned into a
 * cart. The fixture replaces the request with a queue of scripted answers and counts the calls,
 * and time is passed in as plain milliseconds, so the retry pause is checked without waiting. One
 * test walks a single object through an ordered story in which later steps build on the state left
 * by earlier ones; the other feeds reply bodies straight to the parser.
 */
#include "app/features/nopay/offer/nopay_last_test.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

json::Json parsed(const std::string& text) { return json::parse(text).value(); }

class NopayLastTestTest : public testing::AppLoopTest {
 protected:
  // The lambdas only capture this, because the members they use are declared further down and do
  // not exist yet while lastTest is being built; they must not run before the fixture is complete.
  std::shared_ptr<NopayLastTest> lastTest = std::make_shared<NopayLastTest>(NopayLastTest::Parts{
      .request =
          [this] {
            ++requests;
            // An empty queue looks the same as a request that got no answer, so it is the counter
            // that reveals a request too many.
            std::optional<NopayLastTestAnswer> next = answers.empty() ? std::nullopt : answers.front();
            if (!answers.empty()) answers.pop_front();
            return async::makeReadyFuture(std::move(next));
          },
      .signedIn = [this] { return signedIn; }});

  std::optional<NopayTestCart> fetch(const std::string& account, std::int64_t nowMs) {
    return await(lastTest->fetch(account, nowMs));
  }

  std::deque<std::optional<NopayLastTestAnswer>> answers;
  int requests = 0;
  bool signedIn = true;
};

// The padded lower-case country must come back as "DE", so a cart made from this reply also shows
// the trimming and upper-casing.
NopayLastTestAnswer tested() {
  return {.body = parsed(R"({"trial_id": 9, "exit_country": " de ", "route_mode": "single"})"), .status = 200};
}

TEST_F(NopayLastTestTest, AnswersAreRememberedPerAccount) {
  // Taken at 0, 30'000 and 60'000. After an answer that is not final, 29'999 ms is still inside
  // the pause and 30'000 ms is not.
  answers = {std::nullopt, NopayLastTestAnswer{.status = 503}, tested()};
  EXPECT_FALSE(fetch("acc-1", 0)) << "no answer";
  EXPECT_FALSE(fetch("acc-1", 29'999)) << "too soon to ask again";
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(fetch("acc-1", 30'000)) << "503 is asked again later";
  const std::optional<NopayTestCart> cart = fetch("acc-1", 60'000);
  ASSERT_TRUE(cart);
  EXPECT_EQ(cart->exit.country, "DE");
  EXPECT_EQ(fetch("acc-1", 60'001), cart) << "a final answer is kept";
  EXPECT_EQ(requests, 3);

  // The cart kept for acc-1 does not answer for acc-2, so a fourth request goes out. At 200'000
  // the 30 s pause is long over, which leaves the finality of 204 as the reason why no fifth one
  // follows.
  answers = {NopayLastTestAnswer{.status = 204}};
  EXPECT_FALSE(fetch("acc-2", 60'002)) << "another account forgets the answer";
  EXPECT_FALSE(fetch("acc-2", 200'000));
  EXPECT_EQ(requests, 4) << "204 is final for the account";

  signedIn = false;
  EXPECT_FALSE(fetch("acc-3", 300'000));
  signedIn = true;
  EXPECT_FALSE(fetch("", 300'000));
  EXPECT_EQ(requests, 4) << "nothing is asked while signed out";

  // Being turned away while signed out left no final answer behind for acc-3, so it is still asked
  // here; acc-4 then is not, although it is a new account.
  answers = {NopayLastTestAnswer{.status = 404}};
  EXPECT_FALSE(fetch("acc-3", 400'000));
  EXPECT_FALSE(lastTest->enabled());
  EXPECT_FALSE(fetch("acc-4", 500'000));
  EXPECT_EQ(requests, 5) << "404 turns the question off for the process";
}

TEST_F(NopayLastTestTest, ParsesTheRouteIntoACart) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<std::string> exit;
    std::optional<std::string> entry;
    std::optional<CarryoverDirect> direct;
  };
  // Without a usable exit there is no cart at all. An entry counts only in pair mode, and direct
  // needs both an entry and a real boolean: with "ru_direct": 1 the cart keeps its entry but
  // leaves direct unset.
  const std::vector<Case> cases = {
      {"single", R"({"exit_country": "nl"})", "NL", std::nullopt, std::nullopt},
      {"placeholder exit", R"({"exit_country": "XX"})", std::nullopt, std::nullopt, std::nullopt},
      {"no exit", R"({"route_mode": "pair", "entry_country": "RU"})", std::nullopt, std::nullopt, std::nullopt},
      {"pair", R"({"exit_country": "DE", "route_mode": "pair", "entry_country": " ru", "ru_direct": true})", "DE",
       "RU", CarryoverDirect{.country = "RU", .on = true}},
      {"pair without entry", R"({"exit_country": "DE", "route_mode": "pair", "ru_direct": true})", "DE", std::nullopt,
       std::nullopt},
      {"entry of a single route", R"({"exit_country": "DE", "route_mode": "single", "entry_country": "RU"})", "DE",
       std::nullopt, std::nullopt},
      {"direct not a bool", R"({"exit_country": "DE", "route_mode": "pair", "entry_country": "RU", "ru_direct": 1})",
       "DE", "RU", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NopayTestCart> cart = NopayLastTest::parse(parsed(c.body), "acc-1", 5000);
    ASSERT_EQ(cart.has_value(), c.exit.has_value());
    if (!cart) continue;
    EXPECT_EQ(cart->exit, (NopayPlace{.country = *c.exit}));
    EXPECT_EQ(cart->entry ? std::optional(cart->entry->country) : std::nullopt, c.entry);
    EXPECT_EQ(cart->pair, c.entry.has_value());
    EXPECT_EQ(cart->direct, c.direct);
    EXPECT_EQ(cart->account, "acc-1");
    EXPECT_EQ(cart->tab, "personal");
    EXPECT_EQ(cart->savedAtMs, 5000);
    EXPECT_EQ(cart->trialId, 0);
    EXPECT_FALSE(cart->accountBeforeTest);
  }
  const std::optional<NopayTestCart> full = NopayLastTest::parse(
      parsed(R"({"exit_country": "DE", "trial_id": 31, "ended_at": "2026-03-05T07:09:02.045Z",
                 "carryover": {"mode": "pair", "quantity": 2}})"),
      "acc-1", 5000);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->trialId, 31);
  // ended_at takes the place of the 5000 passed in: 20517 days after the epoch plus 07:09:02.045
  // makes 1772694542045 ms, with the fraction of the second kept.
  EXPECT_EQ(full->savedAtMs, 1772694542045);
  ASSERT_TRUE(full->carryover);
  EXPECT_EQ(full->carryover->quantity, 2);
}

}  // namespace
}  // namespace korvel::app
