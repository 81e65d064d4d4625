#pragma once

#include "lib/netstack/transport/transport_protocol.h"
#include "lib/netstack/tcp/connection.h"
#include "lib/netstack/tcp/strand_gate.h"
#include "lib/netstack/tcp/tcp_host.h"
#include "lib/netstack/tcp/tcp_settings.h"
#include "lib/netstack/tcp/time_wait_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace korvel::netstack::tcp {

// TCP of one stack: demultiplexes segments to connections by their four-tuple, answers
// segments for no connection with a RST, keeps TIME-WAIT, and hands every new connection
// request (a SYN for a flow it does not know) to the new-flow handler (the forwarder).
// Everything but gate() runs on the strand.
//
// A stack gets it from its transport factories, and its owner forwards through it:
//   options.transports.push_back(tcp::tcpTransport());
//   auto stack = Stack::create(runtime, std::move(options));
//   auto tcp = stack->transportAs<tcp::TcpProtocol>(kProtocolTcp);
//   auto forwarder = tcp::TcpForwarder::install(*tcp, {}, handler);  // before traffic
// and dials out (tests, loopback uses) with dialTcp(tcp->gate(), id).
class TcpProtocol final : public TransportProtocol, private ConnectionOwner {
 public:
  // Answers true when it took the SYN (accepted, kept in flight, absorbed or dropped);
  // false has the stack reset it, as for a closed port.
  using NewFlowHandler = std::function<bool(const TransportEndpointId& id, const TcpSegment& syn)>;

  explicit TcpProtocol(TcpHost& host, TcpSettings settings = {});
  // The same, owning its host (a stack's TCP, see tcpTransport()).
  TcpProtocol(std::unique_ptr<TcpHost> host, TcpSettings settings);
  ~TcpProtocol() override;

  std::uint8_t protocolNumber() const override;
  // Verifies the checksum over the pseudo-header (unless the link's receive offload did),
  // parses and processes one segment.
  DeliveryVerdict deliver(NetworkPacket& packet) override;
  void deliverControl(const ControlMessage& message) override;
  void shutdown() override;
  // Sends the ACKs connections held back until the batch's end.
  void batchEnded() override;

  // One segment whose checksum was already checked; `id` as the stack sees the flow.
  void receive(const TransportEndpointId& id, std::span<const std::byte> segment);

  void setNewFlowHandler(NewFlowHandler handler) { _newFlow = std::move(handler); }

  // Passive open of a request the handler took: a connection in SYN-RECEIVED that has sent
  // its SYN-ACK; nullptr when the flow already has one or the protocol shut down.
  std::shared_ptr<Connection> acceptRequest(const TransportEndpointId& id, const SynInfo& syn,
                                            std::uint32_t receiveWindow);
  // Active open from id.local to id.remote; nullptr when that flow exists.
  std::shared_ptr<Connection> openConnection(const TransportEndpointId& id);
  // Refuses a connection request: RST|ACK acknowledging the SYN at `synSeq`.
  void refuseRequest(const TransportEndpointId& id, std::uint32_t synSeq);
  // Ends every connection with a reset sent to its peer, each failing with `why`; the
  // protocol goes on taking new ones.
  void resetAll(const runtime::Error& why);

  // For adapters and requests off the strand; valid after shutdown (it then refuses).
  const std::shared_ptr<StrandGate>& gate() const { return _gate; }
  TcpHost& host() override { return _host; }
  const TcpSettings& settings() const override { return _settings; }

  std::shared_ptr<Connection> find(const TransportEndpointId& id) const;
  std::size_t connectionCount() const { return _connections.size(); }
  std::size_t timeWaitCount() const { return _timeWait.size(); }
  bool stopped() const { return _stopped; }

 private:
  // One parsed segment whose checksum holds, to its connection, TIME-WAIT or the handler.
  void receiveSegment(const TransportEndpointId& id, const TcpSegment& s);
  void connectionEnded(const TransportEndpointId& id, const std::optional<TimeWaitInfo>& timeWait) override;
  bool holdAckToBatchEnd(std::shared_ptr<Connection> connection) override;
  void handleTimeWait(const TransportEndpointId& id, TimeWaitTable::Entry& entry, const TcpSegment& s);
  void resetUnknown(const TransportEndpointId& id, const TcpSegment& s);
  void sendBare(const TransportEndpointId& id, const TcpHeader& header, const TcpOptions& options);
  void onTimeWaitTimer();

  std::unique_ptr<TcpHost> _ownedHost;
  TcpHost& _host;
  TcpSettings _settings;
  std::shared_ptr<StrandGate> _gate;
  NewFlowHandler _newFlow;
  std::unordered_map<TransportEndpointId, std::shared_ptr<Connection>, TransportEndpointIdHash> _connections;
  // Connections whose ACK waits for the inbound batch's end, in the order they asked.
  std::vector<std::shared_ptr<Connection>> _heldAcks;
  std::vector<std::shared_ptr<Connection>> _sendingAcks;
  TimeWaitTable _timeWait;
  std::unique_ptr<HostTimer> _timeWaitTimer;
  bool _stopped = false;
};

}  // namespace korvel::netstack::tcp
