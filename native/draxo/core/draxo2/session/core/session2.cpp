#include "native/draxo/core/draxo2/session/session2.h"

#include <chrono>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {

namespace {

using namespace std::chrono_literals;

// The defaults of a zero configuration and of zero limits.
void fillDefaults(Limits& lim, Config& cfg) {
  if (cfg.ProbeInterval <= time::Duration::zero()) cfg.ProbeInterval = 100ms;
  if (cfg.FinTimeout <= time::Duration::zero()) cfg.FinTimeout = 30s;
  if (cfg.HalfClosedIdle <= time::Duration::zero()) cfg.HalfClosedIdle = 60s;
  if (cfg.EvictIdle <= time::Duration::zero()) cfg.EvictIdle = 10s;
  if (cfg.EvictOpenIdle <= time::Duration::zero()) cfg.EvictOpenIdle = 600s;
  if (lim.IdleProbe <= time::Duration::zero()) lim.IdleProbe = 15s;
  if (lim.UDPIdle <= time::Duration::zero()) lim.UDPIdle = 60s;
}

}  // namespace

const runtime::Error& errRetired() {
  static const runtime::Error error = runtime::Error::make(runtime::ErrorKind::other, "carrier retired");
  return error;
}

Session::Session(runtime::Runtime& runtime, const sessionID& sid, std::uint32_t generation, Limits limits, Config config)
    : rt(runtime),
      id(sid),
      gen(generation),
      lim(std::move(limits)),
      cfg(std::move(config)),
      done(runtime::CancelToken().withCancel()),
      clock(&runtime.clock()),
      authorized(runtime::CancelToken().withCancel()) {}

Session::~Session() = default;

std::shared_ptr<Session> Session::newSession(runtime::Runtime& rt, runtime::CancelToken parent, const sessionID& id,
                                             std::uint32_t gen, Limits lim, Config cfg) {
  fillDefaults(lim, cfg);
  auto s = std::make_shared<Session>(rt, id, gen, std::move(lim), std::move(cfg));
  s->start(std::move(parent));
  return s;
}

void Session::start(runtime::CancelToken parent) {
  auto child = parent.withCancel();
  ctx = child.token;
  cancel = child.cancel;
  initCredit();
  {
    std::lock_guard lock(mu);
    // The session owns its control stream, and every task that uses the stream holds the
    // session: the stream's reference to the session does not own it, or the two would
    // keep each other alive after the session's end.
    ctrl = newStream(std::shared_ptr<Session>(std::shared_ptr<Session>(), this), 0);
    streams[0] = ctrl;
  }
  rt.spawn(pump(shared_from_this()));
  rt.spawn(ctrlLoop(shared_from_this()));
  rt.spawn(endWatcher(shared_from_this()));
}

asio::awaitable<void> Session::endWatcher(std::shared_ptr<Session> s) {
  runtime::Select select;
  select.done(s->ctx);
  select.done(s->done.token);
  co_await select.wait();
  s->fail(runtime::closedError());
}

runtime::Error Session::Err() const {
  std::lock_guard lock(errMu);
  return err;
}

time::MonoTime Session::now() const { return clock->now(); }

std::int64_t Session::nowNanos() const { return clock->wallNow().time_since_epoch().count(); }

std::int64_t Session::nanosAt(time::MonoTime t) const {
  if (t == time::MonoTime{}) return 0;
  return nowNanos() - (clock->now() - t).count();
}

time::MonoTime Session::monoAt(std::int64_t unixNs) const {
  if (unixNs == 0) return time::MonoTime{};
  return clock->now() - time::Duration(nowNanos() - unixNs);
}

void Session::wake() { kick.post(); }

void Session::logf(const std::string& line) const {
  if (cfg.Logf) cfg.Logf(line);
}

int Session::regularLocked() const {
  int n = 0;
  for (const auto& c : carriers) {
    if (!c->standby) ++n;
  }
  return n;
}

int Session::CarrierCount() {
  std::lock_guard lock(mu);
  return regularLocked();
}

}  // namespace korvel::core::draxo2
