#pragma once

// VpnSheetData: everything the home screen's services sheet shows and every action it offers,
// built anew by the page on each build. The sheet and the grouped list inside it read only
// this record; they reach the page through its actions and reports alone.

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct VpnSheetData {
  // All the account's services, in the page's order.
  ActiveServiceList services;
  std::optional<std::string> selectedId;
  bool connected = false;
  bool connecting = false;
  std::function<void(const ActiveServicePtr&)> onSelect;
  std::function<void(const ActiveServicePtr&)> onSettings;
  std::function<void()> onAdd;
  // The system's bottom view inset under the sheet, in logical pixels.
  double bottomViewInset = 0;
  // The services that pass the list's source filter.
  ActiveServiceList listServices;
  // Shown in the sheet's collapsed block.
  toolkit::ui::WidgetList notices;
  // Extras and controls of the selected service.
  toolkit::ui::WidgetList activeExtras;
  toolkit::ui::WidgetList activeControls;
  // Placed before and after the groups.
  toolkit::ui::WidgetList listHeader;
  toolkit::ui::WidgetList listFooter;
  // The notice and the footer under one service's row; null for none.
  std::function<toolkit::ui::WidgetPtr(const ActiveServicePtr&)> rowNotice;
  std::function<toolkit::ui::WidgetPtr(const ActiveServicePtr&)> rowFooter;
  // Measured heights of the collapsed block and of the list's content.
  std::function<void(double)> onCollapsedHeight;
  std::function<void(double)> onContentHeight;
  // The list's search is engaged (field focused or query not empty), or no longer.
  std::function<void(bool)> onSearchActive;
};

}  // namespace korvel::app
