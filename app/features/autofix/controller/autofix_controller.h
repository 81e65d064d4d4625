#pragma once

// AutofixController: one trouble-shooting visit for one VPN service. It measures the network
// around the tunnel, starts a check on the backend with a device report, polls the check
// until the backend proposes solutions, ranks them (offering a paid Russian entry route where
// the backend offered no route-preserving one), applies the solution the user picks,
// reconnects and verifies traffic, and reports the verdict to the backend and to analytics.
// It also recovers a tunnel that does not stop and brings the VPN back when the check took
// it down and nothing else reconnected it.
//
// The controller never touches the VPN engine: the home screen hands it the operations that
// do (AutofixControllerOptions). The page reads its phase and data and calls its operations;
// every phase change and every polled state notifies the listeners.
//
//   auto controller = AutofixController::create({.serviceId = id, .measureNetwork = ..., ...});
//   controller->addListener([&] { redraw(controller->phase()); });
//   controller->start().ignore();                     // preparing, starting, checking, ready
//   controller->apply(0).ignore();                    // applying, reconnecting, done
//   controller->dispose();                            // the page closes
//
// Runs on the app's event loop, its time limits on the executor that was current at
// construction (virtual time in tests). Overlapping work is ordered by numbers: start,
// stopAndReconnect and expireCheck advance the run, and a step of an older run ends silently
// at its next wait; reconnects are numbered apart (reconnectWanted). A change of account
// (revision or token owner) ends every pending step with nothing recorded. No operation
// fails towards its caller.

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/controller/autofix_device_report.h"
#include "app/features/autofix/controller/autofix_phase.h"
#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/models/autofix/autofix_kind.h"
#include "app/models/autofix/autofix_place.h"
#include "app/models/autofix/autofix_purchase.h"
#include "app/models/autofix/autofix_solution.h"
#include "app/models/autofix/autofix_state.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Catalogue city names by location code, each a list of (language, name) pairs in order.
using AutofixPlaceNames = std::map<std::string, std::vector<AutofixCityName>>;

// What an owner's reconnect is told: whether it is still wanted (false once a newer
// reconnect began or the controller gave up on this one), where to say why it stopped
// without a verdict, and the solution it reconnects for (none: no solution applied).
struct AutofixReconnectRequest {
  std::function<bool()> wanted;
  std::function<void(const std::string&)> noteUnknownReason;
  std::optional<AutofixSolution> solution;
};

// A reconnect's verdict: true traffic flows, false traffic still dead, none no verdict.
using AutofixVerdict = std::optional<bool>;

// The construction arguments, fixed for the controller's lifetime. Every operation is the
// owner's; its failures never escape the controller (see each use).
struct AutofixControllerOptions {
  // The service under check; for a free-tier service the latest free session id ("free:...").
  std::string serviceId;
  // The service may be offered a paid Russian entry route.
  bool paidRussianEntryEligible = false;

  // Measures the network (may stop the VPN); bounded to measureLimit.
  std::function<toolkit::async::Future<AutofixNetworkFacts>()> measureNetwork;
  // Builds the device report; none or a failure: the check starts without one.
  std::function<toolkit::async::Future<std::optional<AutofixDeviceReport>>()> collectReport;
  // True when the tunnel is up and its health check says traffic is alive right now.
  std::function<toolkit::async::Future<bool>()> aliveNow;
  // Reconnect for the chosen solution after re-synchronising the owner's ownership.
  std::function<toolkit::async::Future<AutofixVerdict>(AutofixReconnectRequest)> connect;
  // Reconnect for the chosen solution.
  std::function<toolkit::async::Future<AutofixVerdict>(AutofixReconnectRequest)> reconnect;
  // Reconnect on the protocol of the given backend name.
  std::function<toolkit::async::Future<AutofixVerdict>(std::string protocol, AutofixReconnectRequest)>
      reconnectWithProtocol;
  // Opens the purchase flow; completes when that flow returns.
  std::function<toolkit::async::Future<void>(AutofixPurchase)> checkout;
  // Stops the tunnel by force; true when it is down.
  std::function<toolkit::async::Future<bool>()> forceStop;
  // Brings the VPN back as it was before the check.
  std::function<toolkit::async::Future<void>()> restore;
  // True while the home screen holds the VPN off for this check.
  std::function<bool()> checkWindowOpen;
  // The backend found nothing wrong: the owner clears its health warnings.
  std::function<void()> onAllOk;

  // The catalogue place names; empty: catalogPlaceNames.
  std::function<toolkit::async::Future<AutofixPlaceNames>()> placeNames;

  std::chrono::milliseconds pollInterval = std::chrono::milliseconds(1500);
  time::Duration checkLimit = std::chrono::seconds(150);
  time::Duration reconnectLimit = std::chrono::seconds(300);
};

class AutofixController : public toolkit::async::ChangeNotifier,
                          public std::enable_shared_from_this<AutofixController> {
 public:
  static constexpr time::Duration kMeasureLimit = std::chrono::seconds(90);
  static constexpr time::Duration kReportLimit = std::chrono::seconds(4);
  static constexpr time::Duration kNetworkTypeLimit = std::chrono::seconds(3);
  static constexpr time::Duration kEntryOptionsLimit = std::chrono::seconds(3);
  static constexpr time::Duration kPlaceNamesLimit = std::chrono::seconds(6);
  static constexpr time::Duration kAliveLimit = std::chrono::seconds(20);
  static constexpr time::Duration kForceStopLimit = std::chrono::seconds(40);
  static constexpr int kFailedFetchLimit = 3;
  static constexpr const char* kLogTag = "autofix";

  // Made on the current executor, in phase idle, capturing the account as it is now.
  static std::shared_ptr<AutofixController> create(AutofixControllerOptions options);
  ~AutofixController() override;

  // ---- what the page reads

  AutofixPhase phase() const { return _phase; }
  const std::optional<AutofixState>& state() const { return _state; }
  const std::optional<std::string>& error() const { return _error; }
  const std::optional<int>& errorDetails() const { return _errorDetails; }
  const std::optional<int>& choice() const { return _choice; }
  const std::optional<AutofixNetworkFacts>& facts() const { return _facts; }
  const std::optional<AutofixDeviceReport>& report() const { return _report; }
  const std::optional<std::string>& attemptId() const { return _attemptId; }
  const std::string& serviceId() const { return _options.serviceId; }
  bool paidRussianEntryEligible() const { return _options.paidRussianEntryEligible; }
  bool stopFailed() const { return _stopFailed; }
  bool acted() const { return _acted; }
  bool restored() const { return _restored; }
  bool disposed() const { return _disposed; }
  int run() const { return _run; }
  int reconnectGeneration() const { return _reconnectGeneration; }
  const std::optional<std::string>& unknownReason() const { return _unknownReason; }
  const AutofixPlaceNames& placeNames() const { return _placeNames; }
  bool placesLoaded() const { return _placesLoaded; }

  // ---- operations (each completes when its work is done and never fails)

  // Begins a new run: measure, start the backend check, poll, settle.
  toolkit::async::Future<void> start();
  // Reconnects and verifies traffic; with userAsked a healthy live tunnel is checked first.
  toolkit::async::Future<void> connectWhenReady(bool userAsked = true);
  // Applies the solution at a screen position (0 = the main solution).
  toolkit::async::Future<void> apply(int position);
  // Recovers a stuck tunnel: force stop, then reconnect (or a new run).
  toolkit::async::Future<void> stopAndReconnect();
  // Brings the VPN back when this check took it down and nothing acted since.
  toolkit::async::Future<void> restoreIfNeeded();
  // The home screen's VPN-off window ran out: a check still preparing, starting or checking
  // fails with "timeout".
  void expireCheck();
  // Records why the visit ended and stops: no phase changes and no events afterwards.
  void dispose();

  // Records a trouble-shooter analytics event for this controller ("attempt_id" when set,
  // merged with extra; the fix id of the state; the kind).
  void event(const std::string& name, const json::Json& extra = json::Json::object(),
             std::optional<AutofixKind> kind = std::nullopt);

  // The solution at the applied position (position 0 while none was applied).
  std::optional<AutofixSolution> chosen() const;
  // 0: the state's main solution; 1..n: the alternatives in ranked order; else none.
  std::optional<AutofixSolution> option(int position) const;
  // The display name of a place in a language (its own names, the catalogue's, English,
  // then its city or region).
  std::string placeName(const AutofixPlace& place, const std::string& languageCode) const;
  // "failed" in phase failed; else the state's status code; "starting" without a state.
  std::string closeStatus() const;
  // The report of the current run while the account is current, else none.
  std::optional<AutofixDeviceReport> deviceReport() const;
  // The captured account revision and token owner are still the current ones.
  bool isCurrentAccount() const;
  // True while reconnectGeneration keeps the value it has now.
  std::function<bool()> reconnectWanted();
  // Stores why the last reconnect gave no verdict.
  void noteUnknownReason(const std::string& reason);

  // The location catalogue's city names by location code; a failed read gives an empty map.
  static toolkit::async::Future<AutofixPlaceNames> catalogPlaceNames();
  // A device report for a service and its protocol's backend name (network type within
  // 3 s, else "unknown"; the protocol, else the trigger's last one, else "korvel-draxo").
  static toolkit::async::Future<AutofixDeviceReport> collectDevice(std::string serviceId, std::string protocol);

  // ---- internals (the controller's files and its tests)

  explicit AutofixController(AutofixControllerOptions options);

  // The controller's clock: the executor's monotonic time.
  time::MonoTime _now() const;
  toolkit::async::Executor& _executor() const { return *_home; }
  // Not disposed, run unchanged and the account current.
  bool _runCurrent(int run) const;
  void _set(AutofixPhase phase);
  // Stores the code as error, the details only when they are a whole number, and fails.
  void _fail(std::optional<std::string> code, const std::any& details = {});
  void _failWith(const detail::FailureParts& failure);
  // The app action "ui_action" {"action": "autofix_operation", ...} with a reason.
  void _operation(const std::string& reason);
  bool _canQueryEntryOptions() const;

  toolkit::async::Task<void> _start();
  toolkit::async::Task<void> _poll(int run, std::string fixId);
  toolkit::async::Task<void> _settle(int run, AutofixState state);
  toolkit::async::Task<std::optional<AutofixSolution>> _synthesizePaidRussianRouteSolution(int run);
  toolkit::async::Task<void> _ensurePlaces();
  toolkit::async::Task<void> _connectWhenReady(bool userAsked);
  toolkit::async::Task<void> _apply(int position);
  toolkit::async::Task<void> _stopAndReconnect();
  toolkit::async::Task<void> _restoreIfNeeded();

  struct Carried {
    AutofixVerdict ok;
    bool timedOut = false;
  };
  using ReconnectOperation = std::function<toolkit::async::Future<AutofixVerdict>(AutofixReconnectRequest)>;
  toolkit::async::Task<Carried> _carry(ReconnectOperation operation);
  struct Finish {
    AutofixVerdict verdict;
    std::optional<std::string> attemptId;
    std::optional<std::string> fixId;
    int run = 0;
    std::optional<AutofixKind> kind;
    bool timedOut = false;
  };
  void _finishTraffic(const Finish& finish);

 private:
  AutofixControllerOptions _options;
  toolkit::async::Executor* _home;

  AutofixPhase _phase = AutofixPhase::idle;
  std::optional<AutofixState> _state;
  std::optional<std::string> _error;
  std::optional<int> _errorDetails;
  std::optional<int> _choice;
  std::optional<AutofixNetworkFacts> _facts;
  std::optional<AutofixDeviceReport> _report;
  std::optional<std::string> _attemptId;
  int _run = 0;
  int _reconnectGeneration = 0;
  std::optional<std::string> _unknownReason;
  AutofixPlaceNames _placeNames;
  bool _placesLoaded = false;
  bool _stopFailed = false;
  bool _acted = false;
  bool _restored = false;
  bool _disposed = false;

  int _accountRevision = 0;
  std::string _accountOwner;
  AccountRequestScope _accountScope;
};

using AutofixControllerPtr = std::shared_ptr<AutofixController>;

}  // namespace korvel::app
