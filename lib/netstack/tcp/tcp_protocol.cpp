#include "lib/netstack/tcp/tcp_protocol.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/tcp/seq_num.h"
#include "lib/netstack/tcp/tcp_errors.h"

#include <chrono>
#include <vector>

namespace korvel::netstack::tcp {

TcpProtocol::TcpProtocol(TcpHost& host, TcpSettings settings)
    : _host(host),
      _settings(settings),
      _gate(std::make_shared<StrandGate>(*this, host, host.runtime())),
      _timeWait(settings.maxTimeWait) {
  _timeWaitTimer = _host.makeTimer([this] { onTimeWaitTimer(); });
}

TcpProtocol::TcpProtocol(std::unique_ptr<TcpHost> host, TcpSettings settings)
    : _ownedHost(std::move(host)),
      _host(*_ownedHost),
      _settings(settings),
      _gate(std::make_shared<StrandGate>(*this, _host, _host.runtime())),
      _timeWait(settings.maxTimeWait) {
  _timeWaitTimer = _host.makeTimer([this] { onTimeWaitTimer(); });
}

TcpProtocol::~TcpProtocol() {
  _gate->close();
  for (auto& [id, c] : _connections) c->abortSilently(stackStoppedError());
}

std::uint8_t TcpProtocol::protocolNumber() const { return kProtocolTcp; }

DeliveryVerdict TcpProtocol::deliver(NetworkPacket& packet) {
  const auto bytes = packet.transport();
  if (packet.destination.isMulticastOrBroadcast() || packet.source.isMulticastOrBroadcast()) {
    return DeliveryVerdict::delivered;  // TCP never talks to a group
  }
  // The link's receive offload may have summed the segment already: each byte is summed
  // once, there or here. A checksum the sending device left open has nothing to verify.
  const auto checksum = packet.data.transportChecksum();
  const bool valid = checksum == TransportChecksum::unchecked
                         ? transportChecksumValid(packet.source, packet.destination, kProtocolTcp, bytes)
                         : checksum == TransportChecksum::verified || checksum == TransportChecksum::partial;
  if (!valid) {
    _host.counters().malformed.add();
    return DeliveryVerdict::malformed;
  }
  auto s = parseSegment(bytes);
  if (!s) {
    _host.counters().malformed.add();
    return DeliveryVerdict::malformed;
  }
  if (_stopped) return DeliveryVerdict::delivered;
  // The packet is delivered here: a connection may keep its block for the payload.
  s->packet = &packet.data;
  TransportEndpointId id{packet.destination, s->header.destinationPort, packet.source, s->header.sourcePort};
  receiveSegment(id, *s);
  return DeliveryVerdict::delivered;
}

void TcpProtocol::receive(const TransportEndpointId& id, std::span<const std::byte> bytes) {
  if (_stopped) return;
  const auto parsed = parseSegment(bytes);
  if (!parsed) {
    _host.counters().malformed.add();
    return;
  }
  receiveSegment(id, *parsed);
}

void TcpProtocol::receiveSegment(const TransportEndpointId& id, const TcpSegment& s) {
  const auto& h = s.header;
  _host.counters().segmentsReceived.add();
  if (h.has(flag::rst)) _host.counters().resetsReceived.add();
  if (id.localPort == 0 || id.remotePort == 0) return;
  if (auto it = _connections.find(id); it != _connections.end()) {
    auto c = it->second;
    c->onSegment(s);
    return;
  }
  if (auto* entry = _timeWait.find(id)) {
    handleTimeWait(id, *entry, s);
    return;
  }
  if (h.has(flag::syn) && !h.has(flag::ack) && !h.has(flag::rst)) {
    if (_newFlow && _newFlow(id, s)) return;
  }
  resetUnknown(id, s);
}

void TcpProtocol::handleTimeWait(const TransportEndpointId& id, TimeWaitTable::Entry& entry, const TcpSegment& s) {
  const auto& h = s.header;
  if (h.has(flag::rst)) {
    _timeWait.erase(id);
    return;
  }
  if (h.has(flag::syn) && !h.has(flag::ack)) {
    // A new incarnation of the flow (RFC 9293 3.10.7.4, RFC 6191): its SYN lies beyond what
    // the old one used, or carries a newer timestamp. It recycles the entry.
    const bool newer = seq::gt(h.seq, entry.info.rcvNxt) ||
                       (entry.info.timestamps && s.options.timestamps &&
                        seq::gt(s.options.timestamps->value, entry.info.tsRecent));
    if (newer) {
      _timeWait.erase(id);
      if (_newFlow && _newFlow(id, s)) return;
      resetUnknown(id, s);
      return;
    }
  }
  if (h.has(flag::fin) || h.has(flag::syn)) {
    // The peer did not hear our last ACK: say it again, and wait the full time again.
    TcpHeader ack;
    ack.sourcePort = id.localPort;
    ack.destinationPort = id.remotePort;
    ack.seq = entry.info.sndNxt;
    ack.ack = entry.info.rcvNxt;
    ack.flags = flag::ack;
    ack.window = entry.info.window;
    TcpOptions o;
    if (entry.info.timestamps) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(_host.now().time_since_epoch()).count();
      o.timestamps = Timestamps{static_cast<std::uint32_t>(ms) + entry.info.tsOffset, entry.info.tsRecent};
    }
    sendBare(id, ack, o);
    if (h.has(flag::fin)) {
      _timeWait.refresh(id, _host.now() + _settings.timeWait);
    }
  }
}

void TcpProtocol::resetUnknown(const TransportEndpointId& id, const TcpSegment& s) {
  const auto& h = s.header;
  if (h.has(flag::rst)) return;  // never answer a RST
  TcpHeader r;
  r.sourcePort = id.localPort;
  r.destinationPort = id.remotePort;
  if (h.has(flag::ack)) {
    r.seq = h.ack;
    r.flags = flag::rst;
  } else {
    r.seq = 0;
    r.ack = h.seq + s.seqLength();
    r.flags = flag::rst | flag::ack;
  }
  sendBare(id, r, {});
}

void TcpProtocol::refuseRequest(const TransportEndpointId& id, std::uint32_t synSeq) {
  if (_stopped || _connections.count(id) != 0) return;
  TcpHeader r;
  r.sourcePort = id.localPort;
  r.destinationPort = id.remotePort;
  r.seq = 0;
  r.ack = synSeq + 1;
  r.flags = flag::rst | flag::ack;
  sendBare(id, r, {});
}

void TcpProtocol::sendBare(const TransportEndpointId& id, const TcpHeader& header, const TcpOptions& options) {
  _host.counters().segmentsSent.add();
  if (header.has(flag::rst)) _host.counters().resetsSent.add();
  _host.send(id, buildSegment(header, options, {}));
}

std::shared_ptr<Connection> TcpProtocol::acceptRequest(const TransportEndpointId& id, const SynInfo& syn,
                                                       std::uint32_t receiveWindow) {
  if (_stopped || _connections.count(id) != 0) return nullptr;
  _timeWait.erase(id);
  auto c = std::make_shared<Connection>(static_cast<ConnectionOwner&>(*this), id, receiveWindow);
  _connections.emplace(id, c);
  c->acceptSyn(syn);
  return c;
}

std::shared_ptr<Connection> TcpProtocol::openConnection(const TransportEndpointId& id) {
  if (_stopped || _connections.count(id) != 0 || _timeWait.find(id) != nullptr) return nullptr;
  auto c = std::make_shared<Connection>(static_cast<ConnectionOwner&>(*this), id, 0);
  _connections.emplace(id, c);
  c->connect();
  return c;
}

std::shared_ptr<Connection> TcpProtocol::find(const TransportEndpointId& id) const {
  auto it = _connections.find(id);
  return it == _connections.end() ? nullptr : it->second;
}

void TcpProtocol::connectionEnded(const TransportEndpointId& id, const std::optional<TimeWaitInfo>& timeWait) {
  _connections.erase(id);
  if (!timeWait || _stopped) return;
  const auto expires = _host.now() + _settings.timeWait;
  if (const std::size_t recycled = _timeWait.add(id, *timeWait, expires)) {
    _host.counters().timeWaitRecycled.add(recycled);
  }
  if (!_timeWaitTimer->armed()) _timeWaitTimer->resetAt(expires);
}

bool TcpProtocol::holdAckToBatchEnd(std::shared_ptr<Connection> connection) {
  if (_stopped || !_host.inInboundBatch()) return false;
  _heldAcks.push_back(std::move(connection));
  return true;
}

void TcpProtocol::batchEnded() {
  // Taken out of the list first, so that the walk never sees the list change under it.
  std::swap(_sendingAcks, _heldAcks);
  for (auto& c : _sendingAcks) c->sendHeldAck();
  _sendingAcks.clear();
}

void TcpProtocol::onTimeWaitTimer() {
  if (const auto next = _timeWait.expire(_host.now())) _timeWaitTimer->resetAt(*next);
}

void TcpProtocol::deliverControl(const ControlMessage& message) {
  // Path MTU discovery and unreachable errors are left to the retransmission timer: the
  // stack's own link MTU already bounds every segment.
  (void)message;
}

void TcpProtocol::resetAll(const runtime::Error& why) {
  // A connection that ends leaves the map: the walk is over a copy.
  std::vector<std::shared_ptr<Connection>> connections;
  connections.reserve(_connections.size());
  for (const auto& [id, c] : _connections) connections.push_back(c);
  for (const auto& c : connections) c->abortWithReset(why);
}

void TcpProtocol::shutdown() {
  if (_stopped) return;
  _stopped = true;
  _gate->close();
  auto connections = std::move(_connections);
  _connections.clear();
  for (auto& [id, c] : connections) c->abortSilently(stackStoppedError());
  _heldAcks.clear();
  _timeWait.clear();
  _timeWaitTimer->stop();
  _newFlow = nullptr;
}

}  // namespace korvel::netstack::tcp
