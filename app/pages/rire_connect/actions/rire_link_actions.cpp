// What the page's controls do with the link: rotate it (after a confirmation), unlink a
// device, copy it, import it into Rire, and open the upgrade checkout.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/pages/rire_connect/load/rire_account_loader.h"
#include "app/pages/rire_connect/state/rire_connect_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/client_link/rire_link_calls.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/dialogs.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
using async::Future;
using async::Task;

namespace {

using Weak = std::weak_ptr<ui::StateBase>;
using Page = RireConnectPageState;

// Read before asynchronous work starts and compared after it: a different number means the account
// has changed and the answer must not be applied to the page.
int currentRevision() { return MyAPI::accountRevision().value(); }

// Waits for the dialog, then for the server. It holds the page weakly across both waits, and its
// parameters are by value because the caller's link may be gone by the time it resumes.
Task<> rotateTask(Weak weak, RireSubLink link, int revision, Future<std::optional<bool>> confirming) {
  const std::optional<bool> yes = co_await confirming;
  Page::Self page = Page::mountedPage(weak);
  // The answer has three forms: true, false, and nothing when there is no choice. Comparing with
  // true lets only an explicit yes through.
  if (yes != true || !page || currentRevision() != revision) co_return;
  page->setState([&] {
    page->_rotating = true;
    page->_status.reset();
  });
  // Lets go of the page before the wait, so a page closed meanwhile isn't kept alive by the
  // request.
  page.reset();
  Task<DataOrFailure<RireSubLink>> rotating = rotateServiceRireLink(link.serviceId);
  DataOrFailure<RireSubLink> rotated = co_await rotating;
  page = Page::mountedPage(weak);
  if (!page || currentRevision() != revision) co_return;
  // Cleared before the result is examined, so the failure path and the success path both free the
  // control.
  page->setState([&] { page->_rotating = false; });
  // A success without a link counts as a failure too, because there would be nothing to show; this
  // test also makes the dereference below valid.
  if (!rotated.isSuccess() || !rotated.data()) {
    page->_showStatus(rotated.message().value_or(page->text("unexpected_error")), true);
    co_return;
  }
  page->setState([&] { page->_link = *rotated.data(); });
  page->_showStatus(page->text("rire_rotate_success"));
}

// Unlinks one device and then updates the page from its own copy of the link, without asking the
// server for the list again.
Task<> removeTask(Weak weak, RireSubLink link, std::int64_t deviceId, int revision) {
  Task<DataOrFailure<>> removing = removeServiceRireDevice(link.serviceId, deviceId);
  DataOrFailure<> removed = co_await removing;
  Page::Self page = Page::mountedPage(weak);
  if (!page || currentRevision() != revision) co_return;
  page->setState([&] { page->_removingDeviceId.reset(); });
  if (!removed.isSuccess()) {
    page->_showStatus(removed.message().value_or(page->text("unexpected_error")), true);
    co_return;
  }
  std::vector<RireHwidDevice> remaining;
  std::copy_if(link.devices.begin(), link.devices.end(), std::back_inserter(remaining),
               [deviceId](const RireHwidDevice& d) { return d.id != deviceId; });
  // The count is lowered by one to match the shortened list and kept from going negative: 3
  // becomes 2, and 0 stays 0.
  page->setState([&] { page->_link = link.copyWith(std::move(remaining), std::max<std::int64_t>(0, link.hwidUsed - 1)); });
  page->_showStatus(page->text("rire_device_unlinked"));
}

// Hands the link to the outside app and, if that can't be done, puts the plain link on the
// clipboard instead. The account revision isn't compared here, since nothing from the server is
// applied.
Task<> importTask(Weak weak, std::string address, std::string rireUrl) {
  bool opened = false;
  try {
    Future<bool> opening = launchUrl(std::move(address), LaunchMode::externalApplication);
    opened = co_await opening;
  } catch (...) {
    opened = false;
  }
  if (opened) co_return;
  Page::Self page = Page::mountedPage(weak);
  if (!page) co_return;
  ui::clipboardOf(ui::WidgetsBinding::of(page->context())).setText(rireUrl);
  page->_showStatus(page->text("rire_deeplink_unavailable"));
}

// What the checkout is opened for, from the page as it is now.
RireUpgradeCheckoutRequest checkoutRequest(Page& page, bool multiRoute) {
  RireUpgradeCheckoutRequest request;
  // With no link loaded the address keeps the request's default value.
  if (page._link) request.upgradeCheckoutUrl = page._link->upgradeCheckoutUrl;
  request.languageCode = page.languageCode();
  request.multiRoute = multiRoute;
  request.serviceId = page._selectedServiceId;
  request.source = multiRoute ? "rire_upgrade_x2" : "rire_free_paywall";
  return request;
}

// Refreshes access before opening the checkout, and stops quietly if the refresh reports false,
// the page has closed or the account has changed.
Task<> checkoutTask(Weak weak, bool multiRoute, int revision) {
  Future<bool> refreshing = RireConnectPolicy::instance().refreshGatewayAccess(rireAccountLoader(revision));
  const bool refreshed = co_await refreshing;
  Page::Self page = Page::mountedPage(weak);
  if (!page || currentRevision() != revision || !refreshed) co_return;
  // Built after the refresh, so it carries the link, language and selected service as they are
  // now, not as they were at the tap. The page can then be released before the second wait.
  RireUpgradeCheckoutRequest request = checkoutRequest(*page, multiRoute);
  page.reset();
  Future<CheckoutOutcome> opening = RireConnectPolicy::instance().openUpgradeCheckout(std::move(request));
  (void)co_await opening;
}

}  // namespace

void RireConnectPageState::_rotateLink(const RireSubLink& link) {
  if (_rotating) return;
  // Taken before the dialog opens, so an account change while the question is on screen also
  // cancels the rotation.
  const int revision = currentRevision();
  Future<std::optional<bool>> confirming =
      showAppConfirmDialog(context(), {.title = text("rire_rotate_confirm_title"),
                                       .message = text("rire_rotate_confirm_body"),
                                       .confirmText = text("rire_rotate_confirm_yes"),
                                       .confirmKey = ui::ValueKey<std::string>::make("rire-rotate-confirm-button"),
                                       .danger = true});
  rotateTask(weak_from_this(), link, revision, std::move(confirming)).ignore();
}

void RireConnectPageState::_removeDevice(const RireSubLink& link, const RireHwidDevice& device) {
  // Any pending removal blocks another, even for a different device. The id is set before the task
  // starts, so a second tap already finds it.
  if (_removingDeviceId) return;
  const int revision = currentRevision();
  setState([&] {
    _removingDeviceId = device.id;
    _status.reset();
  });
  removeTask(weak_from_this(), link, device.id, revision).ignore();
}

void RireConnectPageState::_copyRireLink(const RireSubLink& link) {
  ui::clipboardOf(ui::WidgetsBinding::of(context())).setText(link.rireUrl);
  AppActionEvents::send("ui_action", {{"action", "rire_copy_link"}, {"multi_route_x2", link.multiRouteX2}});
  _showStatus(text("rire_link_copied"));
}

void RireConnectPageState::_importToRire(const RireSubLink& link) {
  // A ready-made deep link is preferred; when it is empty, one is made by putting the prefix in
  // front of the plain link.
  const std::string address =
      link.rireDeeplink.empty() ? std::string(RireSubLink::kDeeplinkPrefix) + link.rireUrl : link.rireDeeplink;
  // An address that can't be parsed ends here, before the event is sent, so the event counts only
  // attempts that go on to a launch.
  if (!text::Url::parse(address)) return;
  AppActionEvents::send("ui_action", {{"action", "rire_import_clicked"}, {"multi_route_x2", link.multiRouteX2}});
  importTask(weak_from_this(), address, link.rireUrl).ignore();
}

// The revision is read at the tap and travels with the task, which uses it for the account loader
// and for its later check.
void RireConnectPageState::_openUpgradeCheckout(bool multiRoute) {
  checkoutTask(weak_from_this(), multiRoute, currentRevision()).ignore();
}

}  // namespace korvel::app
