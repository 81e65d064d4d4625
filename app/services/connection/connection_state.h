#pragma once

// ConnectionState: everything the connection controller (MyVPN) remembers between calls, in
// one object. The program's wiring makes the one object of a run and installs it; MyVPN's
// functions reach it through MyVPN::state(), and a test installs a fresh one of its own for
// its lifetime (ScopedConnectionState). Reaching the state with none installed is a
// programming error and ends the process with a message saying so.
//
//   MyVPN::state().activeProtocol               // the driver whose tunnel runs
//   MyVPN::state().lastAttempt._lastAttemptId    // the latest reported connect attempt
//   MyVPN::state().nativeStartStop._nativeStops  // stops whose confirmation is awaited
//
// Members are grouped by what they serve; each keeps its interface name. Everything runs on
// the app's event loop, without locks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/business/corporate_policy_watch.h"
#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/connect_result.h"
#include "app/services/call_results/physical_stop.h"
#include "app/services/draxo/policy/draxo_policy_recovery.h"
#include "app/services/protocols/vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ServerFamilyWatch;
class ServerNodeWatch;

using VpnDriver = std::shared_ptr<VPNProtocol>;

// A receipt of a Draxo start that reported its physical start: the account scope and the
// intent revision of that start, and the function that stops exactly its operation.
struct PhysicalReceipt {
  AccountRequestScope account;
  int intent;
  PhysicalStop stop;
};

struct CapturedPhysicalStop {
  VpnDriver handler;
  PhysicalStop stop;
};

struct UnconfirmedStop {
  AccountRequestScope scope;
  VpnDriver handler;
};

namespace detail {
// The queued native stop confirmation running now.
struct QueuedNativeCleanupWitness {
  VpnDriver handler;
  AccountRequestScope scope;
  bool confirmedElsewhere = false;
};
}  // namespace detail

// The newest connect still running: the service it connects (none for a raw profile), the
// kind asked for (none: the controller chooses) and the intent revision it runs under.
struct PendingConnect {
  std::optional<std::string> serviceId;
  std::optional<VPNProtocolType> protocol;
  int intent = 0;
  std::uint64_t token = 0;
};

// The company tunnel the policy watch follows.
struct CorporatePolicyTarget {
  int accountRevision = 0;
  ActiveServicePtr service;
  int policyVersion = 0;
};

// A running reconnect's hold on a policy-recovery capture: an owned restart of that capture
// hands the reconnect its new revision (adopt), its physical stop (issued) and its end
// (complete).
struct PolicyIntentContinuation {
  std::function<void(int previous, int next)> adopt;
  std::function<void()> complete;
  std::function<void(PhysicalStop)> issued;
};

struct ConnectionState {
  // ---- the tunnel the controller runs and what it picked

  VPNProtocolType _selectedProtocol = VPNProtocolType::korvelDraxo;
  VpnDriver activeProtocol;
  std::optional<std::string> activeServiceId;
  bool splitTunnelActive = false;
  // The service of the latest successful connect until its first connected reading.
  std::optional<std::string> _freshConnectServiceId;
  std::optional<ConnectResult> lastConnectResult;

  // ---- ordering: the newest intent wins

  int intentRevision = 0;
  int _lastStopRevision = -1;
  // Raised at every change of the tunnel's picture.
  RevisionCounter connectionRevision;
  // Leases of configuration apply attempts still running.
  int activeApplyLeases = 0;

  // ---- the user's choice of protocol and service

  std::optional<VPNProtocolType> preferredProtocol;
  bool protocolChosenByUser = false;
  std::function<std::optional<std::string>()> selectedServiceIdReader;
  // Completes when the controller's latest preference write ended.
  std::optional<toolkit::async::Future<void>> _preferenceMutationTail;

  // ---- the latest reported or early-failed connect attempt
  struct LastAttempt {
    std::optional<ConnectResult> _lastAttemptResult;
    std::optional<std::string> _lastAttemptId;
    std::optional<std::string> _lastAttemptServiceId;
    std::optional<VPNProtocolType> _lastAttemptProtocol;
    std::optional<int> _lastAttemptAccountRevision;
    std::optional<time::WallTime> _lastAttemptAt;
    std::optional<AccountRequestScope> _lastAttemptScope;
    std::optional<int> _lastAttemptRevision;
    std::optional<std::string> _lastAttemptFailureCode;
  };
  LastAttempt lastAttempt;

  // ---- native starts one after another, behind the stops in flight
  struct NativeStartStop {
    // Completes when the latest native start has finished; the next one waits for it.
    std::optional<toolkit::async::Future<void>> _nativeStartTail;
    std::vector<toolkit::async::Future<void>> _nativeStops;
    bool _nativeStopUnconfirmed = false;
    std::optional<UnconfirmedStop> _unconfirmedStop;
    std::optional<CapturedPhysicalStop> _capturedPhysicalStop;
    std::shared_ptr<detail::QueuedNativeCleanupWitness> _queuedCleanupWitness;
    std::map<VpnDriver, PhysicalReceipt> _physicalReceipts;
    // The engines the latest failed fence test found silent (unknown) when no engine was
    // live: a customer's stop may clear an unconfirmed shutdown once their own stops confirm.
    std::vector<VpnDriver> _silentFenceEngines;
  };
  NativeStartStop nativeStartStop;

  // ---- the connect that has not answered yet
  struct PendingConnects {
    std::optional<PendingConnect> _pendingConnect;
    // Raised whenever a connect becomes pending or ends.
    RevisionCounter connectActivity;
    // The token of the latest connect marked pending.
    std::uint64_t lastToken = 0;
  };
  PendingConnects pending;

  // ---- the company policy of a running company tunnel
  struct CompanyPolicy {
    std::optional<CorporatePolicyTarget> _corporatePolicyTarget;
    CorporatePolicyWatch _corporatePolicyWatch;
    std::map<DraxoPolicyRecoveryCapturePtr, PolicyIntentContinuation> _policyIntentContinuations;
  };
  CompanyPolicy companyPolicy;

  // ---- the kill switch's on-demand connect
  bool _onDemandConnecting = false;

  // ---- the watches of the running service's server, made once by installServerFamilyWatch
  struct Watches {
    std::shared_ptr<ServerFamilyWatch> serverFamilyWatch;
    std::shared_ptr<ServerNodeWatch> serverNodeWatch;
  };
  Watches watches;

  ConnectionState() = default;
  ConnectionState(const ConnectionState&) = delete;
  ConnectionState& operator=(const ConnectionState&) = delete;
};

// Makes `state` the controller's state (null: none); answers the one installed before.
ConnectionState* installConnectionState(ConnectionState* state);
// The installed state; none installed ends the process with a message.
ConnectionState& installedConnectionState();
// The installed state, or null when none is (for process-wide hooks that may outlive it).
ConnectionState* installedConnectionStateOrNull();

}  // namespace korvel::app
