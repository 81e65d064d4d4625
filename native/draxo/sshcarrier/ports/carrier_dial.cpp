#include "native/draxo/sshcarrier/ports/carrier_dial.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/sshcarrier/ports/host_port_state.h"
#include "native/draxo/sshcarrier/ports/tracked_carrier_conn.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::core::ports {
namespace {

using runtime::CancelToken;
using runtime::Conn;
using runtime::Error;
using runtime::Result;
using ConnResult = Result<std::shared_ptr<Conn>>;

struct dialResult {
  std::size_t index = 0;
  std::string port;
  std::shared_ptr<Conn> conn;
  Error err;
};

asio::awaitable<void> portAttempt(runtime::Runtime& rt, draxo::SSHDialFunc base, CancelToken race,
                                  time::Duration bound, std::string network, std::string host, std::size_t index,
                                  std::string port, runtime::Chan<dialResult> results) {
  auto attempt = race.withTimeout(rt, bound);
  auto dialling = base(attempt.token, network, runtime::joinHostPort(host, port));
  ConnResult got = co_await std::move(dialling);
  attempt.cancel();
  dialResult result{index, std::move(port), nullptr, {}};
  if (got) {
    result.conn = std::move(*got);
  } else {
    result.err = got.error();
  }
  // The queue has room for every attempt: this never waits.
  (void)results.trySend(std::move(result));
}

// Closes the connections of attempts that finish after the race was decided.
asio::awaitable<void> collectLosers(runtime::Chan<dialResult> results, std::size_t outstanding) {
  for (; outstanding > 0; --outstanding) {
    auto got = co_await results.recv();
    if (!got) co_return;
    if (got->conn) got->conn->close();
  }
}

asio::awaitable<ConnResult> fallbackDial(runtime::Runtime* rt, draxo::SSHDialFunc base, CancelToken tunnelCtx,
                                         CancelToken token, std::string network, std::string address) {
  const auto split = runtime::splitHostPort(address);
  if (!split || split->host.empty()) {
    auto direct = base(token, network, address);
    co_return co_await std::move(direct);
  }
  const std::string host = split->host;
  const std::string ownPort = split->port;
  auto state = getHostPortState(host);
  const CarrierCandidates candidates = state->candidatesSeq(ownPort, rt->now());
  const std::size_t n = candidates.ports.size();

  auto race = token.withCancel();
  runtime::Chan<dialResult> results(n);
  std::size_t launched = 0;
  std::size_t inFlight = 0;
  auto launch = [&] {
    const std::size_t index = launched++;
    const std::string& port = candidates.ports[index];
    const bool longBound = index == 0 && (port == "22" || candidates.seq == 0 || state->isVerified(port));
    ++inFlight;
    rt->spawn(portAttempt(*rt, base, race.token, longBound ? kFirstPortAttempt : kPortAttempt, network, host, index,
                          port, results));
  };

  runtime::Timer stagger(*rt);
  launch();
  stagger.reset(kPortStagger);

  Error primaryErr, timeoutErr, firstErr;
  std::vector<std::string> failedPorts;
  while (inFlight > 0 || launched < n) {
    runtime::Select select;
    auto& ended = select.done(token);
    auto& got = select.recv(results);
    auto& tick = select.timer(stagger);
    co_await select.wait();
    if (ended.fired()) {
      race.cancel();
      rt->spawn(collectLosers(results, inFlight));
      co_return token.err();
    }
    if (tick.fired()) {
      if (launched < n && !token.isDone()) {
        launch();
        if (launched < n) stagger.reset(kPortStagger);
      }
      continue;
    }
    if (!got.value) break;
    dialResult result = std::move(*got.value);
    --inFlight;
    if (result.conn) {
      race.cancel();
      stagger.stop();
      rt->spawn(collectLosers(results, inFlight));
      const time::MonoTime now = rt->now();
      for (const auto& port : failedPorts) state->markRefused(port, now);
      state->markTCPConnected(result.port);
      if (result.port != "22" && result.port != ownPort) learnCarrierPort(host, result.port);
      const bool hasFallback = n >= 2 && result.index == 0 && (result.port == "22" || result.port == ownPort);
      co_return std::shared_ptr<Conn>(std::make_shared<trackedCarrierConn>(
          std::move(result.conn), rt->clock(), tunnelCtx, host, result.port, hasFallback));
    }
    state->markRefused(result.port, rt->now());
    failedPorts.push_back(result.port);
    if (result.index == 0) primaryErr = result.err;
    if (!timeoutErr && result.err.isTimeout()) timeoutErr = result.err;
    if (!firstErr) firstErr = result.err;
    if (inFlight == 0 && launched < n && !token.isDone()) {
      launch();
      stagger.reset(kPortStagger);
    }
  }
  stagger.stop();
  race.cancel();
  if (primaryErr) co_return primaryErr;
  if (timeoutErr) co_return timeoutErr;
  if (firstErr) co_return firstErr;
  if (token.err()) co_return token.err();
  co_return Error::make(runtime::ErrorKind::other, "carrier dial found no port to try");
}

}  // namespace

draxo::SSHDialFunc carrierDialWithFallbackCtx(runtime::Runtime& rt, draxo::SSHDialFunc base, CancelToken tunnelCtx) {
  runtime::Runtime* runtime = &rt;
  return [runtime, base = std::move(base), tunnelCtx = std::move(tunnelCtx)](
             CancelToken token, std::string network, std::string address) {
    return fallbackDial(runtime, base, tunnelCtx, std::move(token), std::move(network), std::move(address));
  };
}

}  // namespace korvel::core::ports
