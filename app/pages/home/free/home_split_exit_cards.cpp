// The home card about split exits that are down, and its dismissal.

#include "app/models/service_location_label.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/widgets/home/split/split_exit_down_card.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ActiveServiceList HomePageState::_homeSplitExits() const {
  ActiveServiceList shown;
  for (const ActiveServicePtr& service : downSplitExits(_servicesList._services)) {
    if (!SplitExitDismissals::instance().isDismissed(service->id())) shown.push_back(service);
  }
  return shown;
}

void HomePageState::_dismissSplitExits() {
  std::vector<std::string> ids;
  for (const ActiveServicePtr& service : _homeSplitExits()) ids.push_back(service->id());
  SplitExitDismissals::instance().dismiss(ids);
}

ui::WidgetPtr HomePageState::_freeHomeCard(ui::BuildContext& context) {
  if (!_signedIn()) return nullptr;
  const ActiveServiceList down = _homeSplitExits();
  if (down.empty()) return nullptr;
  const std::string language = ui::Localizations::of(context).languageCode();
  std::vector<std::string> places;
  for (const ActiveServicePtr& service : down) places.push_back(serviceLocationLabel(*service, language).title);
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const ActiveServicePtr first = down.front();
  return SplitExitDownCard::create({
      .compact = _ringFit._compactLayout,
      .places = std::move(places),
      .onDismiss =
          [weak] {
            if (auto page = _mountedPage(weak)) page->_dismissSplitExits();
          },
      .onOpen =
          [weak, first] {
            if (auto page = _mountedPage(weak)) page->_openServerSettings(first).ignore();
          },
  });
}

}  // namespace korvel::app
