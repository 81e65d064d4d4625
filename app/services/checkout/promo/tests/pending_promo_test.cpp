// Promo codes taken out of links and texts, and the one pending code in the preferences.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/purchase_links.h"
#include "app/services/links/share_links.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/site_endpoint.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

TEST(PromoLinksTest, NormalForm) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> code;
  };
  // One letter plus 63 more makes 64 characters, the longest code accepted; the case with "c"
  // added is one too long. Its lower-case tail also shows that the whole code is upper-cased.
  const std::string longest = "A" + std::string(63, 'b');
  const Case cases[] = {
      {" spring-20 ", "SPRING-20"},
      {"ab1", "AB1"},
      {"AB", std::nullopt},
      {longest, "A" + std::string(63, 'B')},
      {longest + "c", std::nullopt},
      {"_SPRING", std::nullopt},
      {"-SPRING", std::nullopt},
      {"SPRING 20", std::nullopt},
      {"SPRÍNG", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // The message prints the input, so a failing row can be told from the others in the table.
  for (const Case& c : cases) EXPECT_EQ(PromoLinks::normalize(c.text), c.code) << c.text.value_or("<none>");
}

// Gives SiteEndpoint an executor on a virtual clock, since fromText asks it for the site's origins
// and hosts.
class PromoLinksFromTextTest : public ::testing::Test {
 protected:
  void SetUp() override { SiteEndpoint::setContext({.executor = &executor}); }
  // Drops the pointer to the executor before the fixture's members are destroyed.
  void TearDown() override { SiteEndpoint::setContext({}); }
  // The order of these members matters: the executor is built on the clock and the scope on the
  // executor, and destruction runs the other way round.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(PromoLinksFromTextTest, CodesFromLinks) {
  const std::string site = SiteEndpoint::builtInOrigins().front();
  struct Case {
    std::string text;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"  promo=spring20  ", "SPRING20"},
      {"promo=ab", std::nullopt},
      {site + "/pricing?promo=spring20", "SPRING20"},
      {site + "/account-page/order?promo=x&code=spring20", "SPRING20"},
      {site + "/pricing?promo=x&code=spring20", std::nullopt},
      {site + "/account-page/order?code=spring20", "SPRING20"},
      {"http://" + site.substr(8) + "/?promo=spring20", std::nullopt},
      {"https://elsewhere.example/?promo=spring20", std::nullopt},
      {"korvelvpn://buy?code=spring20", "SPRING20"},
      {"korvelvpn://order/any/path?promo=spring20&code=other", "SPRING20"},
      {"korvelvpn://order?promo=bad%20code&code=fallback1", "FALLBACK1"},
      {"korvelvpn://order?promo=bad code&code=fallback1", std::nullopt},
      {"korvelvpn://gift?promo=spring20", std::nullopt},
      {"ftp://buy?promo=spring20", std::nullopt},
      {"not a link at all", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PromoLinks::fromText(c.text), c.code) << c.text;
  EXPECT_EQ(PromoLinks::fromText(std::nullopt), std::nullopt);
}

TEST_F(PromoLinksFromTextTest, TextsThatAreNotUtf8CarryNoCode) {
  // A lone 0xC3 starts a two-byte character that never ends. The code itself is valid in both
  // links, so only the encoding of the unrelated field decides; 0xC3 0xA9 in the second is a
  // complete character.
  EXPECT_EQ(PromoLinks::fromText("korvelvpn://buy?code=spring20&x=\xC3"), std::nullopt);
  EXPECT_EQ(PromoLinks::fromText("korvelvpn://buy?code=spring20&x=\xC3\xA9"), "SPRING20");
}

TEST_F(PromoLinksFromTextTest, TextsOverTheBoundCarryNoCode) {
  const std::string link = "korvelvpn://buy?code=spring20&pad=";
  // Pads the link to exactly 2048 bytes, the largest size accepted, so the single byte added below
  // crosses the bound. The literal repeats kMaxPromoLinkBytes and has to follow it.
  const std::string within = link + std::string(2048 - link.size(), 'x');
  EXPECT_EQ(PromoLinks::fromText(within), "SPRING20");
  EXPECT_EQ(PromoLinks::fromText(within + "x"), std::nullopt);
}

// Runs the coroutines to their end on a virtual executor, so the tests need no real waiting. The
// preference storage is set anew on both sides of each test, as a code left by one test would
// upset the next.
class PendingPromoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::setStorage(nullptr);
    SiteEndpoint::setContext({.executor = &executor});
  }
  void TearDown() override {
    Preferences::setStorage(nullptr);
    SiteEndpoint::setContext({});
  }
  // Takes the future first, then runs the executor until nothing is left to do. A task still
  // unfinished at that point is reported by the isReady check before its value is read.
  template <class T>
  T run(toolkit::async::Task<T> task) {
    toolkit::async::Future<T> f = task.future();
    executor.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.value();
  }
  // The overload for tasks without a result; it only checks that the task has finished.
  void run(toolkit::async::Task<void> task) {
    toolkit::async::Future<void> f = task.future();
    executor.runUntilIdle();
    EXPECT_TRUE(f.isReady());
  }
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::async::Executor::Scope scope{executor};
};

// The steps build on each other: each pending call sees what the calls before it left, so their
// order cannot be changed freely. After SECOND2 is stored, a foreign link and an invalid save must
// both leave it untouched.
TEST_F(PendingPromoTest, ALinkKeepsOneCodeUntilCleared) {
  EXPECT_EQ(run(PromoLinks::pending()), std::nullopt);
  run(PromoLinks::consider("korvelvpn://buy?promo=first1"));
  EXPECT_EQ(run(PromoLinks::pending()), "FIRST1");
  run(PromoLinks::consider("promo=second2"));
  EXPECT_EQ(run(PromoLinks::pending()), "SECOND2") << "a new code replaces the old one";
  run(PromoLinks::consider("https://elsewhere.example/?promo=third3"));
  EXPECT_EQ(run(PromoLinks::pending()), "SECOND2") << "a text without a code changes nothing";
  run(PromoLinks::save("has space"));
  EXPECT_EQ(run(PromoLinks::pending()), "SECOND2");
  run(PromoLinks::save(" lower-case "));
  EXPECT_EQ(run(PromoLinks::pending()), "LOWER-CASE");
  run(PromoLinks::clear());
  EXPECT_EQ(run(PromoLinks::pending()), std::nullopt);
}

TEST_F(PendingPromoTest, AStoredValueIsReadBackInNormalForm) {
  toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
  executor.runUntilIdle();
  ASSERT_TRUE(loading.isReady());
  std::shared_ptr<Preferences> prefs = loading.value();
  ASSERT_TRUE(prefs);
  // Writes through Preferences directly, past the check in save, which is the only way to get a
  // malformed value into storage here. It then returns what pending makes of that value.
  const auto stored = [&](const std::string& value) {
    toolkit::async::Future<bool> writing = prefs->setString(kPendingPromoPreference, value);
    executor.runUntilIdle();
    return run(PromoLinks::pending());
  };
  EXPECT_EQ(stored("  spring20 "), "SPRING20");
  EXPECT_EQ(stored("not a code"), std::nullopt);
  EXPECT_EQ(stored(""), std::nullopt);
}

TEST_F(PendingPromoTest, TheLinkRouterKeepsTheCodeOfAnIncomingLink) {
  // Enters through the link router instead of calling consider, so this covers the path from an
  // incoming link to the stored code. The extra "tab" field must not disturb the promo.
  toolkit::async::Future<bool> handled = ShareLinks::instance()._handleUri("korvelvpn://buy?promo=routed7&tab=one_time");
  executor.runUntilIdle();
  ASSERT_TRUE(handled.isReady());
  EXPECT_EQ(run(PromoLinks::pending()), "ROUTED7");
  PurchaseLinks::take();
}

}  // namespace
}  // namespace korvel::app
