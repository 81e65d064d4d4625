/*
 * Turns measured edges and page flags into sheet sizes; no function here keeps state between
 * calls. The services sheet is solved in order: collapsed stop, room under the top limit, content
 * stop, middle edge, then the highest and middle stops, which are clamped against the earlier
 * results. An edge at screen y becomes the fraction (sheet bottom - y) / H, so a smaller y means a
 * taller sheet. The home sheet picks one minimum from the account's state and derives its range
 * from it.
 */
#include "app/pages/home/model/home_sheet_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvel::app {

namespace {

bool edgeMoved(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return true;
  return a && std::abs(*a - *b) >= 0.5;
}

}  // namespace

bool SheetEdges::differsFrom(const SheetEdges& o) const {
  const std::array<std::pair<const std::optional<double>*, const std::optional<double>*>, 9> pairs{{
      {&pillTop, &o.pillTop},
      {&pillBottom, &o.pillBottom},
      {&statusRowBottom, &o.statusRowBottom},
      {&sheetBottom, &o.sheetBottom},
      {&ringSlotBottom, &o.ringSlotBottom},
      {&ringSlotTop, &o.ringSlotTop},
      {&underRingTop, &o.underRingTop},
      {&underRingBottom, &o.underRingBottom},
      {&cardsTop, &o.cardsTop},
  }};
  return std::any_of(pairs.begin(), pairs.end(), [](const auto& p) { return edgeMoved(*p.first, *p.second); });
}

double collapsedBottomAirFor(double screenHeight, bool cardAboveSheet, double insets) {
  const double air = screenHeight >= 700 || !cardAboveSheet ? 24.0 : 8.0;
  return std::max(4.0, air - insets);
}

VpnSheetStopSizes vpnSheetStopsFor(const VpnSheetStopInputs& in) {
  const double H = in.height;
  // The negated comparison also catches a NaN height, and it has to come before the divisions by
  // H.
  if (!(H > 0)) return {};
  const double island = 0.4 * in.width * 96.0 / 1024.0;
  // 1-3: the collapsed stop.
  const double collapsedPx =
      in.handleOnly ? island + 10 + 4 + in.insets
                    : in.collapsedBlockHeight.value_or(150.0) + island + in.collapsedBottomAir + in.insets;
  // With width 400, height 800, no insets and the default block, this is 150 + 15 + 24 = 189 px,
  // so m is about 0.236.
  double m = std::clamp(collapsedPx / H, 0.0, 0.7);
  if (in.fold) m = std::max(m, *in.fold);
  // 4-6: the top limit and the full room.
  const double Y = in.edges.sheetBottom.value_or(in.screenHeight);
  double top = in.edges.statusRowBottom.value_or(in.topInset + 56 + (in.gearDesign ? 44 : 0));
  if (in.sheetTopOffset > 0) top = std::max(top, in.sheetTopOffset + 4);
  if (in.tv && in.edges.ringSlotBottom) top = std::max(top, *in.edges.ringSlotBottom + 2);
  // Y - H is the screen y of the area's top, so t is the strip of the area, in pixels, that the
  // sheet must leave free.
  const double t = std::clamp(top - (Y - H), 0.0, H);
  const double F = (H - t) / H;
  // 7: the content stop.
  const double A = in.contentHeight ? (*in.contentHeight + island + in.insets + 2.7) / H : F;
  // 8: the middle edge.
  const std::optional<double> C = in.edges.underRingTop ? in.edges.underRingTop : in.edges.pillTop;
  const std::optional<double> D = in.edges.underRingBottom ? in.edges.underRingBottom : in.edges.pillBottom;
  const std::optional<double> B = in.edges.ringSlotBottom;
  std::optional<double> v;
  bool barred = false;
  // An edge at or above the top limit gives the middle stop no position, so v stays empty and the
  // default 0.4 is used below.
  if (C && *C > Y - H + t) {
    const double candidate = *C - 10 - island;
    if (!in.tv || !B || candidate >= *B + 2) {
      v = candidate;
    } else {
      const std::optional<double> G = in.edges.cardsTop ? in.edges.cardsTop : D;
      if (G && *G + 4 >= *B + 2) {
        v = *G + 4;
      } else {
        // Kept apart from an empty v: here an edge exists but nothing fits under the ring slot, so
        // the middle stop is dropped instead of falling back to the default.
        barred = true;
      }
    }
  }
  // 9-11: the middle fraction and the highest stop.
  double E = v ? (Y - *v) / H : 0.4;
  double M = std::clamp(std::min(A, F), m, std::max(m, 1.0));
  // Content that ends short of the full room could leave the sheet's top edge e across the ring
  // slot or the band under it. Crossing the ring opens the sheet to the full room; crossing the
  // band raises it to the middle edge if that lies above the band, else to the full room.
  if (M < F) {
    const double e = Y - M * H;
    const std::optional<double> ringTop = in.edges.ringSlotTop;
    if (ringTop && B && *ringTop - 2 < e && e < *B + 2) {
      M = F;
    } else if (C && D && *C - island - 0.5 < e && e < *D + 4) {
      M = v && *v < *C ? std::max(E, M) : F;
    }
    M = std::clamp(M, m, 1.0);
  }
  // 12-14: the middle stop.
  if (in.tv && !v && !barred) E = std::min(E, M - 0.11);
  E = std::clamp(std::min(E, M), m, 1.0);
  VpnSheetStopSizes out{.min = m, .max = M};
  // The middle stop must be distinct from both ends: with m 0.236 and E 0.4, M 0.8 gives a mid,
  // but M 0.48 leaves a gap of only 0.08 and gives none.
  if (!in.fold && !barred && E > m + 0.02 && in.contentHeight && M - E > 0.1) out.mid = E;
  return out;
}

bool guestAuthActionsStacked(double width, double textScale) { return width < 340 || 16 * textScale > 20; }

HomeSheetSizes homeSheetSizesFor(const HomeSheetInputs& in) {
  HomeSheetSizes out;
  const double H = in.height > 0 ? in.height : 1;
  const double B = std::max(in.bottomPadding, 24.0);
  out.guestBottomRoom = B;
  out.actionWidth = std::clamp(in.width - 2.7 - 48, 0.0, 420.0);
  out.stacked = guestAuthActionsStacked(out.actionWidth, in.textScale);
  out.actionHeight = out.stacked ? 124 : 56;
  if (in.fold && *in.fold > 0.2 && *in.fold <= 0.7) out.usableFold = in.fold;
  const double G = std::max(in.bottomPadding, 12.0);
  out.listBottom = G;
  out.emptyHome = in.signedIn && in.servicesEmpty && !in.hasSavedFreeService && !in.testDriveOwnsHome &&
                  in.suspendedEmpty && !in.suspendedLoading && !in.suspendedFailed && !in.servicesLoading &&
                  !in.systemError && in.homeErrorEmpty;
  // Looser than emptyHome: a saved free service or a list still loading leaves the sheet fixed.
  // Guests are fixed on a TV too, accounts are not.
  out.fixed = !in.signedIn || (in.servicesEmpty && !in.testDriveOwnsHome && in.suspendedEmpty && !in.suspendedFailed &&
                               !in.systemError && in.homeErrorEmpty && !in.tv);
  out.compactHome = in.signedIn && out.fixed;
  const double base = !in.tv && out.compactHome && (in.height >= 700 || in.inviteBannerRoom == 0)
                          ? std::clamp((G + 160.7 + in.shellInset) / H, 0.2, 0.34)
                          : 0.2;
  const double C = 24.7 + B + out.actionHeight + in.shellInset;
  double M = 0;
  if (!in.signedIn) {
    M = std::clamp(C / H, 0.12, 1.0);
  } else if (out.usableFold) {
    M = *out.usableFold;
  } else if (in.systemError) {
    M = 0.42;
  } else if (in.freeExpired) {
    M = 0.32;
  } else {
    M = base;
  }
  out.min = M;
  out.max = out.fixed ? M : std::max(0.8, M);
  out.draggable = in.signedIn && out.max > M + 0.005;
  // Splits the height left over by the content evenly above and below it. A guest at H 1000 with C
  // 104.7 gets M 0.12, so 15.3 / 2 + 22 = 29.65.
  out.guestTopRoom = std::max(0.0, (H * M - C) / 2) + 22;
  return out;
}

}  // namespace korvel::app
