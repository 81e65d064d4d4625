#pragma once

// SharingPageState: the sharing page's state: it owns the page's SharingOverview (lists,
// busy card, probe, lock, notes) and runs the page's flows that need the screen: the tab
// switch, pull to refresh, revoking and leaving with their confirmations, the speed-limit
// page with its service choice, the lock switch, the code entry, the new-share page. The
// view (view/) draws from it. Public for the page's tests.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/sharing/sharing_page.h"
#include "app/pages/share/state/sharing_overview.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

class SharingPageState final : public toolkit::ui::State<SharingPage> {
 public:
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  SharingOverview& overview() { return *_overview; }
  const std::shared_ptr<SharingOverview>& overviewPtr() const { return _overview; }
  // The page's own service, if any.
  const ActiveServicePtr& pageService() const { return widget().props.service; }

  // Shows a tab; nothing is reloaded.
  void selectTab(bool incoming);
  // Pull to refresh and the follow-up of the pages this one opens: the spinner, the success
  // note cleared (the error note stays), then the load.
  toolkit::async::Future<void> reload();

  void revoke(const OutgoingShare& share);
  void leave(const IncomingShare& share);
  void cancelInvite(const PendingShareInvite& invite);
  void openSpeedLimit(const OutgoingShare& share);
  void toggleGuestProtocolLock(bool locked);
  void pasteCode();
  void openShareSubscription();
  void openBuyMore();

  // The action that opens the re-creation of the server of an own service (never of a guest
  // or company one); empty when there is none.
  std::function<void()> recreateAction(const std::string& serviceId);

  // The lock switch's action: toggleGuestProtocolLock while the page is shown.
  std::function<void(bool)> lockSwitchAction();

  // Wraps a member action so that it runs only while the page is shown.
  std::function<void()> guarded(std::function<void(SharingPageState&)> action);

  // The last flow's future (tests wait on it).
  toolkit::async::Future<void> lastFlow;

 private:
  std::shared_ptr<SharingPageState> self();

  std::shared_ptr<SharingOverview> _overview;
};

}  // namespace korvel::app::detail
