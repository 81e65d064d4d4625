#pragma once

#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/udp/datagram_sink.h"
#include "lib/runtime/error.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvel::netstack {

class Stack;
class UdpProtocol;

// The stack's end of one UDP flow: bound to id.local (the address the application sent
// to) and connected to id.remote (the application). Received datagrams go to its sink;
// those that arrive before a sink is attached wait, within the receive buffer.
//
// Sending and closing are safe from any thread, also after the stack stopped or was
// destroyed (they then answer the closed error). Dropping the last reference unbinds it.
class UdpEndpoint : public std::enable_shared_from_this<UdpEndpoint> {
 public:
  UdpEndpoint(std::shared_ptr<Stack> stack, std::weak_ptr<UdpProtocol> protocol, TransportEndpointId id,
              std::size_t receiveBuffer);
  ~UdpEndpoint();
  UdpEndpoint(const UdpEndpoint&) = delete;
  UdpEndpoint& operator=(const UdpEndpoint&) = delete;

  const TransportEndpointId& id() const { return _id; }
  std::size_t receiveBuffer() const { return _receiveBuffer; }
  // The stack, while it exists.
  std::shared_ptr<Stack> stack() const { return _stack.lock(); }

  // Attaches the reader (any thread; applied on the strand, where the waiting datagrams
  // are handed to it at once).
  void attachSink(std::weak_ptr<DatagramSink> sink);

  // Sends one datagram to the application (any thread). Errors: closed (endpoint closed,
  // stack stopped or gone), invalid argument "message too long" past what IP carries.
  runtime::Error send(std::span<const std::byte> payload);
  // The largest payload send() takes.
  std::size_t maxPayload() const;

  // Unbinds (any thread, idempotent); nothing is received afterwards.
  void close();
  bool closed() const { return _closed.load(std::memory_order_acquire); }

  // Strand only: closes (unbinding at once) and offers each of `unread`, datagrams this
  // flow took but its reader never read, to the stack again as if they arrived now.
  void closeRedelivering(std::deque<std::vector<std::byte>> unread);

  // Strand only, for a stack about to stop while another takes its traffic over: while the
  // flow has sent nothing back to the application, closes it and answers the datagrams it
  // took (DatagramSink::takeUnanswered); none, and the flow left open, once it answered.
  std::optional<std::deque<std::vector<std::byte>>> handOverIfUnanswered();

  // Strand only, for the protocol: one received datagram, and the stack's stop.
  void deliver(std::vector<std::byte> payload);
  void closeFromStack();

 private:
  std::weak_ptr<Stack> _stack;
  std::weak_ptr<UdpProtocol> _protocol;
  TransportEndpointId _id;
  std::size_t _receiveBuffer;
  std::atomic<bool> _closed{false};
  // Strand only.
  std::weak_ptr<DatagramSink> _sink;
  bool _sinkAttached = false;
  std::deque<std::vector<std::byte>> _waiting;
  std::size_t _waitingBytes = 0;
};

}  // namespace korvel::netstack
