// The controller's shared state: where each member starts, and the fresh-process reset.

#include "app/services/connection/my_vpn.h"

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/vpn_desired_state.h"

namespace korvel::app {

// Holds the static members through which the controller's files share one state, and sets them
// back in reset(). The starting values stand twice, here and in reset(), so a new member or a
// changed default needs both places. Async work elsewhere copies intentRevision before it suspends
// and compares it afterwards, which makes these members the meeting point of probes, restores and
// preference writes.
VPNProtocolType MyVPN::_selectedProtocol = VPNProtocolType::korvelDraxo;
VpnDriver MyVPN::activeProtocol;
std::optional<std::string> MyVPN::activeServiceId;
int MyVPN::intentRevision = 0;
// Starts at -1, apart from the initial intentRevision of 0, so the two do not compare equal before
// a stop is noted.
int MyVPN::_lastStopRevision = -1;
std::optional<ConnectResult> MyVPN::lastConnectResult;
bool MyVPN::splitTunnelActive = false;
std::optional<VPNProtocolType> MyVPN::preferredProtocol;
bool MyVPN::protocolChosenByUser = false;
// Empty until a reader is installed, so it has to be tested before the call, as the on-demand
// connect does.
std::function<std::optional<std::string>()> MyVPN::selectedServiceIdReader;
int MyVPN::activeApplyLeases = 0;
// Used up by the first status probe that answers connected while this id equals activeServiceId,
// which gives one history entry per fresh connect. Forgetting the active service clears it too.
std::optional<std::string> MyVPN::_freshConnectServiceId;

std::optional<ConnectResult> MyVPN::_lastAttemptResult;
std::optional<std::string> MyVPN::_lastAttemptId;
std::optional<std::string> MyVPN::_lastAttemptServiceId;
std::optional<VPNProtocolType> MyVPN::_lastAttemptProtocol;
std::optional<int> MyVPN::_lastAttemptAccountRevision;
std::optional<time::WallTime> MyVPN::_lastAttemptAt;
std::optional<AccountRequestScope> MyVPN::_lastAttemptScope;
std::optional<int> MyVPN::_lastAttemptRevision;
std::optional<std::string> MyVPN::_lastAttemptFailureCode;

std::optional<toolkit::async::Future<void>> MyVPN::_nativeStartTail;
std::vector<toolkit::async::Future<void>> MyVPN::_nativeStops;
bool MyVPN::_nativeStopUnconfirmed = false;
std::optional<UnconfirmedStop> MyVPN::_unconfirmedStop;
std::optional<CapturedPhysicalStop> MyVPN::_capturedPhysicalStop;
std::shared_ptr<detail::QueuedNativeCleanupWitness> MyVPN::_queuedCleanupWitness;
std::map<VpnDriver, PhysicalReceipt> MyVPN::_physicalReceipts;
// Empty means that no earlier write is outstanding, and the next one starts without waiting.
std::optional<toolkit::async::Future<void>> MyVPN::_preferenceMutationTail;
std::vector<VpnDriver> MyVPN::_silentFenceEngines;
bool MyVPN::_onDemandConnecting = false;

RevisionCounter& MyVPN::connectionRevision() {
  // Allocated once on first use and never deleted, so the reference stays valid even during static
  // destruction. reset() does not touch this counter.
  static auto* revision = new RevisionCounter;  // listeners live as long as the process
  return *revision;
}

void MyVPN::reset() {
  _selectedProtocol = VPNProtocolType::korvelDraxo;
  activeProtocol.reset();
  activeServiceId.reset();
  intentRevision = 0;
  _lastStopRevision = -1;
  lastConnectResult.reset();
  splitTunnelActive = false;
  preferredProtocol.reset();
  protocolChosenByUser = false;
  selectedServiceIdReader = nullptr;
  activeApplyLeases = 0;
  _freshConnectServiceId.reset();
  _lastAttemptResult.reset();
  _lastAttemptId.reset();
  _lastAttemptServiceId.reset();
  _lastAttemptProtocol.reset();
  _lastAttemptAccountRevision.reset();
  _lastAttemptAt.reset();
  _lastAttemptScope.reset();
  _lastAttemptRevision.reset();
  _lastAttemptFailureCode.reset();
  _nativeStartTail.reset();
  _nativeStops.clear();
  _nativeStopUnconfirmed = false;
  _unconfirmedStop.reset();
  _capturedPhysicalStop.reset();
  _queuedCleanupWitness.reset();
  _physicalReceipts.clear();
  _preferenceMutationTail.reset();
  _silentFenceEngines.clear();
  _onDemandConnecting = false;
  // The pending connect and the owned Draxo state belong to the same fresh start, as do the hold,
  // the desired state and the history, which keep their own state and are reset through their own
  // calls.
  _pendingConnect.reset();
  _resetOwnedDraxo();
  ReconnectHold::reset();
  VpnDesiredState::reset();
  VpnConnectionHistory::instance().reset();
}

}  // namespace korvel::app
