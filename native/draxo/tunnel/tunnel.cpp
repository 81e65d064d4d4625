#include "native/draxo/tunnel/tunnel.h"

#include "native/draxo/startopts/startup_values.h"
#include "native/draxo/tunnel/icmp/icmp_dial.h"

#include "lib/netstack/adapters/datagram_adapter.h"
#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tcp_forwarder.h"
#include "lib/netstack/tcp/tcp_protocol.h"
#include "lib/netstack/udp/udp_protocol.h"

#include <algorithm>
#include <future>
#include <limits>

namespace korvel::core::tunnel {

namespace {

runtime::Error tunnelError(std::string text) { return runtime::Error::make(runtime::ErrorKind::other, std::move(text)); }

}  // namespace

Tunnel::Tunnel(PrivateTag, runtime::Runtime& rt, runtime::WithCancel context, std::shared_ptr<runtime::Dialer> dialer,
               pump::PacketWriter& writer, std::function<void()> carrierCloser, TunnelSettings settings)
    : _rt(rt),
      _settings(settings),
      _ctx(std::move(context.token)),
      _cancel(std::move(context.cancel)),
      _output(rt, _ctx),
      _dialer(std::move(dialer)),
      _writer(writer),
      _slots(settings.maxConcurrentFlows),
      _openShares(settings.openSharePerSource),
      _budget(settings.adapterBudgetLimit),
      _egress(std::make_shared<EgressTracker>(rt.clock())),
      _copyBuffers(startopts::startupValues().copyBuffers),
      _carrier(std::move(carrierCloser)),
      _routeDialer(std::dynamic_pointer_cast<AppRouteDialer>(_dialer)) {}

runtime::Result<std::shared_ptr<Tunnel>> Tunnel::newTunnel(runtime::Runtime& rt, const runtime::CancelToken& parent,
                                                           std::shared_ptr<runtime::Dialer> dialer,
                                                           pump::PacketWriter& writer,
                                                           std::function<void()> carrierCloser,
                                                           TunnelSettings settings) {
  if (!dialer) return tunnelError("DRAXO missing packet transport");
  auto tunnel = std::make_shared<Tunnel>(PrivateTag{}, rt, parent.withCancel(), std::move(dialer), writer,
                                         std::move(carrierCloser), settings);
  if (auto err = tunnel->build()) return err;
  return tunnel;
}

runtime::Error Tunnel::build() {
  if (!_budget.tryReason(_settings.adapterFixedReserve, budget::kBudgetUnspecified)) {
    _cancel();
    return tunnelError("DRAXO adapter budget below fixed queue allowance");
  }
  _reserved = true;

  netstack::ChannelLink::Options linkOptions;
  linkOptions.queueDepth = _settings.linkQueueDepth;
  linkOptions.mtu = _settings.mtu;
  // Where the adapter's device takes large segments and open checksums, the stack takes
  // the device's large segments whole and hands it merged ones (the Windows ring and the
  // in-memory adapter take none).
  linkOptions.offload = _linkOffload = _writer.TakesOffloads();
  _link = std::make_shared<netstack::ChannelLink>(linkOptions);

  // A connection's buffers never outgrow its memory share: its window then closes at the
  // share, instead of the stack taking segments it has no memory for and dropping them.
  const std::size_t buffers = flowBufferLimit(_settings);
  netstack::tcp::TcpSettings tcp;
  tcp.minReceiveBuffer = 4096;
  tcp.receiveBuffer = std::min<std::size_t>(131072, buffers);
  tcp.maxReceiveBuffer = buffers;
  tcp.minSendBuffer = 4096;
  tcp.sendBuffer = std::min<std::size_t>(131072, buffers);
  tcp.maxSendBuffer = buffers;
  netstack::UdpProtocolOptions udp;
  udp.receiveBuffer = 32768;

  netstack::Stack::Options options;
  options.link = _link;
  options.transports.push_back(netstack::tcp::tcpTransport(tcp));
  options.transports.push_back(netstack::UdpProtocol::factory(udp));
  options.memory = {_settings.stackMemoryTotal, _settings.stackMemoryPerFlow};
  // Echo requests leave through the carriers' ICMP flows; the stack never answers them.
  {
    std::weak_ptr<Tunnel> self = weak_from_this();
    IcmpEcho::TunnelSide side;
    side.alive = [self] { auto t = self.lock(); return t && t->alive(); };
    side.reserve = [self] { auto t = self.lock(); return t && t->reserveDatagramResource(); };
    side.release = [self] { if (auto t = self.lock()) t->releaseDatagramResource(); };
    side.wrote = [self](std::size_t bytes) { if (auto t = self.lock()) t->noteActivity(bytes); };
    _icmp = IcmpEcho::create(_rt, _ctx, icmpDialOf(_dialer), _writer, std::move(side));
    options.icmpHook = [relay = std::weak_ptr<IcmpEcho>(_icmp)](const netstack::NetworkPacket& packet) {
      auto icmp = relay.lock();
      return icmp && !packet.reassembled && icmp->handle(packet.data.bytes());
    };
  }
  _stack = netstack::Stack::create(_rt, std::move(options));
  auto tcpProtocol = _stack->transportAs<netstack::tcp::TcpProtocol>(netstack::kProtocolTcp);
  auto udpProtocol = _stack->transportAs<netstack::UdpProtocol>(netstack::kProtocolUdp);
  if (!tcpProtocol || !udpProtocol) {
    _cancel();
    _stack->stop();
    _link->close();
    _budget.release(_settings.adapterFixedReserve);
    _reserved = false;
    return tunnelError("DRAXO stack without TCP or UDP");
  }

  std::weak_ptr<Tunnel> weak = weak_from_this();
  netstack::tcp::TcpForwarder::Options forwarderOptions;
  forwarderOptions.receiveWindow = static_cast<std::uint32_t>(buffers);
  forwarderOptions.maxInFlight = _settings.maxConcurrentFlows;
  // The stack carries no traffic yet: the forwarder may be installed from here.
  _forwarder = netstack::tcp::TcpForwarder::install(
      *tcpProtocol, forwarderOptions, [weak](std::shared_ptr<netstack::tcp::TcpForwarderRequest> request) {
        if (auto self = weak.lock()) {
          self->forwardTCP(std::move(request));
        } else {
          request->complete(true);
        }
      });
  udpProtocol->setForwarder([weak](netstack::UdpForwarderRequest& request) {
    auto self = weak.lock();
    return self ? self->forwardUDP(request) : false;
  });

  _alive.store(true, std::memory_order_release);
  _output.spawn(output(weak, _link, _output.token(), _settings.packetBatchLimit));
  return {};
}

Tunnel::~Tunnel() { Stop(); }

std::vector<netstack::PacketBuffer> Tunnel::handOverUnansweredOpens() {
  if (!_stack || !_forwarder || _stack->stopped()) return {};
  struct HandOver {
    std::vector<netstack::PacketBuffer> handed;  // for the next tunnel
    std::vector<netstack::PacketBuffer> outbound;  // for the applications, the resets among it
  };
  // On the stack's strand: the SYNs first, then the datagrams; then the connections already
  // answered are reset, and what the stack queued for the adapter, those resets last, is
  // taken from the link at once, so that it is written before the stop closes the link.
  auto take = [forwarder = _forwarder, link = _link, udp = _stack->transportAs<netstack::UdpProtocol>(netstack::kProtocolUdp),
               tcp = _stack->transportAs<netstack::tcp::TcpProtocol>(netstack::kProtocolTcp)] {
    HandOver out;
    out.handed = forwarder->handOverUndecided();
    if (udp) {
      for (auto& datagram : udp->handOverUnanswered()) out.handed.push_back(std::move(datagram));
    }
    if (tcp) tcp->resetAll(runtime::Error::make(runtime::ErrorKind::closed, "DRAXO the tunnel moved on"));
    if (link) link->drain(out.outbound, std::numeric_limits<std::size_t>::max());
    return out;
  };
  // The runtime's own thread could be the one the strand needs.
  if (!_rt.isVirtual() && _rt.runningInThisThread()) return {};
  // The output task stops first: a packet the link handed to it goes to the writer before
  // the task ends, and every packet queued after that stays in the link for the drain.
  _output.cancel();
  HandOver out;
  if (_rt.isVirtual()) {
    // On virtual time nothing of the runtime runs while this thread holds the clock.
    out = take();
  } else {
    (void)_output.joinBlocking();
    auto handed = std::make_shared<std::promise<HandOver>>();
    auto waiting = handed->get_future();
    _stack->post([take, handed] { handed->set_value(take()); });
    try {
      out = waiting.get();
    } catch (const std::future_error&) {
      return {};  // the strand was torn down without running it
    }
  }
  if (!out.outbound.empty()) {
    // A write that fails finds the adapter gone under the move: those packets cannot go,
    // and the tunnel ends anyway.
    std::size_t oversize = 0;
    (void)_writer.SendPacketList(out.outbound, oversize);
  }
  return std::move(out.handed);
}

void Tunnel::Stop() {
  if (_stopped.exchange(true)) return;
  _alive.store(false, std::memory_order_release);
  _cancel();
  _budget.close();
  if (_carrier) _carrier();
  if (_icmp) _icmp->closeAll();
  {
    std::lock_guard lock(_mu);
    for (const auto& conn : _conns) (void)conn->close();
  }
  if (_link) _link->close();
  if (_stack) _stack->stop();
  if (_reserved) {
    _reserved = false;
    _budget.release(_settings.adapterFixedReserve);
  }
}

void Tunnel::setLastError(const std::string& text) {
  std::lock_guard lock(_errorMutex);
  if (_lastError.empty()) _lastError = text;
}

std::string Tunnel::LastError() const {
  std::lock_guard lock(_errorMutex);
  return _lastError;
}

bool Tunnel::track(const std::shared_ptr<runtime::Conn>& conn) {
  {
    std::lock_guard lock(_mu);
    if (alive()) {
      _conns.insert(conn);
      return true;
    }
  }
  (void)conn->close();
  return false;
}

void Tunnel::untrack(const std::shared_ptr<runtime::Conn>& conn) {
  (void)conn->close();
  std::lock_guard lock(_mu);
  _conns.erase(conn);
}

std::size_t Tunnel::trackedConnections() const {
  std::lock_guard lock(_mu);
  return _conns.size();
}

std::shared_ptr<saver::BatterySaver> Tunnel::startBatterySaver(std::shared_ptr<pools::Parkable> target,
                                                               saver::SaverConfig cfg) {
  std::lock_guard lock(_mu);
  if (_saver || !target || !alive()) return nullptr;
  _saver = saver::startBatterySaver(_rt, _ctx, std::move(target), cfg);
  _saverNote.store(_saver.get(), std::memory_order_release);
  return _saver;
}

std::shared_ptr<saver::BatterySaver> Tunnel::batterySaver() const {
  std::lock_guard lock(_mu);
  return _saver;
}

std::uint64_t Tunnel::linkDrops() const { return _link ? _link->drops() : 0; }

Tunnel::OffloadCounts Tunnel::offloadCounts() const {
  return {_linkOffload, _largeInbound.load(std::memory_order_relaxed), _link ? _link->mergedOutbound() : 0};
}

netstack::MemoryStats Tunnel::stackMemory() const { return _stack ? _stack->memory().stats() : netstack::MemoryStats{}; }

std::string Tunnel::pressure(std::size_t carriers, std::string_view poolStatus) const {
  const auto refused = _slots.refused();
  const auto failed = _dialFailures.failed();
  const auto waiting = _slots.waiting();
  const auto drops = linkDrops();
  if (refused == 0 && failed == 0 && waiting == 0 && drops == 0) return {};
  std::string out = "flows=" + std::to_string(_slots.live()) + " waiting=" + std::to_string(waiting) +
                    " refused=" + std::to_string(refused) + " dial_failed=" + std::to_string(failed) +
                    " link_dropped=" + std::to_string(drops) + " carriers=" + std::to_string(carriers);
  if (!poolStatus.empty()) out += " pool=" + std::string(poolStatus);
  return out;
}

}  // namespace korvel::core::tunnel
