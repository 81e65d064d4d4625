#pragma once

#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/tcp/connection.h"
#include "lib/netstack/tcp/strand_call.h"
#include "lib/netstack/tcp/strand_gate.h"
#include "lib/netstack/tcp/tcp_stream_conn.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvel::netstack::tcp {

class TcpForwarder;
class TcpProtocol;

// One connection request (an application's SYN) handed to the forwarder's handler. The
// handshake is not answered until the handler decides: it dials the destination first,
// then either calls createEndpoint() (the SYN-ACK goes out now, and the stream comes back
// once the application's ACK arrived) or completes with a reset. Every request must end
// with complete(); a request dropped without it completes with a reset (or, after
// createEndpoint(), without).
//
// Thread-safe; its calls post to the stack's strand and stay safe after the stack stopped.
class TcpForwarderRequest : public std::enable_shared_from_this<TcpForwarderRequest> {
 public:
  struct PrivateTag {};
  TcpForwarderRequest(PrivateTag, std::weak_ptr<TcpForwarder> forwarder, std::shared_ptr<StrandGate> gate,
                      TransportEndpointId id, std::uint64_t serial, std::uint32_t synSeq, TcpOptions synOptions);
  ~TcpForwarderRequest();

  // The flow: local address and port are the destination the application addressed.
  const TransportEndpointId& id() const { return _id; }
  // The options of the opening SYN.
  const TcpOptions& synOptions() const { return _synOptions; }

  // Completes the handshake and waits for it. Fails when the request was completed or had
  // expired, the application reset or never acknowledged, or the stack stopped.
  asio::awaitable<runtime::Result<std::shared_ptr<TcpStreamConn>>> createEndpoint();
  // Ends the request; with `reset` the application's SYN is answered with a RST (unless
  // an endpoint was created). Only the first call counts.
  void complete(bool reset);

 private:
  std::weak_ptr<TcpForwarder> _forwarder;
  std::shared_ptr<StrandGate> _gate;
  TransportEndpointId _id;
  std::uint64_t _serial;  // tells this request from a later one of the same flow
  std::uint32_t _synSeq;
  TcpOptions _synOptions;
  std::atomic<bool> _completed{false};
  std::atomic<bool> _endpointCreated{false};
};

// The TCP forwarder: installed as the protocol's new-flow handler, it keeps at most
// `maxInFlight` connection requests in flight, each from its SYN until the handler
// completes it. A repeated SYN of a flow already in flight is absorbed. A request lives
// through two stages with a bound each:
//  - deciding: from the SYN until the handler creates the endpoint (a slot wait and a
//    dial), at most `requestLifetime`; a request still undecided then expires;
//  - handshaking: from our SYN-ACK until the application's ACK, at most
//    `handshakeLifetime`, as a kernel's SYN-ACK retries bound a half-open connection; a
//    handshake still open then is given up (reset) and its room freed.
// When every room is taken, a new SYN takes the room of the oldest open handshake (which
// is reset); only when every request is still deciding is the SYN dropped unanswered (the
// application retries) and counted. So applications that never complete their handshakes
// hold at most `handshakeLifetime` of SYNs, and can never keep a new connection out for
// longer than that, while dials waiting for their destination are never cut short by them.
//
// The handler runs on a task of its own for every request, never on the strand.
class TcpForwarder : public std::enable_shared_from_this<TcpForwarder> {
 public:
  struct Options {
    // The receive window the accepted connections are sized for (window scale).
    std::uint32_t receiveWindow = 1048576;
    std::size_t maxInFlight = 2048;
    time::Duration requestLifetime = std::chrono::seconds(25);
    // Our SYN-ACK and two retransmissions (after 1 s and 2 s more).
    time::Duration handshakeLifetime = std::chrono::seconds(5);
  };
  using Handler = std::function<void(std::shared_ptr<TcpForwarderRequest>)>;

  // Makes the forwarder and installs it on the protocol (on the strand, or before the
  // stack carries traffic). It forwards for as long as the returned pointer is kept; once
  // it is gone, new requests are reset as for a closed port.
  static std::shared_ptr<TcpForwarder> install(TcpProtocol& protocol, Options options, Handler handler);

  // Requests in flight now, and requests waiting to expire in either stage (strand); never
  // more than maxInFlight each.
  std::size_t inFlight() const { return _pending.size(); }
  std::size_t expiriesQueued() const { return _deciding.size() + _handshaking.size(); }
  // Requests whose SYN-ACK went out and whose application has not acknowledged it (strand).
  std::size_t halfOpen() const { return _handshaking.size(); }

  // For a stack about to stop while another takes its traffic over (strand): the SYNs of
  // the requests still deciding, as their applications sent them, so that the other stack
  // answers them instead of the applications' retransmissions a second later. Those
  // requests are forgotten here, and from now on no request is answered with a reset: the
  // applications' connections belong to the other stack.
  std::vector<PacketBuffer> handOverUndecided();

  struct PrivateTag {};
  TcpForwarder(PrivateTag, TcpProtocol& protocol, Options options, Handler handler);

 private:
  friend class TcpForwarderRequest;

  struct Due {
    time::MonoTime at;
    TransportEndpointId id;
  };
  // One list per stage, in the order the requests entered it, which is the order they
  // expire in (one lifetime per stage); a request that ends leaves it at once. The front of
  // the handshaking list is the oldest open handshake.
  using Expiries = std::list<Due>;
  struct Pending {
    SynInfo syn;
    std::uint64_t serial = 0;
    bool handshaking = false;
    Expiries::iterator due;
  };

  bool onNewFlow(const TransportEndpointId& id, const TcpSegment& syn);
  // Strand side of the request's calls.
  OpenedSocket accept(TcpProtocol& protocol, const TransportEndpointId& id, std::uint64_t serial);
  void finish(TcpProtocol& protocol, const TransportEndpointId& id, std::uint64_t serial, std::uint32_t synSeq,
              bool reset);
  void onExpiryTimer();
  void armExpiryTimer();
  // Forgets a request, in whichever stage it is.
  void forget(std::unordered_map<TransportEndpointId, Pending, TransportEndpointIdHash>::iterator it);
  // Ends the oldest open handshake: its application gets a RST, its endpoint fails.
  void evictOldestHandshake();

  TcpProtocol& _protocol;
  Options _options;
  Handler _handler;
  std::unordered_map<TransportEndpointId, Pending, TransportEndpointIdHash> _pending;
  Expiries _deciding;
  Expiries _handshaking;
  std::unique_ptr<HostTimer> _expiryTimer;
  std::uint64_t _nextSerial = 1;
  bool _handedOver = false;
};

}  // namespace korvel::netstack::tcp
