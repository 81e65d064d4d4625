// Links into a purchase: the entry each purchase link gives (the app's own scheme and the
// account pages of the product's web hosts), the links that are refused (other schemes and
// hosts, user information, bad ids and terms, injected parameters, over-long or broken
// text), the bare free-tier link, and the pending link each kind leaves for the root state.

#include "app/services/checkout/purchase_entry_uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/free_vpn_links.h"
#include "app/services/checkout/purchase_links.h"

namespace korvel::app {
namespace {

// The accepted account page cases count on SiteEndpoint owning this host; were it not owned,
// purchaseEntryFromUri would refuse them all.
const std::string kSite = "https://korvelvpn.test";

// What an order link without fields should give; cases start from it and change what their link
// adds. checkUnpaid is set because order() in the reader sets it for every order link.
PurchaseEntry order(PurchaseTab tab = PurchaseTab::personal) {
  PurchaseEntry e;
  e.tab = tab;
  e.checkUnpaid = true;
  return e;
}

// Leaves checkUnpaid at its default, since renewal links do not set it. That is one of the
// differences from the order entry above.
PurchaseEntry renewal(std::optional<std::string> service = std::nullopt, std::optional<int> term = std::nullopt) {
  PurchaseEntry e;
  e.renew = true;
  e.service = std::move(service);
  e.term = term;
  return e;
}

// Takes the entry by value, so a change stays in its own case. A row then states only what differs
// from the base entry.
template <class F>
PurchaseEntry with(PurchaseEntry e, F change) {
  change(e);
  return e;
}

// An entry of nullopt means that the link must be refused, which is not the same as an entry with
// nothing filled in.
struct Case {
  std::string link;
  std::optional<PurchaseEntry> entry;
};

// The ASSERT on presence returns from this helper, so the first link wrongly accepted or refused
// ends the table. A wrong field is an EXPECT, and the remaining rows still run.
void expectEntries(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::optional<PurchaseEntry> got = purchaseEntryFromUri(std::string_view(c.link));
    ASSERT_EQ(got.has_value(), c.entry.has_value()) << (got ? toString(*got) : "none");
    if (got) {
      EXPECT_EQ(*got, *c.entry) << toString(*got);
      // Compared by itself as well, so the check of the code does not depend on what the entry's
      // equality takes in.
      EXPECT_EQ(got->promo, c.entry->promo);
    }
  }
}

// The rows for "alt=trial" and "alt=gift" differ only in freeRoute.
// "vpn_tier=Personal&plan=shared" stays personal because vpn_tier is read before plan. In
// "term_months=&period=3" the blank key is present, so period is not read and no term results.
// "a%26plan%3Dshared" decodes to one bad invoice value, not to a second parameter, so the tab
// stays personal as well.
TEST(PurchaseLinksTest, TheAppsOwnSchemeGivesAnOrderEntry) {
  expectEntries({
      {"korvelvpn://buy", order()},
      {"KorvelVPN://ORDER/any/path", order()},
      {"korvelvpn://buy?plan=shared&term_months=6&alt=trial",
       with(order(PurchaseTab::shared), [](PurchaseEntry& e) { e.term = 6; e.freeRoute = true; })},
      {"korvelvpn://buy?plan=shared&term_months=6&alt=gift",
       with(order(PurchaseTab::shared), [](PurchaseEntry& e) { e.term = 6; })},
      // A free wish never asks for the trial; free_activate counts only as written.
      {"korvelvpn://order?plan=free&trial=yes", order(PurchaseTab::free)},
      {"korvelvpn://order?free_activate=TRUE", order()},
      {"korvelvpn://order?free_activate=1", order(PurchaseTab::free)},
      {"korvelvpn://buy?vpn_tier=Personal&plan=shared&trial=TRUE",
       with(order(), [](PurchaseEntry& e) { e.trial = true; })},
      // Terms: only 1, 3, 6 and 12; term_months before period.
      {"korvelvpn://buy?term_months=2", order()},
      {"korvelvpn://buy?term_months=12", with(order(), [](PurchaseEntry& e) { e.term = 12; })},
      {"korvelvpn://buy?term_months=3m", order()},
      {"korvelvpn://buy?period=3", with(order(), [](PurchaseEntry& e) { e.term = 3; })},
      {"korvelvpn://buy?term_months=&period=3", order()},
      // Invoices: 1 to 64 of letters, digits, "_" and "-", the first key present counts.
      {"korvelvpn://buy?invoice_id=inv_7-A", with(order(), [](PurchaseEntry& e) { e.invoice = "inv_7-A"; })},
      {"korvelvpn://buy?order_id=42&invoice_id=9", with(order(), [](PurchaseEntry& e) { e.invoice = "9"; })},
      {"korvelvpn://buy?pending_order_id=%20p1%20", with(order(), [](PurchaseEntry& e) { e.invoice = "p1"; })},
      {"korvelvpn://buy?invoice_id=" + std::string(65, 'a'), order()},
      {"korvelvpn://buy?invoice_id=a%26plan%3Dshared", order()},
      // Promo codes in normal form; an invalid code gives none.
      {"korvelvpn://buy?promo=%20spring-24%20", with(order(), [](PurchaseEntry& e) { e.promo = "SPRING-24"; })},
      {"korvelvpn://buy?code=abc", with(order(), [](PurchaseEntry& e) { e.promo = "ABC"; })},
      {"korvelvpn://buy?promo=ab", order()},
      {"korvelvpn://buy?promo=a%20b%20c", order()},
      {"korvelvpn://buy?promo=%D0%90%D0%91%D0%92", order()},
      // "promo" present counts even when invalid: "code" is then not looked at.
      {"korvelvpn://buy?promo=X&code=SPRING25", order()},
      {"korvelvpn://buy?code=SPRING25&promo=", order()},
      {"korvelvpn://buy?code=spring25&promo=fall25", with(order(), [](PurchaseEntry& e) { e.promo = "FALL25"; })},
  });
}

// The bare account page takes at most one two-character part in front, so "/deu" and "/de/x" are
// refused, while "/a/b" is fine before subscriptions. An invoice of 64 characters is kept; one of
// 65 is dropped, but the order page still opens. In the row with "promo=s" the promo is too short,
// and the valid code beside it is not tried.
TEST(PurchaseLinksTest, AccountPagesOfTheOwnHostsGiveRenewalsOrdersAndInvoices) {
  expectEntries({
      {kSite + "/account-page?resume_invoice=123",
       with(order(), [](PurchaseEntry& e) { e.invoice = "123"; })},
      {kSite + "/de/account-page/?resume_invoice=123",
       with(order(), [](PurchaseEntry& e) { e.invoice = "123"; })},
      {kSite + "/account-page?resume_invoice=0", std::nullopt},
      {kSite + "/account-page?resume_invoice=12a", std::nullopt},
      {kSite + "/deu/account-page?resume_invoice=123", std::nullopt},
      {kSite + "/de/x/account-page?resume_invoice=123", std::nullopt},
      {kSite + "/account-page/active-services", renewal()},
      {kSite + "/account-page/active-services?service_id=77&period=12&promo=save10",
       with(renewal("77", 12), [](PurchaseEntry& e) { e.promo = "SAVE10"; })},
      {kSite + "/account-page/active-services?service_id=77&promo=s&code=SAVE10", renewal("77", std::nullopt)},
      {kSite + "/account-page/active-services?service_id=abc", renewal()},
      {kSite + "/account-page/active-services?change_ip=1", std::nullopt},
      {kSite + "/account-page/active-services?change_ip", std::nullopt},
      {kSite + "/a/b/account-page/subscriptions?renew_service=42&term_months=3", renewal("42", 3)},
      {kSite + "/account-page/subscriptions?renew_service=42x", std::nullopt},
      {kSite + "/account-page/subscriptions", std::nullopt},
      {kSite + "/account-page/order?plan=shared&alt=personal",
       with(order(PurchaseTab::shared), [](PurchaseEntry& e) { e.freeRoute = true; })},
      {kSite + "/account-page/order?invoice_id=" + std::string(65, 'x'), order()},
      {kSite + "/account-page/order?invoice_id=" + std::string(64, 'x'),
       with(order(), [](PurchaseEntry& e) { e.invoice = std::string(64, 'x'); })},
      {kSite + "/account-page/profile", std::nullopt},
      {kSite + "/order", std::nullopt},
      {kSite + "/", std::nullopt},
  });
}

// Each link breaks a different condition. The host that merely begins with the owned name shows
// that the whole host is compared, and "korvelvpn:buy" has the right scheme but no host. The promo
// row is over the bound because the filler alone is already kMaxPurchaseLinkBytes long.
TEST(PurchaseLinksTest, ForeignAndBrokenLinksAreNoPurchaseLinks) {
  const std::vector<std::string> refused = {
      "http://korvelvpn.test/account-page/order",
      "https://evil.example/account-page/order",
      "https://korvelvpn.test.evil.example/account-page/order",
      "https://user@korvelvpn.test/account-page/order",
      "https://user:pw@korvelvpn.test/account-page/order",
      "javascript:alert(1)//korvelvpn://buy",
      "otherapp://buy?plan=shared",
      "korvelvpn://free",
      "korvelvpn://buyx",
      "korvelvpn:buy",
      "korvelvpn://buy?plan=shared\xff",
      "korvelvpn://buy?promo=" + std::string(kMaxPurchaseLinkBytes, 'A'),
      "",
      "not a link at all",
  };
  for (const std::string& link : refused) {
    // Cut to 80 characters, since the over-long link would otherwise fill the output.
    SCOPED_TRACE(link.substr(0, 80));
    EXPECT_FALSE(purchaseEntryFromUri(std::string_view(link)));
  }
  EXPECT_FALSE(purchaseEntryFromUri(std::nullopt));
  // Right at the bound the link is still read.
  std::string longest = "korvelvpn://buy?x=";
  // Fills the link up to exactly the bound: 18 characters are there already, so the filler is
  // kMaxPurchaseLinkBytes - 18 long. The reader does not look at a field named "x", so only the
  // length matters.
  longest += std::string(kMaxPurchaseLinkBytes - longest.size(), 'a');
  EXPECT_TRUE(purchaseEntryFromUri(std::string_view(longest)));
}

// The hash has to agree with equality, so the upsell must be left out of both. If just one of them
// took it in, equal entries could land in different buckets of a hash container.
TEST(PurchaseLinksTest, TheEntryEqualityLeavesTheUpsellOut) {
  PurchaseEntry a = order(PurchaseTab::shared);
  PurchaseEntry b = a;
  b.upsell = FreeUpsell{};
  EXPECT_EQ(a, b);
  EXPECT_EQ(hashOf(a), hashOf(b));
  // The exit city does count, which shows that equality is not blind to the fields set after
  // parsing.
  b.exitCity = "ber";
  EXPECT_NE(a, b);
  // withExit gives back an entry with the exit filled in and the rest carried over, here the tab
  // and checkUnpaid.
  const PurchaseEntry moved = a.withExit("DE", "ber");
  EXPECT_EQ(moved.exit, "DE");
  EXPECT_EQ(moved.exitCity, "ber");
  EXPECT_EQ(moved.tab, PurchaseTab::shared);
  EXPECT_TRUE(moved.checkUnpaid);
  // The text has no checkUnpaid, although it is true in this entry, so two entries that print
  // alike may still differ.
  EXPECT_EQ(toString(moved),
            "PurchaseEntry(tab: shared, trial: false, term: null, promo: null, invoice: null, renew: false, "
            "service: null, exit: DE/ber, freeRoute: false)");
}

// The pending values are reached through static calls and outlive a single test. They are
// therefore cleared both before and after each one, so that no test sees a link left by another.
class PendingLinksTest : public ::testing::Test {
 protected:
  PendingLinksTest() { reset(); }
  ~PendingLinksTest() override { reset(); }
  static void reset() {
    PurchaseLinks::pending().setValue(std::nullopt);
    FreeVpnLinks::pending().setValue(false);
  }
};

// The refused links come first, while nothing is pending, to show that a refusal stores nothing.
// Of the two accepted links only the later is kept, as there is one slot and no queue. It names no
// source and so gets "link", not the "push" of the link it replaced. take() empties the slot.
TEST_F(PendingLinksTest, ThePurchaseLinkWaitsWithItsTextAndSourceAndANewerOneReplacesIt) {
  EXPECT_FALSE(PurchaseLinks::consider("https://evil.example/account-page/order", "push"));
  EXPECT_FALSE(PurchaseLinks::consider(std::nullopt));
  EXPECT_FALSE(PurchaseLinks::pending().value());

  ASSERT_TRUE(PurchaseLinks::consider("korvelvpn://buy?plan=shared", "push"));
  ASSERT_TRUE(PurchaseLinks::consider("korvelvpn://buy?term_months=3"));
  const std::optional<PendingPurchaseLink> pending = PurchaseLinks::take();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->link, "korvelvpn://buy?term_months=3");
  EXPECT_EQ(pending->source, "link");
  EXPECT_EQ(pending->entry.term, 3);
  EXPECT_FALSE(PurchaseLinks::pending().value());
}

// The accepted spellings go through accepts(), which leaves the flag alone, and the refused ones
// through consider(), which could set it. The flag being false after both loops thus covers both.
// An empty query still counts as bare; a slash, field, fragment, port or user does not.
TEST_F(PendingLinksTest, OnlyTheBareFreeTierLinkSetsTheFreeFlag) {
  for (const char* link : {"korvelvpn://free", "KORVELVPN://FREE", "korvelvpn://free?"}) {
    SCOPED_TRACE(link);
    EXPECT_TRUE(FreeVpnLinks::accepts(std::string_view(link)));
  }
  for (const char* link : {"korvelvpn://free/", "korvelvpn://free?x=1", "korvelvpn://free#top", "korvelvpn://free:8080",
                           "korvelvpn://me@free", "https://free", "korvelvpn://freebie", "korvelvpn://buy", ""}) {
    SCOPED_TRACE(link);
    EXPECT_FALSE(FreeVpnLinks::consider(std::string_view(link)));
  }
  EXPECT_FALSE(FreeVpnLinks::accepts(std::nullopt));
  EXPECT_FALSE(FreeVpnLinks::pending().value());
  EXPECT_TRUE(FreeVpnLinks::consider("korvelvpn://free"));
  EXPECT_TRUE(FreeVpnLinks::pending().value());
  // The free link sets its own flag and leaves no purchase link pending.
  EXPECT_FALSE(PurchaseLinks::pending().value());
}

}  // namespace
}  // namespace korvel::app
