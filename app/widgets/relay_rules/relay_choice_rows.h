#pragma once

// The choice rows of the relay rules dialogs: a radio mark, a title and an optional smaller
// description; a tap chooses the row. The destination rows offer "split_tunnel_direct" first
// (value none), then one row per exit service (value its id), keyed prefix + "direct" and
// prefix + the service id.
//
//   WidgetList rows = relayDestinationRows({.keyPrefix = "split-tunnel-destination-", .destinations = exits,
//       .labelOf = labelOf, .selected = chosen, .directLabel = tr("split_tunnel_direct"),
//       .onSelected = [](std::optional<std::string> id) { choose(id); }});

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct RelayChoiceRowOptions {
  toolkit::ui::KeyRef key;
  std::string title;
  std::optional<std::string> description;
  bool selected = false;
  std::function<void()> onSelected;
};

toolkit::ui::WidgetPtr relayChoiceRow(RelayChoiceRowOptions options);

struct RelayDestinationRowsOptions {
  std::string keyPrefix;
  ActiveServiceList destinations;
  std::function<std::string(const ActiveService&)> labelOf;
  // None: direct. An id that no row has marks no row.
  std::optional<std::string> selected;
  std::string directLabel;
  std::function<void(std::optional<std::string>)> onSelected;
};

toolkit::ui::WidgetList relayDestinationRows(const RelayDestinationRowsOptions& options);

}  // namespace korvel::app
