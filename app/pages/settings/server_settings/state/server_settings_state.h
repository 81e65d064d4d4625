#pragma once

// ServerSettingsState: the one state object of the server settings page. The page's start,
// its view and its operations (change IP, change location, redeploy, reinstall, delete,
// restart: free functions in operations/ and restart/ taking this state by reference) read
// and write its public fields:
//
//   toolkit::async::Task<void> confirmAndChangeIp(ServerSettingsState& page);
//
// Everything runs on the app's event loop, so nothing has a lock; overlapping work is
// refused by the busy flags below. Late results are dropped: after every wait an operation
// holds the state with `auto self = page.self();` and goes on touching it only while
// `page.mounted()` holds. Change fields and redraw with rebuild(); leave with close().
//
// Members are defined by concern: state/ (basics, kinds and derived conditions, reports) and
// view/ (start, dispose and build, which place the operations' widgets).

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/entry_options.h"
#include "app/models/share_load.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/server_settings/state/server_operation_phases.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/settings/service_settings_result.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// A running restart wait of the process-wide registry (services/server_ops/restart_waits.h).
class RestartWait;

class ServerSettingsState : public toolkit::ui::State<ServerSettingsPage> {
 public:
  ServerSettingsState();
  ~ServerSettingsState() override;

  // ---- the page's fields (initial values as the page starts)

  // The load shown by the share-load card. Fixed on the first read (shareLoadNow): none for a
  // guest service, else the load the service carries; a successful fetch replaces it.
  std::optional<ShareLoad> shareLoad;
  bool shareLoadFixed = false;

  // The origin of a redeploy, set once when the page starts.
  std::optional<AccountRequestScope> redeployScope;
  ActiveServicePtr redeployService;
  std::string redeployServiceId;
  // Numbers the redeploy runs of this page.
  int redeployGeneration = 0;
  // Redeploy progress.
  bool redeploying = false;
  std::optional<std::string> redeployError;
  std::optional<RedeployPhase> redeployPhase;
  // A reinstall request is running.
  bool reinstalling = false;
  // The last change-IP or reinstall failure text.
  std::optional<std::string> actionError;

  // The last IPv6 choice the IP family section reported, and whether it changed while the
  // page was open.
  std::optional<bool> ipv6Enabled;
  bool ipFamilyChanged = false;
  // The location split section saved a change.
  bool splitChanged = false;
  // The strongest result of the pages the location split section opened.
  ServiceSettingsResult pendingResult;
  // The service's IPv6 address as fetched after an IPv6 change, and whether that fetch runs.
  std::optional<std::string> liveIpv6;
  bool refreshingIpv6 = false;

  // Delete-VPN and delete-outside-server progress.
  bool deleting = false;
  std::optional<std::string> deleteError;
  bool deletingExternal = false;
  std::optional<std::string> deleteExternalError;

  // Change-IP progress and cooldown: the seconds left to count down, or the too-soon state
  // without seconds (stays for as long as the page is open); the 1 s countdown timer.
  bool changingIp = false;
  std::optional<int> changeIpCooldownSeconds;
  bool changeIpTooSoon = false;
  toolkit::async::Timer changeIpTimer;

  // Restart progress: the status shown, a start request running, the attached wait, the
  // seconds of a too-soon countdown and its 1 s timer.
  std::optional<RestartUi> restartUi;
  bool restartStarting = false;
  std::shared_ptr<RestartWait> restartWait;
  std::optional<int> restartCooldownSeconds;
  toolkit::async::Timer restartCooldownTimer;
  // Stops listening to the attached wait (set by whoever attaches one); called before
  // another wait is attached and when the page closes. The wait itself goes on.
  std::function<void()> detachRestartWait;

  // The page redraws when these change while it is shown: the incoming speed limits, the
  // pair-entry watch and the business state (held until the page closes).
  std::vector<toolkit::async::ListenerHandle> listeners;

  // ---- basics (state/server_settings_state.cpp)

  const ServerSettingsPageProps& props() const { return widget().props; }
  // The service shown (never null once the page is up).
  const ActiveServicePtr& servicePtr() const { return props().service; }
  const ActiveService& service() const { return *props().service; }
  // The service's id text; hasId when it is not empty.
  const std::string& serviceId() const;
  bool hasId() const;

  // A strong handle for an operation that waits (keeps the state alive, not mounted).
  std::shared_ptr<ServerSettingsState> self();
  // The page behind a weak handle while it is still mounted; null otherwise.
  static std::shared_ptr<ServerSettingsState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);

  // The opener's test: the account scope the page works under is current and the opener's
  // isCurrent does not answer false. Does not ask whether the page is still shown (a
  // redeploy goes on after the page closed).
  bool ownerCurrent() const;
  CurrencyTest ownerTest();
  // mounted() and ownerCurrent().
  bool pageCurrent() const;

  // Runs `change` and redraws while mounted (setState); after unmounting the change is
  // applied without a redraw.
  void rebuild(const std::function<void()>& change = {});
  // Closes the page with `result` (true, "location_changed", "ip_family_changed" or empty),
  // when it is mounted.
  void close(std::any result = {});
  // Closes with the merge of pendingResult and what the page itself changed (the back arrow).
  void leave();
  // The result the back arrow gives: "ip_family_changed" when the IP family or the split
  // changed, merged under pendingResult.
  ServiceSettingsResult leavingResult() const;
  // The std::any pop value of a result (true, "location_changed", "ip_family_changed", empty).
  static std::any popValueOf(ServiceSettingsResult result);

  // The translated text of a key (the key itself while unmounted), and the UI language.
  std::string text(const std::string& key) const;
  std::string uiLanguage() const;

  // ---- the kinds of service

  // The tier is "shared".
  bool isShared() const;
  // A seat in someone else's service; true for every company service too.
  bool isGuest() const;
  bool isCorporate() const;
  // An outside server added by the user.
  bool isExternal() const;
  bool isFree() const;
  bool isTestDrive() const;
  // Neither guest nor external.
  bool isManageable() const;

  // ---- derived conditions

  // At least one protocol of the service has a usable configuration.
  bool isServiceReady() const;
  // Manageable, not a test drive, not free, and ready or (shared without a provisioning
  // record).
  bool canChangeLocation() const;
  // Not shared and canChangeLocation.
  bool canChangeIp() const;
  // Not shared (the restart controls use the same condition).
  bool canReinstall() const;
  bool canRedeploy() const;
  // restartStarting, restartUi running or slow, or a restart countdown.
  bool restartBusy() const;
  // The restart is starting or its wait is running or slow.
  bool restartRunning() const;
  // No change-IP countdown, not too soon and no change-IP request running.
  bool changeIpAllowed() const;
  // Manageable, the service has a current activity, and that activity is not a restart or
  // redeploy that this page already shows itself.
  bool showOperationPanel() const;
  // The service is not itself an automatic Russian pair entry, and the active-services cache
  // of the current account revision holds one whose paired exit is this service.
  bool autoPairExitWithEntryRow() const;
  // For an automatic Russian pair entry with a paired exit: the pair-entry watch's options
  // for that exit; none otherwise.
  std::optional<EntryOptions> entryOptions() const;
  // The share load shown: fixes it on the first read (see shareLoad).
  const std::optional<ShareLoad>& shareLoadNow();

  // ---- reports (state/server_settings_reports.cpp)

  // The IP family section's report of the preference it read or saved.
  void onIpv6PreferenceChanged(bool ipv6);
  // Fetches the service's live IPv6 address into liveIpv6 (once at a time).
  toolkit::async::Task<void> refreshLiveIpv6Address();
  // The location split section's reports.
  void onSplitSaved();
  void onNestedResult(const std::any& popped);

  // ---- lifecycle (view/)

  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  // Fetches the share load of the service when it has one (start step).
  toolkit::async::Task<void> loadShareLoad();
};

}  // namespace korvel::app
