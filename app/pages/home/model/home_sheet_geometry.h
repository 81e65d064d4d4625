#pragma once

// The sizes of the home screen's two sheets, worked out from the page's measurements: the
// services sheet's collapsed, middle and highest stops, and the home sheet's size for guests
// and accounts without services. Sizes are fractions of the height H of the sheet's area,
// edges are screen coordinates (y grows downwards), lengths logical pixels.

#include <optional>

namespace korvel::app {

// Edges the services sheet keeps clear of, as last measured.
struct SheetEdges {
  std::optional<double> pillTop;
  std::optional<double> pillBottom;
  std::optional<double> statusRowBottom;
  std::optional<double> sheetBottom;
  std::optional<double> ringSlotBottom;
  std::optional<double> ringSlotTop;
  std::optional<double> underRingTop;
  std::optional<double> underRingBottom;
  std::optional<double> cardsTop;

  // A value came or went, or moved by 0.5 or more.
  bool differsFrom(const SheetEdges& other) const;
};

struct VpnSheetStopInputs {
  double width = 0;
  double height = 0;
  double screenHeight = 0;
  double topInset = 0;
  // The bottom view inset plus the TV shell's inset.
  double insets = 0;
  bool handleOnly = false;
  std::optional<double> collapsedBlockHeight;
  // The air under the collapsed block (already net of the insets).
  double collapsedBottomAir = 24;
  std::optional<double> fold;
  SheetEdges edges;
  bool gearDesign = false;
  double sheetTopOffset = 0;
  bool tv = false;
  std::optional<double> contentHeight;
};

struct VpnSheetStopSizes {
  double min = 0;
  double max = 1;
  std::optional<double> mid;
};

VpnSheetStopSizes vpnSheetStopsFor(const VpnSheetStopInputs& in);

// The air under the services sheet's collapsed block: 24 on a tall screen or with nothing
// above the sheet, else 8; less the insets; at least 4.
double collapsedBottomAirFor(double screenHeight, bool cardAboveSheet, double insets);

struct HomeSheetInputs {
  double width = 0;
  double height = 0;
  // The system bars' bottom inset and the TV shell's.
  double bottomPadding = 0;
  double shellInset = 0;
  double textScale = 1;
  bool signedIn = false;
  bool tv = false;
  bool servicesEmpty = true;
  bool hasSavedFreeService = false;
  bool testDriveOwnsHome = false;
  bool suspendedEmpty = true;
  bool suspendedLoading = false;
  bool suspendedFailed = false;
  bool servicesLoading = false;
  bool systemError = false;
  bool homeErrorEmpty = true;
  bool freeExpired = false;
  double inviteBannerRoom = 0;
  // The area under a horizontal fold the ring stays above, as a fraction of H; none without.
  std::optional<double> fold;
};

struct HomeSheetSizes {
  double min = 0.2;
  double max = 0.2;
  bool draggable = false;
  bool fixed = false;
  bool emptyHome = false;
  // A signed-in sheet that holds a status line (the first list loading, or no services yet)
  // over the add-server and reload buttons and nothing else: it is fixed, so it gets the
  // empty home's size and spacing, in which both buttons fit.
  bool compactHome = false;
  bool stacked = false;
  double actionWidth = 0;
  double actionHeight = 56;
  // B and G of the layout: bottom room of the guest content, least bottom room of the list.
  double guestBottomRoom = 24;
  double guestTopRoom = 0;
  // Space above the test drive's guest row, when the sheet holds one (then guestTopRoom is
  // the gap between that row and the sign-in actions).
  std::optional<double> guestRowTop;
  double listBottom = 12;
  // The fold fraction when it is used (above 0.2 and at most 0.7).
  std::optional<double> usableFold;
};

// Stacked guest buttons: under 340 wide, or a 16-point text scaled past 20 points.
bool guestAuthActionsStacked(double width, double textScale);

HomeSheetSizes homeSheetSizesFor(const HomeSheetInputs& in);

}  // namespace korvel::app
