// The stops of the services sheet and the sizes of the home sheet, worked out from measured
// edges and heights.

#include <gtest/gtest.h>

#include "app/pages/home/model/home_sheet_geometry.h"

namespace korvel::app {
namespace {

// 400 wide: the island is 0.4 x 400 x 96 / 1024 = 15 high.
VpnSheetStopInputs tall() {
  return {.width = 400, .height = 800, .screenHeight = 900, .topInset = 0, .insets = 0, .collapsedBottomAir = 24};
}

TEST(VpnSheetStops, TheCollapsedStopHoldsTheBlockTheIslandAndTheAir) {
  VpnSheetStopInputs in = tall();
  in.width = 400 * 24.0 / 15.0;  // an island of 24
  const VpnSheetStopSizes stops = vpnSheetStopsFor(in);
  EXPECT_NEAR(stops.min * 800, 150 + 24 + 24, 1e-9);
  // Nothing measured yet: no middle stop, and the full room as the top (the area starts at
  // 100, below the top limit of 56).
  EXPECT_FALSE(stops.mid);
  EXPECT_DOUBLE_EQ(stops.max, 1.0);
  // An area reaching above the limit stops there.
  in.screenHeight = 800;
  EXPECT_NEAR(vpnSheetStopsFor(in).max, (800 - 56) / 800.0, 1e-9);
}

TEST(VpnSheetStops, TheCollapsedStopIsNeverAboveSevenTenths) {
  VpnSheetStopInputs in = tall();
  in.collapsedBlockHeight = 2000;
  EXPECT_DOUBLE_EQ(vpnSheetStopsFor(in).min, 0.7);
}

TEST(VpnSheetStops, AFoldRaisesTheCollapsedStopAndTakesTheMiddleStop) {
  VpnSheetStopInputs in = tall();
  in.fold = 0.45;
  in.contentHeight = 300;
  in.edges.pillTop = 500;
  in.edges.pillBottom = 540;
  const VpnSheetStopSizes stops = vpnSheetStopsFor(in);
  EXPECT_DOUBLE_EQ(stops.min, 0.45);
  EXPECT_FALSE(stops.mid);
}

TEST(VpnSheetStops, TheAirUnderTheBlockShrinksOnShortScreensWithACard) {
  EXPECT_DOUBLE_EQ(collapsedBottomAirFor(800, true, 0), 24);
  EXPECT_DOUBLE_EQ(collapsedBottomAirFor(650, false, 0), 24);
  EXPECT_DOUBLE_EQ(collapsedBottomAirFor(650, true, 0), 8);
  EXPECT_DOUBLE_EQ(collapsedBottomAirFor(650, true, 6), 4);
  EXPECT_DOUBLE_EQ(collapsedBottomAirFor(800, false, 30), 4);
}

TEST(VpnSheetStops, AShortListWhoseEdgeWouldCrossTheRingOpensToTheFullRoom) {
  VpnSheetStopInputs in = tall();
  // The sheet's area ends at 900; the ring slot spans 200..460.
  in.edges.sheetBottom = 900;
  in.edges.ringSlotTop = 200;
  in.edges.ringSlotBottom = 460;
  // A content stop whose edge falls at 900 - 500 = 400, across the ring.
  in.contentHeight = 500 - 15 - 2.7;
  const VpnSheetStopSizes stops = vpnSheetStopsFor(in);
  EXPECT_DOUBLE_EQ(stops.max, 1.0);
}

TEST(VpnSheetStops, AnEdgeAmongTheCardsUnderTheRingOpensToTheMiddleEdge) {
  VpnSheetStopInputs in = tall();
  in.edges.sheetBottom = 900;
  in.edges.ringSlotTop = 150;
  in.edges.ringSlotBottom = 400;
  in.edges.pillTop = 420;
  in.edges.pillBottom = 460;
  in.edges.underRingTop = 420;
  in.edges.underRingBottom = 560;
  // A content stop whose edge falls at 500, among the cards under the ring.
  in.contentHeight = 400 - 15 - 2.7;
  const VpnSheetStopSizes stops = vpnSheetStopsFor(in);
  // The middle edge: 10 above the content under the ring, less the island.
  const double middle = (900 - (420 - 10 - 15)) / 800.0;
  EXPECT_NEAR(stops.max, middle, 1e-9);
  // And so no separate middle stop.
  EXPECT_FALSE(stops.mid);
}

TEST(VpnSheetStops, ALongListHasAMiddleStopAboveTheContentUnderTheRing) {
  VpnSheetStopInputs in = tall();
  in.edges.sheetBottom = 900;
  in.edges.ringSlotTop = 150;
  in.edges.ringSlotBottom = 400;
  in.edges.pillTop = 420;
  in.edges.pillBottom = 460;
  in.contentHeight = 2000;
  const VpnSheetStopSizes stops = vpnSheetStopsFor(in);
  ASSERT_TRUE(stops.mid);
  EXPECT_NEAR(*stops.mid, (900 - (420 - 10 - 15)) / 800.0, 1e-9);
  EXPECT_DOUBLE_EQ(stops.max, 1.0);
}

TEST(VpnSheetStops, OnTvTheMiddleEdgeGoesUnderTheCardsOrIsBarred) {
  VpnSheetStopInputs in = tall();
  in.tv = true;
  in.edges.sheetBottom = 900;
  in.edges.ringSlotTop = 100;
  in.edges.ringSlotBottom = 250;
  // Content under the ring right below it: the island would overlap the ring.
  in.edges.pillTop = 260;
  in.edges.pillBottom = 290;
  in.edges.cardsTop = 400;
  in.contentHeight = 2000;
  VpnSheetStopSizes stops = vpnSheetStopsFor(in);
  // On TV the top limit is just under the ring.
  EXPECT_NEAR(stops.max, (900 - 252) / 800.0, 1e-9);
  ASSERT_TRUE(stops.mid);
  EXPECT_NEAR(*stops.mid, (900 - 404) / 800.0, 1e-9);
  // Cards (and the block) too close to the ring: barred.
  in.edges.cardsTop = 240;
  stops = vpnSheetStopsFor(in);
  EXPECT_FALSE(stops.mid);
}

TEST(SheetEdges, MovesBelowHalfAPixelAreNoChange) {
  SheetEdges a{.pillTop = 100};
  SheetEdges b{.pillTop = 100.4};
  EXPECT_FALSE(a.differsFrom(b));
  b.pillTop = 100.5;
  EXPECT_TRUE(a.differsFrom(b));
  b = a;
  b.cardsTop = 3;
  EXPECT_TRUE(a.differsFrom(b));
}

TEST(HomeSheetSizes, AGuestOnA720WindowGetsAFixedSheetForItsButtons) {
  const HomeSheetSizes sizes = homeSheetSizesFor({.width = 400, .height = 720});
  EXPECT_FALSE(sizes.stacked);
  EXPECT_NEAR(sizes.min, (24.7 + 24 + 56) / 720.0, 1e-9);
  EXPECT_DOUBLE_EQ(sizes.max, sizes.min);
  EXPECT_FALSE(sizes.draggable);
  EXPECT_TRUE(sizes.fixed);
}

TEST(HomeSheetSizes, NarrowOrLargeTextStacksTheGuestButtons) {
  HomeSheetSizes sizes = homeSheetSizesFor({.width = 360, .height = 720});
  EXPECT_TRUE(sizes.stacked);
  EXPECT_DOUBLE_EQ(sizes.actionHeight, 124);
  EXPECT_NEAR(sizes.min, (24.7 + 24 + 124) / 720.0, 1e-9);
  sizes = homeSheetSizesFor({.width = 800, .height = 720, .textScale = 1.3});
  EXPECT_TRUE(sizes.stacked);
  EXPECT_FALSE(guestAuthActionsStacked(340, 1.25));
  EXPECT_TRUE(guestAuthActionsStacked(339.9, 1));
}

TEST(HomeSheetSizes, AnEmptyAccountOnATallScreenGetsTheBaseSize) {
  const HomeSheetSizes sizes = homeSheetSizesFor({.width = 400, .height = 800, .signedIn = true});
  EXPECT_TRUE(sizes.emptyHome);
  EXPECT_TRUE(sizes.fixed);
  EXPECT_NEAR(sizes.min, (12 + 160.7) / 800.0, 1e-9);
  EXPECT_FALSE(sizes.draggable);
  // In TV mode 0.2, and it grows to 0.8.
  const HomeSheetSizes tv = homeSheetSizesFor({.width = 400, .height = 800, .signedIn = true, .tv = true});
  EXPECT_DOUBLE_EQ(tv.min, 0.2);
  EXPECT_DOUBLE_EQ(tv.max, 0.8);
  EXPECT_TRUE(tv.draggable);
}

TEST(HomeSheetSizes, ErrorsFoldsAndExpiredFreeServicesSetTheSize) {
  EXPECT_DOUBLE_EQ(homeSheetSizesFor({.width = 400, .height = 800, .signedIn = true, .systemError = true}).min, 0.42);
  EXPECT_DOUBLE_EQ(
      homeSheetSizesFor({.width = 400, .height = 800, .signedIn = true, .servicesEmpty = false, .freeExpired = true}).min,
      0.32);
  EXPECT_DOUBLE_EQ(homeSheetSizesFor({.width = 400, .height = 800, .signedIn = true, .fold = 0.5}).min, 0.5);
  // A fold fraction of exactly 0.2 is not used.
  const HomeSheetSizes atFloor = homeSheetSizesFor({.width = 400, .height = 800, .signedIn = true, .fold = 0.2});
  EXPECT_FALSE(atFloor.usableFold);
  EXPECT_NEAR(atFloor.min, (12 + 160.7) / 800.0, 1e-9);
  // While services load the account is not an empty home.
  EXPECT_FALSE(homeSheetSizesFor({.width = 400, .height = 800, .signedIn = true, .servicesLoading = true}).emptyHome);
}

// The fixed sheet of the first load holds the loading line over both buttons: it gets the
// empty home's size (at 0.2 of 720 pixels the reload button was cut off), and only a sheet
// that can grow keeps 0.2.
TEST(HomeSheetSizes, TheFixedSheetOfTheFirstLoadIsSizedAsTheEmptyHome) {
  const HomeSheetSizes loading =
      homeSheetSizesFor({.width = 400, .height = 720, .signedIn = true, .servicesLoading = true});
  EXPECT_TRUE(loading.fixed);
  EXPECT_TRUE(loading.compactHome);
  EXPECT_FALSE(loading.emptyHome);
  EXPECT_NEAR(loading.min, (12 + 160.7) / 720.0, 1e-9);
  EXPECT_TRUE(homeSheetSizesFor({.width = 400, .height = 720, .signedIn = true}).compactHome);
  const HomeSheetSizes failed = homeSheetSizesFor(
      {.width = 400, .height = 720, .signedIn = true, .suspendedFailed = true, .servicesLoading = true});
  EXPECT_FALSE(failed.compactHome);
  EXPECT_DOUBLE_EQ(failed.min, 0.2);
  EXPECT_TRUE(failed.draggable);
  EXPECT_FALSE(homeSheetSizesFor({.width = 400, .height = 720}).compactHome) << "a guest's sheet is its own";
}

}  // namespace
}  // namespace korvel::app
