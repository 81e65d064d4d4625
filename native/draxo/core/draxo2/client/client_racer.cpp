// The path racer: while the kept carrier (parked) or every regular carrier (with a standby
// carrier) is silent, plain TCP connections to the node are dialled until one succeeds,
// which proves the path is back; then the idle standby carriers are fired, or, with none,
// the kept carrier gets a short grace before the park is lifted.

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "lib/time/duration_text.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/session/maint/racer.h"
#include "native/draxo/sshcarrier/dial/ssh_dial.h"
#include "native/draxo/sshcarrier/settings/ssh_carrier_ports.h"

namespace korvel::core::draxo2 {
namespace {

// One racer attempt: a "tcp" connection to the node's address.
asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialNode(draxo::SSHDialFunc dial,
                                                                         std::string address,
                                                                         runtime::CancelToken ctx) {
  co_return co_await dial(std::move(ctx), "tcp", std::move(address));
}

// One racer run under `token`, numbered `run`.
asio::awaitable<void> race(std::shared_ptr<Client> c, RacerDialer dial, runtime::CancelToken token,
                           std::uint64_t run) {
  const time::MonoTime started = c->rt.now();
  Racer r;
  r.Dial = std::move(dial);
  r.Cadence = c->cfg.RacerCadence;
  if (c->isParked()) {
    r.SlowAfter = parkedRacerSlowAfter;
    r.Slow = parkedRacerSlow;
  }
  c->racerSpent.store(false);
  Racer::outcome out = co_await r.Run(c->rt, token);
  if (!out.conn) {
    // Gave up by itself (its budget spent), not stopped.
    if (!token.isDone()) c->racerSpent.store(true);
  } else {
    out.conn->close();  // it only proves the path
    const int fired = c->Fire();
    const auto took = std::chrono::round<std::chrono::milliseconds>(c->rt.now() - started);
    c->logf("draxo2: path back after " + time::durationText(took) + " (" + std::to_string(out.attempts) +
            " SYNs); fired " + std::to_string(fired) + " standby");
    if (fired == 0) c->parkedPathBack();
  }
  std::lock_guard lock(c->racerMu);
  if (c->racerRun == run && c->racerCancel) {
    c->racerCancel();
    c->racerCancel = runtime::CancelFunc{};
  }
}

}  // namespace

RacerDialer Client::racerDial() {
  if (cfg.Racer) return cfg.Racer;
  if (!cfg.Families) return {};
  const std::string family = cfg.Families->Choose(cfg.Carriers);
  std::string address = family == kFamilyV6 ? cfg.Families->V6 : cfg.Families->V4;
  if (address.empty() || !draxo::carrierPortAllowed(address)) return {};
  draxo::SSHDialFunc dial = cfg.Families->Base.DialContext ? cfg.Families->Base.DialContext : draxo::defaultSSHDial(rt);
  return [dial = std::move(dial), address = std::move(address)](runtime::CancelToken ctx) {
    return dialNode(dial, address, std::move(ctx));
  };
}

void Client::startRacer() {
  RacerDialer dial = racerDial();
  if (!dial) return;
  runtime::CancelToken token;
  std::uint64_t run = 0;
  {
    std::lock_guard lock(racerMu);
    if (racerCancel) return;  // one racer at a time
    runtime::WithCancel w = ctx.withCancel();
    racerCancel = std::move(w.cancel);
    token = std::move(w.token);
    run = ++racerRun;
  }
  rt.spawn(race(shared_from_this(), std::move(dial), std::move(token), run));
}

void Client::stopRacer() {
  std::lock_guard lock(racerMu);
  if (!racerCancel) return;
  racerCancel();
  racerCancel = runtime::CancelFunc{};
}

}  // namespace korvel::core::draxo2
