/*
 * Pushes the renewal page from the right through the app's navigator and discards the route's
 * result, so a caller learns just that the page closed.
 */
#include "app/pages/service_renewal/service_renewal_page.h"

#include <any>
#include <utility>

#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::async::Future<void> openServiceRenewalPage(ui::BuildContext& context, ServiceRenewalPageProps props) {
  return MyNavigator::pushToRight(context, ServiceRenewalPage::kRouteName, ServiceRenewalPage::create(std::move(props)))
      .then([](const std::any&) {});
}

}  // namespace korvel::app
