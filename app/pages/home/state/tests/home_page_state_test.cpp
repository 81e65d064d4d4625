/*
 * Checks the rules the home page's state keeps about itself: when connecting began, when the error
 * notice counts as new, and whether a captured origin or identity still holds. Most tests mount
 * the real page on virtual time and then set its fields or call its methods directly. state()
 * throws before mount(), so mounting comes first wherever the page is used.
 */
#include "app/pages/home/state/home_page_state.h"

#include <gtest/gtest.h>

#include "app/pages/home/state/tests/home_page_harness.h"

namespace korvel::app::testing {
namespace {

class HomePageStateTest : public HomePageHarness {};

TEST_F(HomePageStateTest, AFreshPageIsOffLoadingAndOnDraxo) {
  mount();
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  // Either flag will do, so the test does not depend on whether the first services fetch has
  // already ended when mount() returns.
  EXPECT_TRUE(state()._servicesList._servicesLoading || state()._servicesList._servicesFetchedOnce);
  EXPECT_EQ(state()._protocol, VPNProtocolType::korvelDraxo);
}

TEST_F(HomePageStateTest, TheConnectingStampIsKeptWhileConnectingAndClearedOnOnOrOff) {
  mount();
  HomePageState& page = state();
  page.connectState(ConnectState::connecting);
  const auto first = page._connectingSince;
  ASSERT_TRUE(first);
  // Time has to pass here: without it, a stamp wrongly taken anew could equal the first one and go
  // unnoticed.
  tester.pump(std::chrono::seconds(3));
  page.connectState(ConnectState::connecting);
  EXPECT_EQ(page._connectingSince, first);
  page.connectState(ConnectState::disconnecting);
  EXPECT_EQ(page._connectingSince, first);
  page.connectState(ConnectState::connect);
  EXPECT_FALSE(page._connectingSince);
  page.connectState(ConnectState::connecting);
  page.connectState(ConnectState::disconnect);
  EXPECT_FALSE(page._connectingSince);
}

TEST_F(HomePageStateTest, TheHomeErrorSequenceMovesOncePerNotice) {
  signIn("owner-1");
  mount();
  HomePageState& page = state();
  // Later counts are relative to this one, so whatever mounting did to the counter does not
  // matter.
  const int start = page._homeErrorSeq;
  page._setHomeError("text", {.origin = HomeErrorOrigin::capture()});
  page._setHomeError("text", {.origin = HomeErrorOrigin::capture()});
  EXPECT_EQ(page._homeErrorSeq, start + 1) << "the same text from the same account is one notice";

  // Another account: the page itself clears the notice the old account raised.
  const HomeErrorOrigin stale = HomeErrorOrigin::capture();
  signIn("owner-2");
  EXPECT_FALSE(page._homeError);
  // One step for raising the notice and one for the clearing that the account change caused.
  EXPECT_EQ(page._homeErrorSeq, start + 2);

  // A stale origin and a silent one change nothing; clearing always counts.
  page._setHomeError("other", {.origin = stale});
  page._setHomeError("other", {.origin = HomeErrorOrigin::capture({.silent = true})});
  EXPECT_FALSE(page._homeError);
  EXPECT_EQ(page._homeErrorSeq, start + 2);
  // The same text as the first notice counts again, from 2 to 3, because a clearing came between.
  page._setHomeError("text", {.origin = HomeErrorOrigin::capture()});
  EXPECT_EQ(page._homeError, "text");
  EXPECT_EQ(page._homeErrorSeq, start + 3);
  page._setHomeError(std::nullopt);
  EXPECT_FALSE(page._homeError);
  EXPECT_EQ(page._homeErrorSeq, start + 4);
}

TEST_F(HomePageStateTest, AnOriginCapturedSignedOutHoldsOnlyUntilSignIn) {
  signOut();
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  EXPECT_TRUE(origin.isCurrent());
  signIn("owner-1");
  EXPECT_FALSE(origin.isCurrent());
}

TEST_F(HomePageStateTest, AnIdentityFailsOnAnotherSelectionOrAccount) {
  signIn("owner-1");
  mount();
  HomePageState& page = state();
  page._selectedService = service(R"({"id":"svc-1"})");
  const HomeIdentity identity = page.captureIdentity();
  EXPECT_TRUE(page.identityCurrent(identity));
  page._protocol = VPNProtocolType::wireguard;
  EXPECT_FALSE(page.identityCurrent(identity));
  // Put back first, so that the next mismatch can come only from the service.
  page._protocol = VPNProtocolType::korvelDraxo;
  page._selectedService = service(R"({"id":"svc-2"})");
  EXPECT_FALSE(page.identityCurrent(identity));
  // Parsed anew, so this is another object: the identity does not compare pointers.
  page._selectedService = service(R"({"id":"svc-1"})");
  EXPECT_TRUE(page.identityCurrent(identity)) << "a fresher copy of the same service keeps it";
  signIn("owner-2");
  EXPECT_FALSE(page.identityCurrent(identity));
}

// With 4 held, an operation is adopted only at 5, the very next number; a revision also at 4, the
// same number. A jump to 6 fails both.
TEST(HomeAdoption, OwnOperationsAndRevisions) {
  EXPECT_TRUE(adoptsOperation(4, 5));
  EXPECT_FALSE(adoptsOperation(4, 4));
  EXPECT_FALSE(adoptsOperation(4, 6));
  EXPECT_TRUE(adoptsRevision(4, 4));
  EXPECT_TRUE(adoptsRevision(4, 5));
  EXPECT_FALSE(adoptsRevision(4, 6));
}

}  // namespace
}  // namespace korvel::app::testing
