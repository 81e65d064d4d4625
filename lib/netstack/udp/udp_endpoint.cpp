#include "lib/netstack/udp/udp_endpoint.h"

#include "lib/netstack/stack/stack.h"
#include "lib/netstack/udp/udp_header.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/runtime/conn_errors.h"

#include <asio/post.hpp>

#include <utility>

namespace korvel::netstack {

UdpEndpoint::UdpEndpoint(std::shared_ptr<Stack> stack, std::weak_ptr<UdpProtocol> protocol, TransportEndpointId id,
                         std::size_t receiveBuffer)
    : _stack(stack), _protocol(std::move(protocol)), _id(std::move(id)), _receiveBuffer(receiveBuffer) {}

UdpEndpoint::~UdpEndpoint() {
  // Dropped without close(): the dead binding is removed on the strand.
  if (closed()) return;
  auto stack = _stack.lock();
  if (!stack) return;
  // No identity is passed: by the time this runs another endpoint may live at this address.
  stack->post([protocol = _protocol, id = _id] {
    if (auto udp = protocol.lock()) udp->unbind(id, nullptr);
  });
}

void UdpEndpoint::attachSink(std::weak_ptr<DatagramSink> sink) {
  auto stack = _stack.lock();
  if (!stack) return;
  stack->dispatch([weak = weak_from_this(), sink = std::move(sink)] {
    auto self = weak.lock();
    if (!self) return;
    self->_sink = sink;
    self->_sinkAttached = true;
    auto reader = sink.lock();
    if (!reader) return;
    if (self->closed()) {
      self->_waiting.clear();
      if (auto stackNow = self->_stack.lock(); stackNow && stackNow->stopped()) reader->endpointClosed();
      return;
    }
    while (!self->_waiting.empty()) {
      reader->pushDatagram(std::move(self->_waiting.front()));
      self->_waiting.pop_front();
    }
    self->_waitingBytes = 0;
  });
}

std::size_t UdpEndpoint::maxPayload() const { return Stack::maxTransport(_id.localAddress.version()) - kUdpHeader; }

runtime::Error UdpEndpoint::send(std::span<const std::byte> payload) {
  auto stack = _stack.lock();
  if (closed() || !stack || stack->stopped()) return runtime::closedError();
  if (payload.size() > maxPayload()) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "message too long");
  OutboundTransport datagram;
  datagram.source = _id.localAddress;
  datagram.destination = _id.remoteAddress;
  datagram.protocol = kProtocolUdp;
  datagram.payload = buildUdpDatagram(_id.localAddress, _id.localPort, _id.remoteAddress, _id.remotePort, payload);
  if (stack->onStrand()) {
    if (auto e = stack->sendTransport(std::move(datagram))) return e;
    stack->counters().udp.datagramsSent.add();
    return {};
  }
  asio::post(stack->strand(), [stack, datagram = std::move(datagram)]() mutable {
    if (!stack->sendTransport(std::move(datagram))) stack->counters().udp.datagramsSent.add();
  });
  return {};
}

void UdpEndpoint::close() {
  if (_closed.exchange(true, std::memory_order_acq_rel)) return;
  auto stack = _stack.lock();
  if (!stack) return;
  stack->dispatch([protocol = _protocol, id = _id, weak = weak_from_this()] {
    auto self = weak.lock();
    if (self) {
      self->_waiting.clear();
      self->_waitingBytes = 0;
    }
    if (auto udp = protocol.lock()) udp->unbind(id, self.get());
  });
}

void UdpEndpoint::closeRedelivering(std::deque<std::vector<std::byte>> unread) {
  close();
  auto udp = _protocol.lock();
  if (!udp) return;
  for (const auto& payload : unread) udp->redeliver(_id, payload);
}

std::optional<std::deque<std::vector<std::byte>>> UdpEndpoint::handOverIfUnanswered() {
  if (closed()) return std::nullopt;
  std::optional<std::deque<std::vector<std::byte>>> taken;
  if (!_sinkAttached) {
    taken = std::exchange(_waiting, {});
  } else if (auto reader = _sink.lock()) {
    taken = reader->takeUnanswered();
  }
  if (taken) close();
  return taken;
}

void UdpEndpoint::deliver(std::vector<std::byte> payload) {
  if (closed()) return;
  auto stack = _stack.lock();
  if (_sinkAttached) {
    auto reader = _sink.lock();
    if (!reader || !reader->pushDatagram(std::move(payload))) {
      if (stack) stack->counters().udp.receiveBufferDrops.add();
    }
    return;
  }
  if (_waitingBytes >= _receiveBuffer) {
    if (stack) stack->counters().udp.receiveBufferDrops.add();
    return;
  }
  _waitingBytes += payload.size();
  _waiting.push_back(std::move(payload));
}

void UdpEndpoint::closeFromStack() {
  _closed.store(true, std::memory_order_release);
  _waiting.clear();
  _waitingBytes = 0;
  if (auto reader = _sink.lock()) reader->endpointClosed();
}

}  // namespace korvel::netstack
