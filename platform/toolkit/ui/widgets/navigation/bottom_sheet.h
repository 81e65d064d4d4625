#pragma once

// showModalBottomSheet: a sheet that rises from the bottom edge over a shaded backdrop and
// gives the value it was popped with (empty when dismissed).
//
//   auto picked = co_await showModalBottomSheet(context, {
//       .builder = [](BuildContext& c) { return planList(c); },   // pops with Navigator::of(c).pop(plan)
//       .isScrollControlled = true,     // may take the full height (else at most 9/16 of it)
//       .maxWidth = 640,                // centred on wide windows
//       .isDismissible = false,         // a tap on the backdrop does nothing
//       .enableDrag = false,            // and it cannot be dragged away
//       .showDragHandle = true});
//
// Dragging the sheet down moves it with the finger; letting go past half its height, or
// flinging down faster than 700 px/s, dismisses it, else it springs back. A dismissal
// refused by a PopScope springs back too. The sheet is as tall as its content (up to
// the limit); its builder's context is inside the route (ModalRoute::of, Navigator::of).

#include <any>

#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::toolkit::ui {

struct ModalBottomSheetOptions {
  WidgetBuilder builder;
  bool isScrollControlled = false;
  double maxWidth = 640;
  bool isDismissible = true;
  bool enableDrag = true;
  bool showDragHandle = false;
  Color backgroundColor = Color(0xFFFFFFFF);
  double topCornerRadius = 28;
  std::optional<Color> barrierColor = Color(0x8A000000);
  double barrierBlurSigma = 0;
  bool useRootNavigator = false;
  RouteSettings settings;
  Duration transitionDuration = 250ms;
  Duration reverseTransitionDuration = 200ms;
};

class ModalBottomSheetRoute final : public ModalRoute {
 public:
  // Drags ending faster than this (logical px/s, downwards) dismiss the sheet.
  static constexpr double kMinFlingVelocity = 700;
  // Let go with less than this fraction shown: dismissed.
  static constexpr double kCloseProgressThreshold = 0.5;
  // Height limit without isScrollControlled, as a fraction of the available height.
  static constexpr double kDefaultMaxHeightFraction = 9.0 / 16.0;

  explicit ModalBottomSheetRoute(ModalBottomSheetOptions options);
  const ModalBottomSheetOptions& sheetOptions() const { return _sheet; }

 protected:
  WidgetPtr buildPage(BuildContext& context) override;

 private:
  ModalBottomSheetOptions _sheet;
};

async::Future<std::any> showModalBottomSheet(BuildContext& context, ModalBottomSheetOptions options);

}  // namespace korvel::toolkit::ui
