// The services list: for now each listed service as a plain row by its location, after the
// leading views and the list header and before the list footer.

#include "app/widgets/home/sheet/vpn_routes_list.h"

#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class VpnRoutesListState final : public ui::State<VpnRoutesList> {
 public:
  ui::WidgetPtr build(ui::BuildContext&) override {
    const VpnRoutesListProps& props = widget().props;
    ui::WidgetList rows = props.leading;
    if (props.data) {
      for (const auto& view : props.data->listHeader) rows.push_back(view);
      for (const ActiveServicePtr& service : props.data->listServices) {
        if (!service) continue;
        const auto onTap = props.onRowTap;
        rows.push_back(ui::GestureDetector::create(
            {.onTap = [onTap, service] {
               if (onTap) onTap(service);
             },
             .child = ui::Text::create({.data = service->locationLabel()})}));
      }
      for (const auto& view : props.data->listFooter) rows.push_back(view);
    }
    return ui::ListView::create({.controller = props.scrollController, .children = std::move(rows)});
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnRoutesList::createState() const { return std::make_shared<VpnRoutesListState>(); }

}  // namespace korvel::app
