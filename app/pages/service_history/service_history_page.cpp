/*
 * Pushes the service history page and drops the route's std::any result, so callers learn that the
 * page closed but receive no value.
 */
#include "app/pages/service_history/service_history_page.h"

#include <utility>

#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::async::Future<void> openServiceHistoryPage(ui::BuildContext& context, ServiceHistoryPageProps props) {
  return MyNavigator::pushToRight(context, ServiceHistoryPage::kRouteName, ServiceHistoryPage::create(std::move(props)))
      .then([](const std::any&) {});
}

}  // namespace korvel::app
