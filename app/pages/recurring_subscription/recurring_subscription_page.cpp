/*
 * Moves the caller's props into a new page widget and hands it to the navigator, whose bool-typed
 * push returns the future that carries the page's closing value.
 */
#include "app/pages/recurring_subscription/recurring_subscription_page.h"

#include <utility>

#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::async::Future<std::optional<bool>> openRecurringSubscriptionPage(ui::BuildContext& context,
                                                                          RecurringSubscriptionPageProps props) {
  return MyNavigator::pushToRight<bool>(context, RecurringSubscriptionPage::kRouteName,
                                        RecurringSubscriptionPage::create(std::move(props)));
}

}  // namespace korvel::app
