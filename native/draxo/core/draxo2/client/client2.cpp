#include "native/draxo/core/draxo2/client/client2.h"

#include <memory>
#include <utility>

#include "native/draxo/core/draxo2/handshake/hello.h"

namespace korvel::core::draxo2 {

const runtime::Error& ErrAllCarriersDown() {
  static const runtime::Error error = runtime::Error::make(runtime::ErrorKind::other, "draxo2: every carrier is down");
  return error;
}

Client::Client(runtime::Runtime& runtime, sessionRef session, ClientConfig config, runtime::WithCancel token)
    : rt(runtime),
      _session(std::move(session)),
      cfg(std::move(config)),
      ctx(std::move(token.token)),
      cancel(std::move(token.cancel)),
      slots(static_cast<std::size_t>(cfg.Carriers)),
      rebind(static_cast<std::size_t>(cfg.Carriers)),
      parkSig(static_cast<std::size_t>(cfg.Carriers)) {}

void Client::run(std::vector<std::optional<preDialQueue>> preDials, int foundingSlot, carrierRef founding) {
  pre = std::move(preDials);
  pre.resize(static_cast<std::size_t>(cfg.Carriers));
  pre[static_cast<std::size_t>(foundingSlot)].reset();
  setSlot(foundingSlot, founding);
  auto self = shared_from_this();
  // Read by the watcher: set before any task starts.
  hasRacer = static_cast<bool>(racerDial());
  for (int slot = 0; slot < cfg.Carriers; ++slot) rt.spawn(supervise(self, slot));
  rt.spawn(watch(self));
  if (cfg.Families) rt.spawn(probeFamilies(self));

  // The session tells the client when the kept carrier (parked) or, with a standby
  // carrier, every regular carrier falls silent and when it is heard again: the racer
  // looks for the path meanwhile. The hooks hold the client weakly: the client holds the
  // session.
  const std::weak_ptr<Client> weak = self;
  const auto start = [weak] {
    if (auto c = weak.lock()) c->startRacer();
  };
  const auto stop = [weak] {
    if (auto c = weak.lock()) c->stopRacer();
  };
  const bool standby = cfg.Standby && _session->lim.has(kStandbyRole);
  {
    std::lock_guard lock(_session->mu);
    _session->onParkSilent = start;
    _session->onParkBack = stop;
    if (standby) {
      _session->onAllSilent = start;
      _session->onBack = stop;
    }
  }
  if (standby) rt.spawn(superviseStandby(self));
}

asio::awaitable<runtime::Error> Client::Close() {
  auto self = shared_from_this();
  self->closing.store(true);
  runtime::Error err = co_await self->_session->Close();
  self->cancel();
  co_return err;
}

void Client::Rebind() {
  for (auto& signal : rebind) signal.post();
  sbRebind.post();
}

runtime::Error Client::LastDialError() {
  std::lock_guard lock(mu);
  return dialErr;
}

void Client::noteDialError(const runtime::Error& err) {
  std::lock_guard lock(mu);
  dialErr = err;
}

int Client::Target() {
  std::lock_guard lock(mu);
  return parked ? 1 : cfg.Carriers;
}

draxo2::Stats Client::Stats() {
  // The session's lock is taken first and let go; the client's lock never waits for it.
  draxo2::Stats st = _session->Stats();
  std::lock_guard lock(mu);
  st.Parked = parked;
  st.Parks = parks.load();
  return st;
}

std::string Client::Summary() { return Stats().Summary(Target()); }

bool Client::slotEmpty(int slot) {
  std::lock_guard lock(mu);
  return !slots[static_cast<std::size_t>(slot)];
}

carrierRef Client::slotCarrier(int slot) {
  std::lock_guard lock(mu);
  return slots[static_cast<std::size_t>(slot)];
}

void Client::setSlot(int slot, const carrierRef& car) {
  std::lock_guard lock(mu);
  slots[static_cast<std::size_t>(slot)] = car;
}

void Client::clearSlot(int slot, const carrierRef& old) {
  std::lock_guard lock(mu);
  auto& held = slots[static_cast<std::size_t>(slot)];
  if (held == old) held.reset();
}

bool Client::isParked() {
  std::lock_guard lock(mu);
  return parked;
}

}  // namespace korvel::core::draxo2
