#pragma once

// VpnSheet: the panel of the account's services that rises from the bottom of the home page.
// Collapsed it shows its collapsed block (header, notices, the selected service); opened, the
// grouped list. It rests at the collapsed stop `minSize`, an optional middle stop `midSize` and
// the top `maxSize`, all fractions of `viewportHeight`, which the page computes on every build;
// the sheet keeps no stops of its own.
//
//   VpnSheet::create({.data = data, .controller = sheetController, .minSize = 0.3,
//                     .maxSize = 0.9, .midSize = 0.55, .viewportHeight = 600, ...})
//
// It is driven by drags inside the list (the toolkit sheet snaps among the stops), by its drag
// island at the top (tap: toggle; drag: moves it; release: the nearest stop, a fling one stop),
// and from the remote through the island's focus (walks collapsed -> middle -> top).

#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/home/sheet/vpn_sheet_data.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_controller.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

namespace korvel::app {

struct VpnSheetProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<const VpnSheetData> data;
  std::shared_ptr<toolkit::ui::DraggableScrollableController> controller;
  double minSize = 0.25;
  double maxSize = 1.0;
  std::optional<double> midSize;
  toolkit::ui::FocusNodePtr focusNode;
  std::function<void()> onCollapsed;
  std::function<void(std::shared_ptr<toolkit::ui::ScrollController>)> onScrollController;
  double shellInset = 0;
  double viewportHeight = 0;
  // Collapsed, only a thin handle strip shows.
  bool handleOnly = false;
  // A home card or the business invitation strip stands above the sheet.
  bool cardShown = false;
  // A pointer moved over the sheet by 1 logical pixel or more vertically.
  std::function<void()> onPointerMoved;
};

class VpnSheet final : public toolkit::ui::PropsWidget<VpnSheet, toolkit::ui::StatefulWidget, VpnSheetProps> {
 public:
  // What the page assumes for the collapsed block until the block reported its height.
  static constexpr double collapsedHeight = 150;
  // The drag grip's artwork is 1024 x 96, drawn at 0.4 of the sheet's width.
  static double islandHeight(double width) { return 0.4 * width * 96.0 / 1024.0; }
  static constexpr double kHandleStripHeight = 10;
  static constexpr const char* kGripAsset = "assets/images/buttons/button_drag_3.png";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
