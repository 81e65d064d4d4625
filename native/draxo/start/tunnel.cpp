#include "native/draxo/start/tunnel.h"

namespace korvel::core::start {

Tunnel::Tunnel(Parts parts)
    : _path(std::move(parts.path)),
      _carriers(std::move(parts.carriers)),
      _stages(std::move(parts.stages)),
      _signer(std::move(parts.signer)),
      _context(std::move(parts.context)),
      _historyLease(std::move(parts.historyLease)) {}

Tunnel::~Tunnel() { Stop(); }

void Tunnel::Stop() {
  // A flag rather than a once: the carriers' end may run the watcher's Stop on this thread.
  if (_stopped.exchange(true)) return;
  _path->Stop();
  _carriers->Close();
  _context.cancel();
}

bool Tunnel::alive() const { return _path->alive() && !_context.token.isDone(); }

void Tunnel::watchCarriers(runtime::Runtime& rt) {
  if (_watching.exchange(true)) return;
  rt.spawn(watch(weak_from_this(), _carriers));
}

asio::awaitable<void> Tunnel::watch(std::weak_ptr<Tunnel> weak, std::shared_ptr<carriers::tunnelCarriers> carriers) {
  const runtime::CancelToken done = carriers->Done();
  (void)co_await done.done();
  if (auto self = weak.lock()) self->carriersEnded(carriers->Err(), carriers->CanReconnect());
}

void Tunnel::carriersEnded(const runtime::Error& err, bool canReconnect) {
  if (err) _path->setCarrierError(err.message());
  _path->setCanReconnect(canReconnect);
  Stop();
}

}  // namespace korvel::core::start
