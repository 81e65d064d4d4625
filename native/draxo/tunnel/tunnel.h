#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/memory/memory_pool.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/task_group.h"
#include "native/draxo/budget/adapter_budget.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/saver/battery_saver.h"
#include "native/draxo/pump/packet_writer.h"
#include "native/draxo/tunnel/metrics/adapter_diagnostics.h"
#include "native/draxo/tunnel/egress/egress_tracker.h"
#include "native/draxo/stages/dials/dial_failure_counters.h"
#include "native/draxo/startopts/copy_buffer_pool.h"
#include "native/draxo/tunnel/forward/flow_slots.h"
#include "native/draxo/tunnel/forward/open_shares.h"
#include "native/draxo/tunnel/forward/udp_flow_table.h"
#include "native/draxo/tunnel/icmp/icmp_echo.h"
#include "native/draxo/localnet/local_router.h"
#include "native/draxo/split/dial/app_route_dialer.h"
#include "native/draxo/tunnel/routes/app_routes.h"
#include "native/draxo/tunnel/tunnel_settings.h"
#include "native/draxo/quality/source.h"
#include "native/draxo/stages/metrics/tcp_policy_snapshot.h"
#include "native/draxo/stages/metrics/transport_snapshot.h"
#include "native/draxo/tunnel/metrics/adapter_diagnostic_snapshot.h"
#include "native/draxo/tunnel/metrics/tunnel_attachments.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvel::netstack {
class ChannelLink;
class Stack;
class UdpForwarderRequest;
namespace tcp {
class TcpForwarder;
class TcpForwarderRequest;
}  // namespace tcp
}  // namespace korvel::netstack

namespace korvel::core::tunnel {

// The tunnel's packet path: one userspace TCP/IP stack whose single interface is an
// in-memory link. Packets from the adapter come in batches (WritePacketList, or framed:
// WritePacketBatch); every TCP connection and UDP flow they open is admitted (egress
// verdict, memory total, for TCP its source's opening share, one of the flow slots),
// dialled through the flow dialer and relayed. What the stack emits goes in batches of its
// own packet buffers from one output task to the packet writer (WritePacketList).
//
// Threads: every public member may be called from any thread. Stop waits for nothing:
// flows end on their own tasks after it. The owner calls Stop before dropping the tunnel;
// the packet writer and the runtime must outlive it.
class Tunnel : public std::enable_shared_from_this<Tunnel>, public quality::Source {
 public:
  // Builds and starts a tunnel. Fails with "DRAXO missing packet transport" without a
  // dialer, and with "DRAXO adapter budget below fixed queue allowance" when the adapter
  // budget cannot hold the packet queues' reserve. `carrierCloser` (may be empty) is called
  // once, by Stop.
  static runtime::Result<std::shared_ptr<Tunnel>> newTunnel(runtime::Runtime& rt, const runtime::CancelToken& parent,
                                                            std::shared_ptr<runtime::Dialer> dialer,
                                                            pump::PacketWriter& writer,
                                                            std::function<void()> carrierCloser,
                                                            TunnelSettings settings = {});
  ~Tunnel();
  Tunnel(const Tunnel&) = delete;
  Tunnel& operator=(const Tunnel&) = delete;

  // Injects the packets of one framed batch from the adapter. A bad single packet is
  // dropped and the walk goes on; errors: "DRAXO disconnected" after Stop, "DRAXO
  // malformed packet batch" when the records do not fill the batch exactly (the packets
  // before the fault were injected).
  runtime::Error WritePacketBatch(std::span<const std::byte> batch);
  // The same for packets the adapter's pump already holds as buffers, each with its
  // offload facts: they go to the stack as they are, with no copy. A bad packet is
  // dropped; "DRAXO disconnected" after Stop.
  runtime::Error WritePacketList(std::vector<netstack::PacketBuffer> packets);

  // Outbound packets the stack dropped because the adapter side's queue was full.
  std::uint64_t linkDrops() const;
  // The packet path's offload: whether the link runs with it (the packet writer takes
  // offload facts), the large TCP segments from the adapter handed to the stack whole, and
  // the stack's segments the link merged into large ones towards the adapter.
  struct OffloadCounts {
    bool on = false;
    std::uint64_t largeInbound = 0;
    std::uint64_t mergedOutbound = 0;
  };
  OffloadCounts offloadCounts() const;
  // The metrics' "adapter" entry: empty while nothing was refused, failed, waiting or
  // dropped; else "flows=.. waiting=.. refused=.. dial_failed=.. link_dropped=..
  // carriers=.." and " pool=" `poolStatus` when that is not empty.
  std::string pressure(std::size_t carriers, std::string_view poolStatus) const;

  // The registry of live flow connections (both sides). track() refuses (and closes) a
  // connection once Stop has begun; untrack() closes and forgets it.
  bool track(const std::shared_ptr<runtime::Conn>& conn);
  void untrack(const std::shared_ptr<runtime::Conn>& conn);

  // For a tunnel about to stop while the next one takes its adapter over: the connection
  // requests its stack holds still unanswered (their destinations still being dialled), and
  // the datagrams of its UDP flows that have had no answer yet (a name lookup's query), as
  // their applications sent them, for the next tunnel to answer; none of its requests is
  // refused from then on. The connections it answered already cannot go with it: each is
  // reset towards its application, which learns at once that it ended instead of waiting
  // for an answer that will not come. The output task ends first, and what the stack
  // queued for the adapter, the resets last, goes to the packet writer from here, so that
  // once this returns the writer has been given everything (its flush then puts it in the
  // ring). Call it before Stop, from a thread that is not the runtime's, after the
  // adapter's reading stopped, so that every packet read is counted. Waits for the output
  // task and the stack's strand; empty when the stack has stopped already.
  std::vector<netstack::PacketBuffer> handOverUnansweredOpens();
  // Stops the tunnel once; later calls do nothing.
  void Stop();
  // The first fatal error ("DRAXO_NATIVE_PACKET_WRITE" after a failed adapter write, or
  // the carrier watcher's text, see setCarrierError), or empty.
  std::string LastError() const override;
  bool alive() const { return _alive.load(std::memory_order_acquire); }

  // Dials a new flow of the packet path: the local network router first (a flow it does not
  // handle, or hands back, goes on through dialTunnelFlow), then the application routes,
  // then the tunnel's dialer. `destination` is the flow's "host:port" (see destination()).
  // The caller bounds `token` (20 s for the forwarders) and calls flowEnded when the flow
  // is over.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialFlow(runtime::CancelToken token, bool udp,
                                                                            std::string network,
                                                                            std::string destination,
                                                                            netstack::TransportEndpointId id);
  // The second half of dialFlow, without the local network router: the flow's application
  // route decides, else the tunnel's dialer dials. A route with an app-route dialer
  // installed is handed to it; without one, "direct" dials the physical dialer (no fallback
  // to the tunnel) and any other route counts a fallback and takes the tunnel's dialer.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialTunnelFlow(runtime::CancelToken token, bool udp,
                                                                                  std::string network,
                                                                                  std::string destination,
                                                                                  netstack::TransportEndpointId id);
  // A flow that dialFlow opened (or tried to) is over: the route cached for its source goes.
  void flowEnded(bool udp, const netstack::TransportEndpointId& id);
  // Whether the flow goes to the local network: the router covers its destination (never,
  // without a local network router).
  bool localFlow(const netstack::TransportEndpointId& id) const;
  // Tells the egress tracker how a flow of the family fared, unless it is a local flow.
  void observeFlowEgress(bool v6, bool ok, const netstack::TransportEndpointId& id);

  // The start sets these before the tunnel carries traffic (later calls are safe too): the
  // dialer that connects outside the tunnel on the physical interface, and the local
  // network router. Either may stay absent.
  void setPhysical(std::shared_ptr<runtime::Dialer> physical);
  void setLocalNet(std::shared_ptr<localnet::localNetRouter> router);
  std::shared_ptr<localnet::localNetRouter> localNet() const;

  // Replaces the per-application routes with those of the runner's JSON text: "cleared"
  // (none), "installed" (the tunnel's dialer honours routes itself) or "installed (no
  // routing entry: other VPNs follow the tunnel)"; or the parse error, keeping the routes in
  // force. Every accepted set starts its counters at zero.
  runtime::Result<std::string> SetAppRoutes(std::string_view routes, OwnerResolver owners);
  // "off" without routes, else "apps=.. lookups=.. hinted=.. direct=.. fallback=..".
  std::string AppRoutesStatus() const;

  // Flow slots for other flow kinds (the ICMP echo flows): a slot under a token bounded by
  // `bound` (the byte amount is not charged), and a slot without waiting, which the
  // least recently active UDP flow gives up when every slot is held (see admitFlow).
  asio::awaitable<bool> reserveResourceWithin(bool wait, std::uint64_t bytes, time::Duration bound);
  void releaseResource();
  bool reserveDatagramResource();
  void releaseDatagramResource();

  // ICMP echo and the battery saver. The echo relay takes the echo requests the stack's
  // ICMP hook offers it (icmpEcho: its flow counts). startBatterySaver: when `target` can
  // park, starts the saver on the tunnel's context, feeds it the packet path's bytes and
  // answers it; else (or when one runs already) nothing. noteActivity: the packet path's
  // byte counts, both ways; carriedBytes: their sum since the tunnel began.
  const std::shared_ptr<IcmpEcho>& icmpEcho() const { return _icmp; }
  std::shared_ptr<saver::BatterySaver> startBatterySaver(std::shared_ptr<pools::Parkable> target,
                                                         saver::SaverConfig cfg = saver::currentSaverConfig());
  std::shared_ptr<saver::BatterySaver> batterySaver() const;
  void noteActivity(std::size_t bytes) {
    _carried.fetch_add(bytes, std::memory_order_relaxed);
    if (auto* s = _saverNote.load(std::memory_order_acquire)) s->note(static_cast<std::int64_t>(bytes));
  }
  std::uint64_t carriedBytes() const { return _carried.load(std::memory_order_relaxed); }

  // For status, metrics and diagnostics.
  const FlowSlots& slots() const { return _slots; }
  const OpenShares& openShares() const { return _openShares; }
  const UdpFlowTable& udpFlows() const { return _udpFlows; }
  const AdapterDiagnostics& diagnostics() const { return _diagnostics; }
  const EgressTracker& egress() const { return *_egress; }
  const budget::AdapterBudget& budget() const { return _budget; }
  const stages::DialFailureCounters& failedDials() const { return _dialFailures; }
  netstack::MemoryStats stackMemory() const;
  std::size_t trackedConnections() const;
  const TunnelSettings& settings() const { return _settings; }

  struct PrivateTag {};
  Tunnel(PrivateTag, runtime::Runtime& rt, runtime::WithCancel context, std::shared_ptr<runtime::Dialer> dialer,
         pump::PacketWriter& writer, std::function<void()> carrierCloser, TunnelSettings settings);

 private:
  runtime::Error build();
  // Whether one inbound packet may go to the stack (its length and IP version), counting
  // a large segment the link takes whole.
  runtime::Error checkPacket(std::span<const std::byte> packet, const netstack::PacketOffload& offload);
  void setLastError(const std::string& text);
  bool memoryExhausted() const;
  // A slot for a new flow, at once: a free one, else the one the least recently active
  // relaying UDP flow gives up (that flow is closed). False when neither is there: the
  // flow is refused, never left waiting.
  bool admitFlow();
  void recordDialFailure(bool udp, const runtime::Error& error, const netstack::TransportEndpointId& id);
  // A flow's dial that began at `dialStarted` succeeded: the connect stages learn the first one.
  void noteFlowOpened(time::MonoTime dialStarted);

  // The stack's new-flow handlers.
  void forwardTCP(std::shared_ptr<netstack::tcp::TcpForwarderRequest> request);
  bool forwardUDP(netstack::UdpForwarderRequest& request);

  static asio::awaitable<void> output(std::weak_ptr<Tunnel> weak, std::shared_ptr<netstack::ChannelLink> link,
                                      runtime::CancelToken token, std::size_t limit);
  static asio::awaitable<void> tcpFlow(std::shared_ptr<Tunnel> self,
                                       std::shared_ptr<netstack::tcp::TcpForwarderRequest> request);
  static asio::awaitable<void> relayStreams(std::shared_ptr<Tunnel> self, std::shared_ptr<runtime::Conn> app,
                                            std::shared_ptr<runtime::Conn> remote);
  static asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialTunnelFlowOf(
      std::shared_ptr<Tunnel> self, runtime::CancelToken token, bool udp, std::string network, std::string destination,
      netstack::TransportEndpointId id);
  std::shared_ptr<AppRoutes> appRoutes() const;
  static asio::awaitable<void> udpFlow(std::shared_ptr<Tunnel> self, std::shared_ptr<runtime::Conn> app,
                                       netstack::TransportEndpointId id);

  runtime::Runtime& _rt;
  const TunnelSettings _settings;
  runtime::CancelToken _ctx;
  runtime::CancelFunc _cancel;
  // The output task alone, so that a hand-over can stop it and know that what it took from
  // the link has gone to the writer.
  runtime::TaskGroup _output;
  std::shared_ptr<netstack::ChannelLink> _link;
  std::shared_ptr<netstack::Stack> _stack;
  std::shared_ptr<netstack::tcp::TcpForwarder> _forwarder;
  std::mutex _batchMutex;  // whole inbound batches, in order
  bool _linkOffload = false;  // set by build, before any packet
  std::atomic<std::uint64_t> _largeInbound{0};
  std::shared_ptr<runtime::Dialer> _dialer;
  pump::PacketWriter& _writer;
  std::atomic<bool> _stopped{false};
  std::atomic<bool> _alive{false};
  FlowSlots _slots;
  OpenShares _openShares;
  UdpFlowTable _udpFlows;
  budget::AdapterBudget _budget;
  bool _reserved = false;
  AdapterDiagnostics _diagnostics;
  std::shared_ptr<EgressTracker> _egress;
  std::shared_ptr<startopts::CopyBufferPool> _copyBuffers;  // the process-wide pool
  mutable std::mutex _mu;
  std::unordered_set<std::shared_ptr<runtime::Conn>> _conns;  // under _mu
  std::function<void()> _carrier;
  mutable std::mutex _errorMutex;
  std::string _lastError;  // under _errorMutex; set once
  stages::DialFailureCounters _dialFailures;
  // The tunnel's dialer as an app-route dialer, when it is one.
  std::shared_ptr<AppRouteDialer> _routeDialer;
  mutable std::mutex _routesMutex;
  std::shared_ptr<AppRoutes> _apps;                     // under _routesMutex
  std::shared_ptr<runtime::Dialer> _physical;           // under _routesMutex
  std::shared_ptr<localnet::localNetRouter> _localNet;  // under _routesMutex
  std::shared_ptr<IcmpEcho> _icmp;
  std::shared_ptr<saver::BatterySaver> _saver;           // under _mu; set once
  std::atomic<std::uint64_t> _carried{0};
  std::atomic<saver::BatterySaver*> _saverNote{nullptr};  // _saver, for the packet path

  // What the tunnel reports on itself (metrics/). The start attaches the carriers and the
  // connect stages after construction; everything here is safe from any thread, before
  // and after the attach, and never waits for the carriers.
 public:
  void attachCarriers(CarrierSources sources);
  void attachStages(std::shared_ptr<stages::ConnectStages> stages);
  std::shared_ptr<stages::ConnectStages> connectStages() const;
  // The carrier watcher's error text: kept as the last error unless one is stored already.
  void setCarrierError(const std::string& text);
  // Whether a new start could bring the tunnel back: false until the start commits.
  void setCanReconnect(bool on);
  bool CanReconnect() const;

  // The connect stages' JSON, or empty without stages.
  std::string ConnectStages() const override;
  // The metrics document's JSON text.
  std::string Metrics() const override;
  // The carrier status line and the active carrier features.
  std::string CarrierStatus() const;
  std::string Features() const;
  // Carriers up now (0 before the attach); the link drops as the quality reply reads them.
  int Carriers() const override;
  std::int64_t LinkDrops() const override;
  stages::TransportSnapshot transportSnapshot() const;
  stages::TcpPolicySnapshot tcpPolicySnapshot() const;
  AdapterDiagnosticSnapshot diagnosticSnapshot() const;

 private:
  TunnelAttachments _attached;
};

}  // namespace korvel::core::tunnel
