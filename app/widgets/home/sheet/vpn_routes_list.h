#pragma once

// VpnRoutesList: the services sheet's list of the account's services in their source groups,
// with the blocks the page places before and after the groups. The sheet builds it with its
// controllers; the list reads everything it shows from the sheet data.

#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/home/sheet/vpn_sheet_data.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_controller.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

namespace korvel::app {

struct VpnRoutesListProps {
  toolkit::ui::KeyRef key;
  // The sheet's controller; may be absent.
  std::shared_ptr<toolkit::ui::DraggableScrollableController> sheetController;
  // The sheet's collapsed size as a fraction of the available height; may be absent.
  std::optional<double> collapsedSize;
  std::shared_ptr<const VpnSheetData> data;
  std::function<void(const ActiveServicePtr&)> onRowTap;
  // Given by the sheet.
  std::shared_ptr<toolkit::ui::ScrollController> scrollController;
  // Placed first; the first of them is the sheet's collapsed part.
  toolkit::ui::WidgetList leading;
  // The account has exactly one service, whose row the collapsed part already shows.
  bool hideSelected = false;
};

class VpnRoutesList final
    : public toolkit::ui::PropsWidget<VpnRoutesList, toolkit::ui::StatefulWidget, VpnRoutesListProps> {
 public:
  // The add button's trailing image (22 by 22).
  static constexpr const char* kAddAsset = "assets/images/buttons/home/add_dark.png";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
