// The home card about split exits that are down, the strip of them under another card, and
// their dismissal.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_strip.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Both the card and the strip, and the dismissal too, take their list from here, so they agree on
// which exits count. The order of downSplitExits is kept: with A, B and C down and B dismissed,
// the result is A, C.
ActiveServiceList HomePageState::_homeSplitExits() const {
  ActiveServiceList shown;
  for (const ActiveServicePtr& service : downSplitExits(_servicesList._services)) {
    if (!SplitExitDismissals::instance().isDismissed(service->id())) shown.push_back(service);
  }
  return shown;
}

// The list is worked out again at the moment of the tap, so an exit that went down after the card
// was drawn is dismissed with the others.
void HomePageState::_dismissSplitExits() {
  std::vector<std::string> ids;
  for (const ActiveServicePtr& service : _homeSplitExits()) ids.push_back(service->id());
  SplitExitDismissals::instance().dismiss(ids).ignore();
}

ui::WidgetPtr HomePageState::_freeHomeCard(ui::BuildContext&) {
  if (!_signedIn()) return nullptr;
  ActiveServiceList down = _homeSplitExits();
  if (down.empty()) return nullptr;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // Taken after the empty check and before the list is moved into the card: front() needs an
  // element, and the moved list may have none. The button opens this one service even when several
  // exits are down.
  const ActiveServicePtr first = down.front();
  return SplitExitDownCard::create({
      .compact = _ringFit._compactLayout,
      .onDismiss =
          [weak] {
            if (auto page = _mountedPage(weak)) page->_dismissSplitExits();
          },
      .exits = std::move(down),
      .services = _servicesList._services,
      .onOpen =
          [weak, first] {
            if (auto page = _mountedPage(weak)) page->_openServerSettings(first).ignore();
          },
  });
}

ui::WidgetPtr HomePageState::_splitExitStrip() {
  if (!_signedIn()) return nullptr;
  ActiveServiceList down = _homeSplitExits();
  if (down.empty()) return nullptr;
  // The callbacks can outlive the page, so they hold it weakly and do nothing once _mountedPage
  // finds no page.
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const ActiveServicePtr first = down.front();
  return SplitExitStrip::create({
      .exits = std::move(down),
      .onTap =
          [weak, first] {
            if (auto page = _mountedPage(weak)) page->_openServerSettings(first).ignore();
          },
      .onDismiss =
          [weak] {
            if (auto page = _mountedPage(weak)) page->_dismissSplitExits();
          },
  });
}

}  // namespace korvel::app
