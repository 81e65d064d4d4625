#pragma once

// HomeSheetState: the sheets at the bottom of the home page. The services sheet's and the home
// sheet's controllers, focus and scroll, their stops and sizes, the heights measured for them,
// the search's hold on the sheet and whether the sheet is open or covers the ring
// (view/home_sheet*.cpp, view/home_guest_sheet.cpp).

#include <memory>
#include <optional>

#include "app/pages/home/model/home_sheet_geometry.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_controller.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

namespace korvel::app {

struct HomeSheetState {
  std::shared_ptr<toolkit::ui::DraggableScrollableController> _vpnSheetController =
      std::make_shared<toolkit::ui::DraggableScrollableController>();
  std::shared_ptr<toolkit::ui::DraggableScrollableController> _homeSheetController =
      std::make_shared<toolkit::ui::DraggableScrollableController>();
  bool _vpnSheetListening = false;
  toolkit::ui::FocusNodePtr _vpnSheetFocus;
  std::shared_ptr<toolkit::ui::ScrollController> _homeSheetScroll;
  std::shared_ptr<const toolkit::ui::GlobalKey> _vpnSheetKey = toolkit::ui::GlobalKey::make("VPN sheet");
  std::optional<double> _vpnSheetMinSize;
  double _vpnSheetMaxSize = 1.0;
  std::optional<double> _vpnSheetMidSize;
  double _homeSheetMinPx = 0;
  double _homeSheetMinSize = 0.2;
  double _homeSheetMaxSize = 0.2;
  std::optional<double> _collapsedBlockHeight;
  std::optional<double> _sheetContentHeight;
  std::optional<double> _sheetContentHeightSeen;
  bool _sheetSearchActive = false;
  std::optional<double> _sheetPxBeforeSearch;
  SheetEdges _sheetEdges;
  bool _sheetOpen = false;
  bool _sheetCovering = false;
  bool _sheetHandleOnly = false;
  std::optional<double> _sheetReservedPx;
  double _sheetTopOffset = 0;
  bool _sheetMovePending = false;
  // How far the sheet's collapsed edge (or a card standing on it, or a fold the ring stays
  // above) rises from the bottom of the page: the main column ends there.
  double _sheetClearance = 0;
};

}  // namespace korvel::app
