// TCP flows: admission on the forwarder's task, then dial, handshake and relay on the
// flow's own task.
#include "native/draxo/tunnel/tunnel.h"

#include "lib/netstack/tcp/tcp_forwarder.h"
#include "native/draxo/tunnel/forward/relay.h"

#include <atomic>
#include <functional>

namespace korvel::core::tunnel {

namespace {

// How one direction of a stream relay ended.
enum class RelayEnd {
  failed,       // a read or write failed: both sides were closed
  passedOn,     // end of stream, handed on as a half-close
  notPassedOn,  // end of stream, but the receiving side cannot be half-closed
};

struct DirectionEnd {
  int direction = 0;  // 0: application to remote, 1: remote to application
  RelayEnd end = RelayEnd::failed;
};

// Shared by the two directions of a flow: once set, every read of a direction waits at
// most `idle`.
struct IdleBound {
  IdleBound(runtime::Runtime& r, time::Duration d) : rt(r), idle(d) {}
  runtime::Runtime& rt;
  const time::Duration idle;
  std::atomic<bool> on{false};
};

// One direction of a stream relay: copies, then half-closes the receiving side at a clean
// end. A failure ends both sides at once.
asio::awaitable<void> relayDirection(std::shared_ptr<startopts::CopyBufferPool> buffers, std::shared_ptr<runtime::Conn> from,
                                     std::shared_ptr<runtime::Conn> to, runtime::Chan<DirectionEnd> done,
                                     int direction, std::shared_ptr<IdleBound> bound) {
  RelayEnd end = RelayEnd::failed;
  {
    auto lease = buffers->acquire();
    std::function<void()> beforeRead = [bound, from] {
      if (bound->on.load()) (void)from->setReadDeadline(bound->rt.now() + bound->idle);
    };
    auto copying = copyStream(from, to, lease.bytes(), std::move(beforeRead));
    auto err = co_await std::move(copying);
    if (err) {
      (void)from->close();
      (void)to->close();
    } else {
      end = halfClose(*to) ? RelayEnd::passedOn : RelayEnd::notPassedOn;
    }
  }
  (void)done.trySend(DirectionEnd{direction, end});
}

// A TCP flow's place in its source's opening share, given back once its handshake is over
// (or on any way out of the flow's task before that).
struct OpeningHold {
  OpenShares* shares = nullptr;
  OpenShares::Source source;
  void leave() {
    if (shares) shares->leave(source);
    shares = nullptr;
  }
  ~OpeningHold() { leave(); }
};

// Tells the tunnel when a dialled flow is over, on every way out of its task.
struct FlowEndNotice {
  std::shared_ptr<Tunnel> tunnel;
  bool udp = false;
  netstack::TransportEndpointId id;
  ~FlowEndNotice() { tunnel->flowEnded(udp, id); }
};

}  // namespace

void Tunnel::forwardTCP(std::shared_ptr<netstack::tcp::TcpForwarderRequest> request) {
  const auto& id = request->id();
  if (!localFlow(id) && _egress->refuse(id.isV6())) {
    request->complete(true);
    return;
  }
  if (memoryExhausted()) {
    _diagnostics.memoryRefused.fetch_add(1);
    request->complete(true);
    return;
  }
  _rt.spawn(tcpFlow(shared_from_this(), std::move(request)));
}

asio::awaitable<void> Tunnel::tcpFlow(std::shared_ptr<Tunnel> self,
                                      std::shared_ptr<netstack::tcp::TcpForwarderRequest> request) {
  const netstack::TransportEndpointId id = request->id();
  // A source at its opening share is refused before it takes a slot: its other flows are
  // still dialling or their handshakes still open.
  const OpenShares::Source source = OpenShares::sourceOf(id);
  if (!self->_openShares.tryEnter(source)) {
    request->complete(true);
    co_return;
  }
  OpeningHold opening{&self->_openShares, source};
  if (!self->admitFlow()) {
    request->complete(true);
    co_return;
  }
  const time::MonoTime dialStarted = self->_rt.now();
  auto [dialToken, cancelDial] = self->_ctx.withTimeout(self->_rt, self->_settings.flowDialTimeout);
  const FlowEndNotice ended{self, false, id};
  auto dialing = self->dialFlow(dialToken, false, "tcp", id.destination(), id);
  auto dialed = co_await std::move(dialing);
  cancelDial();
  if (!dialed) {
    self->recordDialFailure(false, dialed.error(), id);
    request->complete(true);
    self->releaseResource();
    co_return;
  }
  self->observeFlowEgress(id.isV6(), true, id);
  self->noteFlowOpened(dialStarted);
  std::shared_ptr<runtime::Conn> remote = std::move(*dialed);
  if (!self->track(remote)) {
    request->complete(true);
    self->releaseResource();
    co_return;
  }
  // Only now, with the destination reached, does the application get its handshake.
  auto endpoint = co_await request->createEndpoint();
  opening.leave();
  if (!endpoint) {
    request->complete(true);
    self->untrack(remote);
    self->releaseResource();
    co_return;
  }
  request->complete(false);
  std::shared_ptr<runtime::Conn> app = std::move(*endpoint);
  if (!self->track(app)) {
    self->untrack(remote);
    self->releaseResource();
    co_return;
  }
  auto relaying = relayStreams(self, app, remote);
  co_await std::move(relaying);
  self->untrack(app);
  self->untrack(remote);
  self->releaseResource();
}

asio::awaitable<void> Tunnel::relayStreams(std::shared_ptr<Tunnel> self, std::shared_ptr<runtime::Conn> app,
                                           std::shared_ptr<runtime::Conn> remote) {
  runtime::Chan<DirectionEnd> done(2);
  auto bound = std::make_shared<IdleBound>(self->_rt, self->_settings.halfCloseDrain);
  self->_rt.spawn(relayDirection(self->_copyBuffers, app, remote, done, 0, bound));
  self->_rt.spawn(relayDirection(self->_copyBuffers, remote, app, done, 1, bound));
  const runtime::CancelToken forever;
  auto waitFirst = done.recv(forever);
  auto first = co_await std::move(waitFirst);
  if (first && first->end == RelayEnd::notPassedOn) {
    // The other side never hears of this end, so it may never end its own direction: that
    // direction may go on while it moves bytes, and is closed once it has been silent for
    // the drain bound. A flow is never cut short while both sides can hear its end.
    bound->on.store(true);
    auto& source = first->direction == 0 ? remote : app;
    (void)source->setReadDeadline(self->_rt.now() + bound->idle);
  }
  auto waitSecond = done.recv(forever);
  auto second = co_await std::move(waitSecond);
  (void)second;
}

}  // namespace korvel::core::tunnel
