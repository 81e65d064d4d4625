/*
 * Opens other pages from the subscriptions page and reloads its list when those that can change it
 * close. Most functions prepare the next page's properties and pass them to openThenReload, while
 * renewals go through renewThenReload. There is no action frame or busy mark here: the functions
 * rely on the page's consumer test, or on its being mounted, before and after the wait. The
 * picker, history and renewal pages also receive that test and can ask it themselves.
 */
#include "app/pages/recurring_subscription/actions/recurring_page_actions.h"

#include <any>
#include <string>
#include <utility>

#include "app/pages/recurring_subscription/load/recurring_load.h"
#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/pages/service_history/service_history_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/sharing/sharing_page.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app::recurring_page {

namespace async = toolkit::async;
using PagePtr = std::shared_ptr<RecurringSubscriptionPageState>;

namespace {

// Pushes the page while current, waits for it, then reloads (replacing actions) while still
// current.
async::Task<void> openThenReload(PagePtr page, std::string routeName, toolkit::ui::WidgetPtr next) {
  if (!page->_consumerCurrent()) co_return;
  async::Future<std::any> closed = MyNavigator::pushToRight(page->context(), std::move(routeName), std::move(next));
  co_await closed;
  // The page may have closed or lost its consumer while the other one lay on top; reloading then
  // would work on an outdated page.
  if (!page->_consumerCurrent()) co_return;
  async::Task<void> reloading = _reload(page, true);
  co_await reloading;
}

// Ties the picker to the page's account. The slot flags keep their defaults, and each caller sets
// at most one of them.
ChangeLocationPageProps pickerProps(RecurringSubscriptionPageState& page) {
  return {.accountScope = page._consumerAccount, .isCurrent = page.consumerTest()};
}

async::Task<void> renewThenReload(PagePtr page, std::string serviceId, bool forcePay) {
  if (!page->_consumerCurrent()) co_return;
  async::Future<void> renewing = ServiceRenewalAction::openPage(
      page->context(), std::move(serviceId), *page->_consumerAccount,
      {.isCurrent = page->consumerTest(), .forcePay = forcePay});
  co_await renewing;
  // Asks only whether the page is mounted, where openThenReload asks for the consumer test.
  if (!page->mounted()) co_return;
  async::Task<void> reloading = _reload(page, true);
  co_await reloading;
}

}  // namespace

async::Task<void> _useFreeSlot(PagePtr page) {
  // Tested here although openThenReload tests it too, because the properties are read from the
  // page before that.
  if (!page->_consumerCurrent()) co_return;
  ChangeLocationPageProps props = pickerProps(*page);
  props.slotOnly = true;
  async::Task<void> opening = openThenReload(page, ChangeLocationPage::kRouteName, ChangeLocationPage::create(std::move(props)));
  co_await opening;
}

async::Task<void> _useSharedSlot(PagePtr page) {
  if (!page->_consumerCurrent()) co_return;
  ChangeLocationPageProps props = pickerProps(*page);
  props.sharedSlotOnly = true;
  async::Task<void> opening = openThenReload(page, ChangeLocationPage::kRouteName, ChangeLocationPage::create(std::move(props)));
  co_await opening;
}

async::Task<void> _addSharedSlot(PagePtr page) {
  if (!page->_consumerCurrent()) co_return;
  ChangeLocationPageProps props = pickerProps(*page);
  props.addSharedSlot = true;
  async::Task<void> opening = openThenReload(page, "Add New Server Page", ChangeLocationPage::create(std::move(props)));
  co_await opening;
}

async::Task<void> _addPaidVpn(PagePtr page) {
  if (!page->_consumerCurrent()) co_return;
  async::Task<void> opening = openThenReload(page, "Add New Server Page", ChangeLocationPage::create(pickerProps(*page)));
  co_await opening;
}

async::Task<void> _openSharing(PagePtr page) {
  async::Task<void> opening = openThenReload(page, SharingPage::kRouteName, SharingPage::create({}));
  co_await opening;
}

// Pays the renewal of the subscription's service, either by returning to the page that asked or by
// opening a renewal with payment forced.
async::Task<void> payRenewal(PagePtr page, RecurringSubscription s) {
  const std::string renewalId = std::to_string(s.effectiveRenewalServiceId());
  // If this page was opened from the renewal of service "42" and the subscription renews 42 as
  // well, closing with true hands control back there instead of stacking a second renewal page.
  // Ids are compared as text.
  if (page->props().returnToRenewal && page->props().vpnId == renewalId) {
    if (page->mounted()) MyNavigator::pop(page->context(), std::any(true));
    co_return;
  }
  async::Task<void> renewing = renewThenReload(page, renewalId, true);
  co_await renewing;
}

async::Task<void> renewOneTime(PagePtr page, std::string serviceId) {
  async::Task<void> renewing = renewThenReload(page, std::move(serviceId), false);
  co_await renewing;
}

async::Task<void> openAllServices(PagePtr page) {
  if (!page->_consumerCurrent()) co_return;
  async::Task<void> opening =
      openThenReload(page, ServiceHistoryPage::kRouteName,
                     ServiceHistoryPage::create({.accountScope = page->_consumerAccount, .isCurrent = page->consumerTest()}));
  co_await opening;
}

// Nothing is reloaded afterwards, so the list stays as it was before the visit.
async::Task<void> openRireConnect(PagePtr page) {
  if (!page->mounted()) co_return;
  async::Future<std::any> closed = MyNavigator::pushToRight(page->context(), RireConnectPage::kRouteName,
                                                            RireConnectPage::create({.serviceId = page->props().vpnId}));
  co_await closed;
}

void openStoreManagement(const RecurringSubscription& s) {
  // Without a management address the call does nothing. Otherwise the address opens outside the
  // app and the result of the launch is ignored.
  if (!s.manageUrl) return;
  launchUrl(*s.manageUrl, LaunchMode::externalApplication).ignore();
}

}  // namespace korvel::app::recurring_page
