/*
 * Builds a carrier in two bounded stages: the address race yields a TCP connection, then the SSH
 * handshake, the session channel and the exec request run on it. The settings are checked before
 * either stage. A failed step of the second stage leaves through one shared cleanup, and success
 * hands the channel, the client and the connection to an SSHCarrier. A process-wide hook under a
 * mutex may change the client settings before each handshake.
 */
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/ssh_error.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/sshcarrier/dial/ssh_address_race.h"
#include "native/draxo/sshcarrier/dial/ssh_dial.h"
#include "native/draxo/sshcarrier/settings/ssh_carrier_ports.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

namespace korvel::core::draxo2 {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using CarrierResult = Result<std::shared_ptr<SSHCarrier>>;

// The SSH client's full key exchange and cipher sets; its MACs but "hmac-sha1"; the host
// key algorithms of the settings, or all the client has.
ssh::AlgorithmLists carrierAlgorithms(const std::vector<std::string>& hostKeyAlgorithms) {
  const ssh::AlgorithmLists& supported = ssh::supportedAlgorithms();
  ssh::AlgorithmLists offer;
  offer.kex = supported.kex;
  offer.ciphers = supported.ciphers;
  std::copy_if(supported.macs.begin(), supported.macs.end(), std::back_inserter(offer.macs),
               [](const std::string& mac) { return mac != "hmac-sha1"; });
  offer.hostKey = hostKeyAlgorithms.empty() ? supported.hostKey : hostKeyAlgorithms;
  return offer;
}

// The caller gave up on the dial: its token was cancelled, not merely past its deadline.
bool cancelledByCaller(const CancelToken& ctx) {
  return ctx.isDone() && runtime::is(ctx.err(), runtime::ErrorKind::cancelled);
}

// The SSH steps on a connected TCP connection, under the setup window. Until the carrier
// is handed out, the window's end closes the connection, which fails the step under way.
asio::awaitable<CarrierResult> setUpCarrier(runtime::Runtime& rt, CancelToken ctx, draxo::SSHConfig cfg,
                                            std::shared_ptr<runtime::Conn> raw) {
  auto setup = ctx.withTimeout(rt, kCarrierSetupWindow);
  // The handshake below is given no token, so closing the connection is how the window's end
  // reaches it.
  auto watch = setup.token.onDone([raw] { raw->close(); });
  (void)raw->setDeadline(rt.now() + kCarrierSetupDeadline);
  std::shared_ptr<ssh::Client> client;
  auto fail = [&](Error err) -> Error {
    watch.release();
    // When the 5 s window runs out while ctx is still live, the timeout is joined to the step's
    // error; once ctx is done too, the step's error goes out alone.
    if (setup.token.isDone() && !ctx.isDone()) err = Error::join({setup.token.err(), err});
    // There is no client yet when the handshake itself failed.
    if (client) client->abort();
    if (!cancelledByCaller(ctx)) markConnStalled(*raw);
    (void)raw->close();
    setup.cancel();
    return err;
  };

  ssh::ClientSettings settings;
  settings.user = cfg.User;
  settings.signer = cfg.Signer;
  settings.pinnedHostKey = cfg.HostKey;
  settings.algorithms = carrierAlgorithms(cfg.HostKeyAlgorithms);
  const SSHConfigureHook configure = ConfigureSSH();
  // Runs before the settings are moved into the client, so that the hook's changes take effect.
  // The outcome function may be empty, with no hook or with one that returns none.
  const SSHHandshakeOutcome told = configure ? configure(settings, cfg) : SSHHandshakeOutcome{};
  auto handshaking = ssh::Client::dial(rt, raw, std::move(settings));
  ssh::DialResult dialed = co_await std::move(handshaking);
  // Told before the error is acted on, so that the hook hears of failures as well as successes.
  if (told) told(dialed.error);
  if (dialed.error) co_return fail(dialed.error);
  client = dialed.client;

  auto opening = client->openSession(setup.token);
  Result<std::shared_ptr<ssh::Channel>> opened = co_await std::move(opening);
  if (!opened) co_return fail(opened.error());
  std::shared_ptr<ssh::Channel> channel = *opened;

  auto asking = channel->requestExec(kDraxo2Command, setup.token);
  const Error refused = co_await std::move(asking);
  // The handshake and the channel worked and only the command was turned down, so this gives the
  // same error as exit status 126.
  if (ssh::isSsh(refused, ssh::SshErrorKind::channelRequestRefused)) co_return fail(ErrUnsupported());
  if (refused) co_return fail(refused);

  (void)raw->setDeadline(time::MonoTime{});
  // Settles the race between success and the window's end: after a successful release the handler
  // can no longer close the connection, so it may be handed out.
  if (!watch.release()) {
    // The window ended as the node accepted: the connection is closing already.
    co_return fail(setup.token.err());
  }
  // Cancelled only after the release, since a watch still in place would close the connection of a
  // carrier that is ready.
  setup.cancel();
  auto status = std::make_shared<statusChannel>(rt, std::move(channel));
  co_return std::make_shared<SSHCarrier>(std::move(status), std::move(client), std::move(raw));
}

std::mutex configureMu;
SSHConfigureHook& configureHook() {
  static SSHConfigureHook hook;
  return hook;
}

}  // namespace

void SetConfigureSSH(SSHConfigureHook hook) {
  std::lock_guard lock(configureMu);
  configureHook() = std::move(hook);
}

// Answers a copy, so the hook runs without the lock held and a later SetConfigureSSH does not
// disturb a call under way.
SSHConfigureHook ConfigureSSH() {
  std::lock_guard lock(configureMu);
  return configureHook();
}

asio::awaitable<CarrierResult> DialSSH(runtime::Runtime& rt, CancelToken ctx, draxo::SSHConfig cfg) {
  if (!cfg.Signer || cfg.HostKey.empty() || cfg.User.empty()) {
    co_return Error::make(runtime::ErrorKind::invalidArgument,
                          std::string("draxo2: ") + draxo::kSSHTrustRequiredText);
  }
  if (!draxo::carrierPortAllowed(cfg.Address) ||
      (!cfg.AlternateAddress.empty() && !draxo::sameCarrierPortPair(cfg.Address, cfg.AlternateAddress))) {
    co_return draxo::PolicyDenied.err();
  }
  const draxo::SSHDialFunc dial = draxo::sshCarrierDial(rt, cfg);
  // Bounds the race alone. The setup gets ctx itself and starts its own window: a connection won
  // after 9 s still has the full 5 s for its SSH steps, unless ctx ends sooner.
  auto connect = ctx.withTimeout(rt, kCarrierConnectWindow);
  auto racing = draxo::dialSSHAddresses(rt, connect.token, dial, cfg.Address, cfg.AlternateAddress, {}, std::nullopt);
  draxo::SSHAddressDial reached = co_await std::move(racing);
  connect.cancel();
  if (reached.err) {
    // Only this error gets the protocol 2 text around it; the others go out as the race gave them.
    if (runtime::is(reached.err, draxo::ErrSSHEndpointUnavailable())) {
      co_return Error::wrapping(reached.err, std::string("draxo2: ") + draxo::kSSHEndpointUnavailableText);
    }
    co_return reached.err;
  }
  auto settingUp = setUpCarrier(rt, std::move(ctx), std::move(cfg), std::move(reached.conn));
  co_return co_await std::move(settingUp);
}

}  // namespace korvel::core::draxo2
