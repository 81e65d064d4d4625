// The raw connect of a WireGuard profile that belongs to no service, and the preferred
// protocol read back from the preferences at start-up (which first installs the watches of
// the running service's server).

#include <memory>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

ConnectResult superseded() { return ConnectResult{ConnectResultReason::superseded, std::nullopt}; }

// The part of a raw connect that _runNativeStart runs. It sets the driver and kind in the shared
// state before its first wait, and sets the issued flag only right before the driver is called, so
// a start given up earlier still reads as not issued.
Task<ConnectResult> rawStartStep(VpnDriver driver, std::function<bool()> isCurrent, std::shared_ptr<bool> issued,
                                 std::string profile) {
  MyVPN::state().activeProtocol = driver;
  MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
  MyVPN::state().splitTunnelActive = false;
  const Future<bool> cleared =
      MyVPN::_mutatePreferences([isCurrent]() -> std::optional<bool> { return isCurrent(); },
                                [] { return MyVPN::_clearOnDemandElsewhere(VPNProtocolType::wireguard); });
  // The answer is dropped: whether the start goes on depends only on the currency test after the
  // wait.
  co_await cleared;
  if (!isCurrent()) co_return superseded();
  *issued = true;
  co_return co_await driver->connect(profile);
}

// Answers true only for a start that succeeded and is still current. A profile that does not
// decode or fails the check answers false and leaves lastConnectResult as it was.
Task<bool> connectRawTask(std::string base64Profile) {
  const AccountRequestScope scope = captureScope();
  const bool signedIn = signedInNow();
  const int revision = ++MyVPN::state().intentRevision;  // even a refused profile supersedes every attempt
  const PendingConnectMark pending{MyVPN::_beginPendingConnect(std::nullopt, VPNProtocolType::wireguard, revision)};
  const std::optional<std::string> profile = VPNProtocolFactory::decodeBase64ToString(base64Profile);
  if (!profile || !VPNProtocolFactory::isValidWireGuardConfig(*profile)) co_return false;
  const VpnDriver driver = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
  if (!driver) co_return false;
  const int account = accountRevisionNow();
  // Holds while intent, account and credentials are all unchanged. With revision 5, another raw
  // connect raises the state's count to 6 and this turns false for good.
  const std::function<bool()> isCurrent = [revision, account, scope, signedIn] {
    return MyVPN::state().intentRevision == revision && accountRevisionNow() == account &&
           MyVPN::_credentialsCurrent(scope, signedIn);
  };
  // Shared, because the probe and the start step are separate closures that must see the same
  // flag.
  auto issued = std::make_shared<bool>(false);
  const Future<ConnectResult> run = MyVPN::_runNativeStart(
      driver, isCurrent, [issued] { return *issued; },
      [driver, isCurrent, issued, profile = *profile] { return rawStartStep(driver, isCurrent, issued, profile).future(); });
  const ConnectResult result = co_await run;
  // A superseded connect answers false even if its driver started, and writes nothing below, since
  // that state now belongs to the newer intent.
  if (!isCurrent()) co_return false;
  MyVPN::state().lastConnectResult = result;
  // A raw profile has no service, so the active service is forgotten in memory and in the
  // preferences, after a failed start too.
  MyVPN::state().activeServiceId.reset();
  MyVPN::_rememberActive(std::nullopt, std::nullopt).ignore();
  if (result.succeeded()) VpnDesiredState::forget("raw_config").ignore();
  // Raised last, so that listeners read the settled state.
  MyVPN::connectionRevision().raise();
  co_return result.succeeded();
}

Task<> loadPreferredTask() {
  // Comes before the preferences are read, so a failed read cannot skip it.
  MyVPN::installServerFamilyWatch();
  std::optional<std::string> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    stored = prefs->getString(MyVPN::kPreferredProtocolKey);
  } catch (...) {
    co_return;
  }
  if (!stored) co_return;
  const std::optional<VPNProtocolType> kind = vpnProtocolTypeFromName(*stored);
  if (!kind) co_return;
  MyVPN::state().preferredProtocol = kind;
  // A driver already in place keeps its selected kind; the stored preference fills the selection
  // only while there is none.
  if (!MyVPN::state().activeProtocol) MyVPN::state()._selectedProtocol = *kind;
}

}  // namespace

Future<void> MyVPN::loadPreferredProtocol() { return loadPreferredTask().future(); }

Future<bool> MyVPN::connect(std::string base64Profile) { return connectRawTask(std::move(base64Profile)).future(); }

}  // namespace korvel::app
