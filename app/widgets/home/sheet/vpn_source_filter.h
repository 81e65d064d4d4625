#pragma once

// The source filter of the services list: narrows the list to one source group (own services,
// shared-tier services, one company's services, services shared with the user, free services)
// or shows them all.
//
//   ActiveServiceList shown = filterVpnSources(services, "company:org-1", /*freeOffered=*/false);
//   VpnSourceFilter::create({.services = services, .selected = key, .onChanged = choose, .sheetStyle = true})

#include <functional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The source keys of the services, each once, in the order they first appear.
std::vector<std::string> vpnSourceKeys(const ActiveServiceList& services);

// All the services when the effective source is "all", else those of that source. The given
// source is effective only while the services fall into two sources or more and one of them
// has that key. (The free source's offer does not change which services pass.)
ActiveServiceList filterVpnSources(const ActiveServiceList& services, const std::string& source, bool freeOffered);

struct VpnSourceFilterProps {
  toolkit::ui::KeyRef key;
  ActiveServiceList services;
  std::string selected = "all";
  bool freeOffered = false;
  std::function<void(const std::string&)> onChanged;
  bool sheetStyle = false;
};

// Nothing while the services fall into fewer than two sources; otherwise one chip per choice,
// "all" first, then each source, the chosen one marked. Choosing calls onChanged with the key.
class VpnSourceFilter final
    : public toolkit::ui::PropsWidget<VpnSourceFilter, toolkit::ui::StatelessWidget, VpnSourceFilterProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
