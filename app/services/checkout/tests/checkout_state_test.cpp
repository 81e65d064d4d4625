/*
 * Tests the checkout state kept in process-wide objects: the country the server confirmed, the
 * trial verdict and the pending purchase link. The country and the verdict are tied to an account
 * revision, so the tests replay records with current and older revisions and read back what still
 * counts. The fixtures reset the shared objects before and after each test, as leftovers would
 * change the next result.
 */
#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/checkout/checkout_gateway_sticky_session.h"
#include "app/services/checkout/free_vpn_links.h"
#include "app/services/checkout/purchase_links.h"
#include "app/services/checkout/trial_at_checkout.h"

namespace korvel::app {
namespace {

class StickySessionTest : public ::testing::Test {
 protected:
  // Reset on both sides: the first guards against state from earlier tests, the second keeps this
  // test's country from reaching later ones.
  StickySessionTest() { sticky.reset(); }
  ~StickySessionTest() override { sticky.reset(); }
  CheckoutGatewayStickySession& sticky = CheckoutGatewayStickySession::instance();
};

struct Confirmation {
  int revision;
  std::string country;
  std::string clientId;
};

struct StickyCase {
  const char* name;
  std::vector<Confirmation> confirmations;
  std::string country;
  std::string clientId;
  // Makes a failing case show its name in the test output instead of a dump of its bytes.
  friend void PrintTo(const StickyCase& c, std::ostream* os) { *os << c.name; }
};

class StickyRecordTest : public StickySessionTest, public ::testing::WithParamInterface<StickyCase> {};

TEST_P(StickyRecordTest, TheRememberedCountryFollowsTheConfirmations) {
  // The steps run in order and only the state after the last one is checked. A case needs at least
  // one confirmation, because back() is called on the list below.
  for (const Confirmation& c : GetParam().confirmations) sticky.recordServerConfirmation(c.revision, c.country, c.clientId);
  EXPECT_EQ(sticky.confirmedCountry(), GetParam().country);
  EXPECT_EQ(sticky.confirmedClientId(), GetParam().clientId);
  EXPECT_EQ(sticky.confirmedRevision(), GetParam().confirmations.back().revision);
}

// A blank country keeps the old one only while revision and client still match. {1, RU, c1} then
// {1, blank, c1} stays RU, but a blank for revision 2 or for client c2 clears it. The client id
// follows the last confirmation even when that is empty. The names become test names, so they must
// be letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StickyRecordTest,
    ::testing::Values(
        StickyCase{"TrimmedAndUpperCased", {{1, " ru ", " c1 "}}, "RU", "c1"},
        StickyCase{"EmptyRepeatKeepsTheCountry", {{1, "RU", "c1"}, {1, "  ", "c1"}}, "RU", "c1"},
        StickyCase{"EmptyRepeatWithoutIdKeepsIt", {{1, "RU", "c1"}, {1, "", ""}}, "RU", ""},
        StickyCase{"EmptyForANewRevisionClears", {{1, "RU", "c1"}, {2, "", "c1"}}, "", "c1"},
        StickyCase{"EmptyForAnotherClientClears", {{1, "RU", "c1"}, {1, "", "c2"}}, "", "c2"},
        StickyCase{"NewCountryReplaces", {{1, "RU", "c1"}, {1, "ir", "c1"}}, "IR", "c1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StickySessionTest, AConfirmationCountsForItsRevisionAndClient) {
  EXPECT_FALSE(sticky.hasConfirmationFor(0, "")) << "nothing before the first confirmation";
  sticky.recordServerConfirmation(4, "ru", "c1");
  EXPECT_TRUE(sticky.hasConfirmationFor(4, "c1"));
  // A blank client id matches whichever client was confirmed; a different non-blank one does not.
  EXPECT_TRUE(sticky.hasConfirmationFor(4, " "));
  EXPECT_FALSE(sticky.hasConfirmationFor(4, "c2"));
  EXPECT_FALSE(sticky.hasConfirmationFor(5, "c1"));
  EXPECT_EQ(sticky.confirmedCountryFor(4, "c1"), "RU");
  EXPECT_EQ(sticky.confirmedCountryFor(5, "c1"), "");

  // This is the one combination of the four that gives the confirmed RU. Turning either flag, or
  // asking for revision 5, falls back to the country passed in, trimmed and upper-cased to DE.
  EXPECT_EQ(sticky.effectiveCheckoutCountry(4, "c1", false, "de", true), "RU") << "the tunnel's exit does not count";
  EXPECT_EQ(sticky.effectiveCheckoutCountry(4, "c1", true, " de ", true), "DE");
  EXPECT_EQ(sticky.effectiveCheckoutCountry(4, "c1", false, "de", false), "DE");
  EXPECT_EQ(sticky.effectiveCheckoutCountry(5, "c1", false, "de", true), "DE");
}

class TrialAtCheckoutTest : public ::testing::Test {
 protected:
  // The verdict is judged against the account revision held by MyAPI, so both have to start fresh.
  TrialAtCheckoutTest() {
    MyAPI::reset();
    trial.reset();
  }
  ~TrialAtCheckoutTest() override {
    trial.reset();
    MyAPI::reset();
  }
  TrialAtCheckout& trial = TrialAtCheckout::instance();
};

struct TrialStep {
  bool verdict;
  int revisionOffset;  // 0: the current revision; -1: the one before
  bool allowed;
  // The running total after this step, not the flips made by the step alone.
  int changes;
  friend void PrintTo(const TrialStep& c, std::ostream* os) { *os << c.verdict; }
};

class TrialRecordTest : public TrialAtCheckoutTest, public ::testing::WithParamInterface<std::vector<TrialStep>> {};

TEST_P(TrialRecordTest, ChangesCountFlipsOfAllowed) {
  // Raised once so that the offset -1 names a revision that has already passed.
  MyAPI::accountRevision().raise();
  const int current = MyAPI::accountRevision().value();
  for (const TrialStep& step : GetParam()) {
    trial.record(step.verdict, current + step.revisionOffset);
    EXPECT_EQ(trial.allowed(), step.allowed);
    EXPECT_EQ(trial.changes().value(), step.changes);
  }
}

// In the first sequence true changes nothing, as allowed is the starting state (0); false flips it
// (1), a second false does not (1), and true flips it back (2). In the second, verdicts for the
// earlier revision are ignored both ways: they neither refuse the trial nor lift a refusal.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TrialRecordTest,
    ::testing::Values(std::vector<TrialStep>{{true, 0, true, 0}, {false, 0, false, 1}, {false, 0, false, 1},
                                             {true, 0, true, 2}},
                      std::vector<TrialStep>{{false, -1, true, 0}, {false, 0, false, 1}, {true, -1, false, 1}}));

TEST_F(TrialAtCheckoutTest, ARefusalCountsOnlyForItsRevision) {
  EXPECT_TRUE(trial.allowed()) << "allowed before any verdict";
  EXPECT_FALSE(trial.known());
  trial.record(false, MyAPI::accountRevision().value());
  EXPECT_FALSE(trial.allowed());
  EXPECT_TRUE(trial.known());
  // Nothing is recorded here: raising the revision is enough to make the stored refusal stop
  // counting.
  MyAPI::accountRevision().raise();
  EXPECT_TRUE(trial.allowed()) << "another account or session";
  EXPECT_FALSE(trial.known());
  // This fixture runs no event loop, so the future has to be complete when it is returned.
  EXPECT_TRUE(trial.ensureKnown().isReady());
}

TEST(CheckoutLinksTest, PurchaseLinksAreTakenOnce) {
  EXPECT_FALSE(FreeVpnLinks::pending().value());
  PendingPurchaseLink link{PurchaseEntry::freeLink(), "https://korvelvpn.test/buy?tab=free", "share_link"};
  PurchaseLinks::pending().setValue(link);
  // take() hands over the link and empties the pending value, which is why the second take() below
  // finds none.
  EXPECT_EQ(PurchaseLinks::take(), link);
  EXPECT_FALSE(PurchaseLinks::pending().value());
  EXPECT_FALSE(PurchaseLinks::take());
  EXPECT_EQ(toString(link.entry),
            "PurchaseEntry(tab: free, trial: false, term: null, promo: null, invoice: null, renew: false, "
            "service: null, exit: null/null, freeRoute: false)");
}

}  // namespace
}  // namespace korvel::app
