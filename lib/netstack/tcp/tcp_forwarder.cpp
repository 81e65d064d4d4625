#include "lib/netstack/tcp/tcp_forwarder.h"

#include "lib/netstack/tcp/syn_packet.h"
#include "lib/netstack/tcp/tcp_errors.h"
#include "lib/netstack/tcp/tcp_protocol.h"

#include <optional>

namespace korvel::netstack::tcp {

namespace {

// Never destroyed, as the errors of tcp_errors.h: requests may end on a strand that runs on
// while the process exits.
const runtime::Error& requestEndedError() {
  static const runtime::Error* const e = new runtime::Error(
      runtime::Error::make(runtime::ErrorKind::other, "tcp connection request completed or expired"));
  return *e;
}

}  // namespace

// ---- Request -----------------------------------------------------------------------------

TcpForwarderRequest::TcpForwarderRequest(PrivateTag, std::weak_ptr<TcpForwarder> forwarder,
                                         std::shared_ptr<StrandGate> gate, TransportEndpointId id,
                                         std::uint64_t serial, std::uint32_t synSeq, TcpOptions synOptions)
    : _forwarder(std::move(forwarder)),
      _gate(std::move(gate)),
      _id(std::move(id)),
      _serial(serial),
      _synSeq(synSeq),
      _synOptions(std::move(synOptions)) {}

TcpForwarderRequest::~TcpForwarderRequest() { complete(!_endpointCreated.load()); }

asio::awaitable<runtime::Result<std::shared_ptr<TcpStreamConn>>> TcpForwarderRequest::createEndpoint() {
  if (_completed.load() || _endpointCreated.exchange(true)) co_return requestEndedError();
  std::weak_ptr<TcpForwarder> weak = _forwarder;
  const TransportEndpointId id = _id;
  const std::uint64_t serial = _serial;
  // Awaitables in statements of their own (see dialTcp).
  std::function<OpenedSocket(TcpProtocol&)> open = [weak, id, serial](TcpProtocol& protocol) {
    auto forwarder = weak.lock();
    if (!forwarder) return OpenedSocket{nullptr, {}, stackStoppedError()};
    return forwarder->accept(protocol, id, serial);
  };
  auto opening = openOnStrand(_gate, std::move(open));
  auto opened = co_await std::move(opening);
  if (opened.error) co_return opened.error;
  auto handshake = awaitEstablished(std::move(opened.socket), _gate, std::move(opened.connection), _id);
  co_return co_await std::move(handshake);
}

void TcpForwarderRequest::complete(bool reset) {
  if (_completed.exchange(true)) return;
  const bool sendReset = reset && !_endpointCreated.load();
  std::weak_ptr<TcpForwarder> weak = _forwarder;
  _gate->post([weak, id = _id, serial = _serial, seq = _synSeq, sendReset](TcpProtocol& protocol) {
    if (auto forwarder = weak.lock()) forwarder->finish(protocol, id, serial, seq, sendReset);
  });
}

// ---- Forwarder ---------------------------------------------------------------------------

std::shared_ptr<TcpForwarder> TcpForwarder::install(TcpProtocol& protocol, Options options, Handler handler) {
  auto forwarder = std::make_shared<TcpForwarder>(PrivateTag{}, protocol, options, std::move(handler));
  std::weak_ptr<TcpForwarder> weak = forwarder;
  protocol.setNewFlowHandler([weak](const TransportEndpointId& id, const TcpSegment& syn) {
    auto f = weak.lock();
    return f ? f->onNewFlow(id, syn) : false;
  });
  return forwarder;
}

TcpForwarder::TcpForwarder(PrivateTag, TcpProtocol& protocol, Options options, Handler handler)
    : _protocol(protocol), _options(options), _handler(std::move(handler)) {
  _expiryTimer = protocol.host().makeTimer([this] { onExpiryTimer(); });
}

bool TcpForwarder::onNewFlow(const TransportEndpointId& id, const TcpSegment& syn) {
  auto& counters = _protocol.host().counters();
  if (_pending.count(id) != 0) {
    counters.forwardRequestsAbsorbed.add();
    return true;
  }
  if (_pending.size() >= _options.maxInFlight) {
    if (_handshaking.empty()) {
      counters.forwardInFlightDropped.add();
      return true;
    }
    evictOldestHandshake();
  }
  const auto expires = _protocol.host().now() + _options.requestLifetime;
  const std::uint64_t serial = _nextSerial++;
  auto due = _deciding.insert(_deciding.end(), Due{expires, id});
  _pending.emplace(id, Pending{SynInfo{syn.header.seq, syn.header.window, syn.options}, serial, false, due});
  armExpiryTimer();
  auto request = std::make_shared<TcpForwarderRequest>(TcpForwarderRequest::PrivateTag{}, weak_from_this(),
                                                       _protocol.gate(), id, serial, syn.header.seq, syn.options);
  _protocol.host().spawn([handler = _handler, request]() mutable { handler(std::move(request)); });
  return true;
}

OpenedSocket TcpForwarder::accept(TcpProtocol& protocol, const TransportEndpointId& id, std::uint64_t serial) {
  auto it = _pending.find(id);
  if (it == _pending.end() || it->second.serial != serial) return OpenedSocket{nullptr, {}, requestEndedError()};
  auto c = protocol.acceptRequest(id, it->second.syn, _options.receiveWindow);
  if (!c) return OpenedSocket{nullptr, {}, stackStoppedError()};
  // The SYN-ACK is out: from now on the request waits for the application alone.
  Pending& pending = it->second;
  if (!pending.handshaking) {
    _deciding.erase(pending.due);
    pending.handshaking = true;
    pending.due = _handshaking.insert(_handshaking.end(), Due{protocol.host().now() + _options.handshakeLifetime, id});
    armExpiryTimer();
  }
  return OpenedSocket{c->socket(), c, {}};
}

void TcpForwarder::finish(TcpProtocol& protocol, const TransportEndpointId& id, std::uint64_t serial,
                          std::uint32_t synSeq, bool reset) {
  auto it = _pending.find(id);
  const bool current = it != _pending.end() && it->second.serial == serial;
  if (current) {
    auto c = protocol.find(id);
    if (!reset && c && c->state() == TcpState::synReceived) {
      // Its handshake is still open: the half-open connection keeps the request's room
      // until the handshake's bound (and is given up then, unless it completed).
      return;
    }
    forget(it);
  }
  // A later request of the same flow is left alone; an expired one still gets its RST.
  if (reset && !_handedOver && (current || _pending.count(id) == 0)) protocol.refuseRequest(id, synSeq);
}

std::vector<PacketBuffer> TcpForwarder::handOverUndecided() {
  _handedOver = true;
  std::vector<PacketBuffer> syns;
  syns.reserve(_deciding.size());
  // In the order the SYNs came, as the other stack would have seen them.
  for (const Due& due : _deciding) {
    auto it = _pending.find(due.id);
    syns.push_back(applicationSynPacket(due.id, it->second.syn));
    _pending.erase(it);
  }
  _deciding.clear();
  armExpiryTimer();
  return syns;
}

void TcpForwarder::forget(std::unordered_map<TransportEndpointId, Pending, TransportEndpointIdHash>::iterator it) {
  (it->second.handshaking ? _handshaking : _deciding).erase(it->second.due);
  _pending.erase(it);
}

void TcpForwarder::evictOldestHandshake() {
  const TransportEndpointId id = _handshaking.front().id;
  _protocol.host().counters().forwardHalfOpenEvicted.add();
  _handshaking.pop_front();
  _pending.erase(id);
  if (auto c = _protocol.find(id); c && c->state() == TcpState::synReceived) c->abortWithReset(timedOutError());
}

void TcpForwarder::armExpiryTimer() {
  std::optional<time::MonoTime> next;
  if (!_deciding.empty()) next = _deciding.front().at;
  if (!_handshaking.empty() && (!next || _handshaking.front().at < *next)) next = _handshaking.front().at;
  if (!next) {
    _expiryTimer->stop();
  } else if (!_expiryTimer->armed() || _expiryTimer->deadline() != *next) {
    _expiryTimer->resetAt(*next);
  }
}

void TcpForwarder::onExpiryTimer() {
  const auto now = _protocol.host().now();
  // The handler took longer than a request may live: forget its SYN. A late
  // createEndpoint() fails, a late complete() still resets the application.
  while (!_deciding.empty() && _deciding.front().at <= now) {
    const TransportEndpointId id = _deciding.front().id;
    _deciding.pop_front();
    _pending.erase(id);
  }
  // The application left its handshake open past the bound: it ends, with a RST to the
  // application and a time-out for the endpoint's waiter.
  while (!_handshaking.empty() && _handshaking.front().at <= now) {
    const TransportEndpointId id = _handshaking.front().id;
    _handshaking.pop_front();
    _pending.erase(id);
    if (auto c = _protocol.find(id); c && c->state() == TcpState::synReceived) {
      _protocol.host().counters().forwardHalfOpenExpired.add();
      c->abortWithReset(timedOutError());
    }
  }
  armExpiryTimer();
}

}  // namespace korvel::netstack::tcp
