/*
 * Turns SSH settings into a list of open sessions: it wraps the dialler, races the addresses, runs
 * the handshake on the winner and retries at most once. The race and both handshakes share one
 * setup token, so a retry has only the time that the earlier steps left. When the retry fails too,
 * the caller gets the first handshake's error, and the retry's goes only to the report callback.
 */
#include "native/draxo/sshcarrier/dial/ssh_dial.h"

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/tcp_dialer.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/dial/ssh_address_race.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/sshcarrier/dial/ssh_handshake.h"
#include "native/draxo/sshcarrier/conn/ssh_timing.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

namespace korvel::core::draxo {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using ConnResult = Result<std::shared_ptr<runtime::Conn>>;

// Holding the dialler by shared pointer keeps it alive in the coroutine's frame, even if the
// function from defaultSSHDial is destroyed during the dial.
asio::awaitable<ConnResult> dialTcp(std::shared_ptr<runtime::TcpDialer> dialer, CancelToken token,
                                    std::string network, std::string address) {
  if (network != "tcp") co_return Error::make(runtime::ErrorKind::invalidArgument, "unknown network " + network);
  auto dialing = dialer->dial(std::move(token), std::move(address));
  co_return co_await std::move(dialing);
}

// Takes `dial` by reference, so the caller must keep it alive until the await ends.
asio::awaitable<ConnResult> dialAgain(const SSHDialFunc& dial, CancelToken token, std::string address) {
  std::string network = "tcp";
  auto dialing = dial(std::move(token), std::move(network), std::move(address));
  co_return co_await std::move(dialing);
}

// A connection without a socket of its own (a pipe, a test's memory connection) or one
// that is not TCP stays as it is: the option only spares waiting.
void turnOffNagle(runtime::Conn& conn) {
  auto* raw = conn.as<runtime::RawSocketAccess>();
  if (raw == nullptr) return;
  const Error ignored = raw->controlSocket([](runtime::SocketControl& socket) {
    const Error notTcp = socket.setIntOption(IPPROTO_TCP, TCP_NODELAY, 1);
    (void)notTcp;
  });
  (void)ignored;
}

// `dial` is a copy, so the coroutine does not depend on the lambda in sshCarrierDial that started
// it. The option is set only once there is a connection.
asio::awaitable<ConnResult> dialWithoutNagle(SSHDialFunc dial, CancelToken token, std::string network,
                                             std::string address) {
  auto dialing = dial(std::move(token), std::move(network), std::move(address));
  ConnResult got = co_await std::move(dialing);
  if (got) turnOffNagle(**got);
  co_return got;
}

// Cancels the setup token on every way out.
struct CancelOnExit {
  runtime::CancelFunc cancel;
  ~CancelOnExit() { cancel(); }
};

}  // namespace

SSHDialFunc defaultSSHDial(runtime::Runtime& rt) {
  runtime::TcpDialOptions options;
  options.connectTimeout = sshDefaultConnectTimeout;
  options.keepAlive.enabled = true;
  options.keepAlive.idle = sshDefaultKeepAlive;
  options.keepAlive.interval = sshDefaultKeepAlive;
  auto dialer = std::make_shared<runtime::TcpDialer>(rt, std::move(options));
  return [dialer](CancelToken token, std::string network, std::string address) {
    return dialTcp(dialer, std::move(token), std::move(network), std::move(address));
  };
}

SSHDialFunc sshCarrierDial(runtime::Runtime& rt, const SSHConfig& cfg) {
  SSHDialFunc inner = cfg.DialContext ? cfg.DialContext : defaultSSHDial(rt);
  return [inner = std::move(inner)](CancelToken token, std::string network, std::string address) {
    return dialWithoutNagle(inner, std::move(token), std::move(network), std::move(address));
  };
}

asio::awaitable<Result<std::vector<std::any>>> dialSSHChannels(runtime::Runtime& rt, CancelToken ctx, SSHConfig cfg,
                                                               AnySessionMaker maker, int channels,
                                                               SSHMoreFunc more) {
  // Checked before any dial, so incomplete settings open no connection.
  if (!cfg.Signer || cfg.HostKey.empty() || cfg.User.empty()) {
    co_return Error::make(runtime::ErrorKind::invalidArgument, kSSHTrustRequiredText);
  }
  const SSHDialFunc dial = sshCarrierDial(rt, cfg);
  auto setup = ctx.withTimeout(rt, sshSetupTimeout);
  // This runs on success too, and does not close the connection then: sshHandshake has released
  // its closer by that time, and the sessions were opened on `ctx`.
  CancelOnExit setupGuard{setup.cancel};
  const SSHAddressResultFunc report = [result = cfg.AddressResult, ctx](const std::string& address,
                                                                         const Error& err) {
    if (result && !ctx.isDone()) result(address, err);
  };
  // Losing dials are watched past the race only when a callback is there to hear of them;
  // otherwise they end with the race.
  std::optional<CancelToken> observe;
  if (cfg.AddressResult) observe = ctx;
  // With zero channels and no `more`, the loop in sshHandshake would open nothing and still return
  // success.
  if (channels < 1) channels = 1;

  auto racing = dialSSHAddresses(rt, setup.token, dial, cfg.Address, cfg.AlternateAddress, report, observe);
  SSHAddressDial first = co_await std::move(racing);
  if (first.err) co_return first.err;

  // Asked before the handshake, because a failed one closes the connection and may mark its port
  // stalled.
  const bool portFallback = connHasFallbackPorts(*first.conn, cfg);
  SSHHandshakeBudgets budgets;
  // With a second address in hand the first handshake may use 8 s of the 20 s. If the race took 1
  // s, at least about 11 s remain for the retry.
  budgets.budget = first.other.empty() ? time::Duration(sshSetupTimeout) : time::Duration(sshFirstHandshakeBudget);
  if (portFallback && time::Duration(sshPortFallbackHandshakeBudget) < budgets.budget) {
    budgets.silent = sshPortFallbackHandshakeBudget;
  }
  auto shaking = sshHandshake(rt, ctx, setup.token, first.conn, cfg, maker, channels, budgets, more);
  Result<std::vector<std::any>> got = co_await std::move(shaking);
  // Called after a success as well, so the callback hears how the handshake went on the winning
  // address either way.
  report(first.address, got.error());
  // Once the setup has ended, a retry would have no time left.
  if (got || setup.token.isDone()) co_return got;
  const Error firstErr = got.error();

  // A retry gets the whole of what is left of the setup, with no silence budget.
  SSHHandshakeBudgets retryBudgets;
  // The 20 s is only an upper limit: sshHandshake derives its token from the setup token, which
  // ends first. After 9 s of setup the retry gets about 11 s.
  retryBudgets.budget = sshSetupTimeout;
  std::string retryAddress = first.other;
  SSHConfig retryCfg = cfg;
  if (retryAddress.empty()) {
    // The same address once more, where the dialler can pick another port: the failed
    // handshake marked this one stalled. Not when the node itself refused us.
    if (!portFallback || codeOf(firstErr) == PolicyDenied || isSSHAuthRefusal(firstErr)) co_return firstErr;
    retryAddress = first.address;
    // With this cleared, a failed retry does not mark the settings' fallback stalled a second
    // time; the connection's own marker still applies.
    retryCfg.Fallback = nullptr;
  }
  auto redialing = dialAgain(dial, setup.token, retryAddress);
  ConnResult again = co_await std::move(redialing);
  if (!again) {
    report(retryAddress, again.error());
    // The first error is kept because it comes from a node that accepted a connection, while this
    // one only says that the new dial failed.
    co_return firstErr;
  }
  auto retrying = sshHandshake(rt, ctx, setup.token, *again, retryCfg, maker, channels, retryBudgets, more);
  Result<std::vector<std::any>> retried = co_await std::move(retrying);
  report(retryAddress, retried.error());
  if (retried) co_return retried;
  co_return firstErr;
}

}  // namespace korvel::core::draxo
