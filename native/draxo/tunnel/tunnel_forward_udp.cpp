// UDP flows: admission on the stack's delivery path (never waits), then dial and relay on
// the flow's own task. A relaying flow may give its slot up to a newer flow; a DNS flow
// ends once its queries are answered.
#include "native/draxo/tunnel/tunnel.h"

#include "lib/netstack/adapters/datagram_adapter.h"
#include "lib/netstack/udp/udp_forwarder_request.h"
#include "native/draxo/tunnel/egress/egress_conn.h"
#include "native/draxo/tunnel/forward/answered_exchange.h"
#include "native/draxo/tunnel/forward/relay.h"

namespace korvel::core::tunnel {

namespace {

// DNS flows end once every query has its answer (AnsweredExchange).
constexpr std::uint16_t kDnsPort = 53;

asio::awaitable<void> datagramDirection(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> destination,
                                        std::shared_ptr<runtime::Conn> source, time::Duration idle,
                                        time::Duration writeBound, DatagramHooks hooks, runtime::Chan<int> done) {
  auto pumping = pumpDatagrams(rt, destination, source, idle, writeBound, std::move(hooks));
  co_await std::move(pumping);
  closeDatagramSide(*destination);
  closeDatagramSide(*source);
  (void)done.trySend(0);
}

// Tells the tunnel when a dialled flow is over, on every way out of its task.
struct FlowEndNotice {
  std::shared_ptr<Tunnel> tunnel;
  bool udp = false;
  netstack::TransportEndpointId id;
  ~FlowEndNotice() { tunnel->flowEnded(udp, id); }
};

}  // namespace

bool Tunnel::forwardUDP(netstack::UdpForwarderRequest& request) {
  const netstack::TransportEndpointId id = request.id();
  if (!localFlow(id) && _egress->refuse(id.isV6())) return false;
  if (memoryExhausted()) {
    _diagnostics.memoryRefused.fetch_add(1);
    return false;
  }
  if (!admitFlow()) return false;
  auto app = netstack::acceptDatagramConn(request);
  if (!app) {
    releaseResource();
    return false;
  }
  std::shared_ptr<runtime::Conn> conn = std::move(*app);
  if (!track(conn)) {
    releaseResource();
    return true;
  }
  _rt.spawn(udpFlow(shared_from_this(), std::move(conn), id));
  return true;
}

asio::awaitable<void> Tunnel::udpFlow(std::shared_ptr<Tunnel> self, std::shared_ptr<runtime::Conn> app,
                                      netstack::TransportEndpointId id) {
  const time::MonoTime dialStarted = self->_rt.now();
  auto [dialToken, cancelDial] = self->_ctx.withTimeout(self->_rt, self->_settings.flowDialTimeout);
  const FlowEndNotice ended{self, true, id};
  auto dialing = self->dialFlow(dialToken, true, "udp", id.destination(), id);
  auto dialed = co_await std::move(dialing);
  cancelDial();
  if (!dialed) {
    self->recordDialFailure(true, dialed.error(), id);
    self->untrack(app);
    self->releaseResource();
    co_return;
  }
  self->noteFlowOpened(dialStarted);
  std::shared_ptr<runtime::Conn> remote = std::move(*dialed);
  if (!self->localFlow(id)) {
    remote = std::make_shared<EgressConn>(std::move(remote), self->_egress, id.isV6(), self->_rt.clock());
  }
  if (!self->track(remote)) {
    self->untrack(app);
    self->releaseResource();
    co_return;
  }
  // From here on the flow may give its slot up to a newer flow when every slot is held.
  // The newer flow takes the slot at once; the closing waits for the runtime, since the
  // taking may happen on the stack's delivery path.
  std::shared_ptr<UdpFlowTable::Entry> place = self->_udpFlows.add(
      [rt = &self->_rt, app, remote] {
        rt->post([app, remote] {
          closeDatagramSide(*app);
          (void)remote->close();
        });
      },
      self->_rt.now());
  runtime::Chan<int> done(2);
  const auto idle = self->_settings.datagramIdle;
  const auto writeBound = self->_settings.datagramWrite;
  runtime::Runtime& rt = self->_rt;
  DatagramHooks upload;
  DatagramHooks download;
  upload.received = [place, &rt] { place->touch(rt.now()); };
  upload.beforeWrite = [place] { return place->beginRelay(); };
  upload.afterWrite = [place] { place->endRelay(); };
  download.received = upload.received;
  if (id.localPort == kDnsPort) {
    auto exchange = std::make_shared<AnsweredExchange>(rt, app, idle, self->_settings.dnsAnsweredLinger);
    upload.beforeRead = [exchange] { exchange->beforeQueryRead(); };
    upload.received = [exchange, place, &rt] {
      exchange->queried();
      place->touch(rt.now());
    };
    download.received = [exchange, place, &rt] {
      exchange->answered();
      place->touch(rt.now());
    };
  }
  self->_rt.spawn(datagramDirection(self->_rt, remote, app, idle, writeBound, std::move(upload), done));
  auto downloading = datagramDirection(self->_rt, app, remote, idle, writeBound, std::move(download), done);
  co_await std::move(downloading);
  const runtime::CancelToken forever;
  auto waitFirst = done.recv(forever);
  auto first = co_await std::move(waitFirst);
  auto waitSecond = done.recv(forever);
  auto second = co_await std::move(waitSecond);
  (void)first;
  (void)second;
  self->_udpFlows.remove(place);
  self->untrack(remote);
  self->untrack(app);
  if (place->giveUpSlot()) self->releaseResource();
}

}  // namespace korvel::core::tunnel
