/*
 * Carries each UDP flow from the stack over its own SOCKS5 association. take admits a flow under
 * the limit and spawns serve, which opens the control connection, asks for a relay, dials it and
 * then starts three coroutines: upload, download and watchControl. They share one Flow, and
 * whichever stops first closes all three connections, which brings the others to an end. A flow
 * also ends once neither direction has carried a datagram for its idle time.
 */
#include "tools/proxy_engines/socks_udp_forwarder.h"

#include <vector>

#include "lib/netstack/adapters/datagram_adapter.h"
#include "lib/netstack/adapters/idle_closer.h"
#include "lib/netstack/udp/udp_forwarder_request.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/runtime/udp_dialer.h"
#include "tools/proxy_engines/socks5_connect.h"
#include "tools/proxy_engines/socks5_udp.h"

namespace korvel::tools::proxy_engines {

namespace {

constexpr std::uint16_t kDnsPort = 53;

// What the three parts of a flow share: when a datagram last went either way, and the
// connections that all end together.
struct Flow {
  Flow(runtime::Runtime& runtime, time::Duration idle, std::shared_ptr<runtime::DatagramConn> application,
       std::shared_ptr<runtime::Conn> control, std::shared_ptr<runtime::DatagramConn> relay)
      : runtime(runtime),
        idle(idle),
        application(std::move(application)),
        control(std::move(control)),
        relay(std::move(relay)) {
    // Starts the idle time at creation; with the initial 0 the flow could count as quiet at once.
    touch();
  }

  runtime::Runtime& runtime;
  time::Duration idle;
  std::shared_ptr<runtime::DatagramConn> application;
  std::shared_ptr<runtime::Conn> control;
  std::shared_ptr<runtime::DatagramConn> relay;
  // Clock ticks rather than a time point, atomic because upload and download both write it and may
  // run on different runtime threads.
  std::atomic<std::int64_t> lastActive{0};

  void touch() { lastActive.store(runtime.now().time_since_epoch().count()); }
  time::MonoTime quietUntil() const {
    return time::MonoTime(time::Duration(lastActive.load())) + idle;
  }
  // Each of the three coroutines calls this as it finishes, so the closes are repeated for one
  // flow.
  void end() {
    (void)application->close();
    (void)control->close();
    (void)relay->close();
  }
};

// Whether a read that timed out ends the flow: only when neither way has moved for the
// idle time; else the read waits again, until the new end of the quiet time.
bool quietTooLong(Flow& flow, runtime::Conn& conn) {
  const time::MonoTime until = flow.quietUntil();
  if (flow.runtime.now() >= until) return true;
  (void)conn.setReadDeadline(until);
  return false;
}

// The relay's datagrams, their headers taken off, to the application.
asio::awaitable<void> download(std::shared_ptr<Flow> flow) {
  (void)flow->relay->setReadDeadline(flow->quietUntil());
  for (;;) {
    auto received = co_await flow->relay->readDatagram();
    if (!received) {
      // Only a timeout can lead to another wait; a different error skips quietTooLong and ends the
      // flow.
      if (runtime::is(received.error(), runtime::ErrorKind::deadlineExceeded) && !quietTooLong(*flow, *flow->relay)) {
        continue;
      }
      break;
    }
    const auto packet = parseSocks5UdpDatagram(*received);
    // Dropped without a touch, so datagrams that do not parse cannot keep a flow alive.
    if (!packet) continue;
    flow->touch();
    (void)flow->relay->setReadDeadline(flow->quietUntil());
    if (auto w = co_await flow->application->write(packet->payload); w.error) break;
  }
  flow->end();
}

// Ends the flow when the listener ends the association's control connection.
asio::awaitable<void> watchControl(std::shared_ptr<Flow> flow) {
  // What the proxy sends here is thrown away; the read serves only to notice the end. It has no
  // deadline, so it waits until the proxy or Flow::end closes the connection.
  std::vector<std::byte> buffer(256);
  for (;;) {
    auto r = co_await flow->control->read(buffer);
    if (r.error) break;
  }
  flow->end();
}

// The application's datagrams, each with its destination's header, to the relay. A quiet
// end asks the stack's connection to close only when no datagram waits in it.
asio::awaitable<void> upload(std::shared_ptr<Flow> flow, SocksDestination destination) {
  auto* idleCloser = flow->application->as<netstack::IdleCloser>();
  (void)flow->application->setReadDeadline(flow->quietUntil());
  for (;;) {
    auto received = co_await flow->application->readDatagram();
    if (!received) {
      if (!runtime::is(received.error(), runtime::ErrorKind::deadlineExceeded)) break;
      if (!quietTooLong(*flow, *flow->application)) continue;
      if (idleCloser == nullptr) break;
      auto closing = idleCloser->closeIfIdle();
      // True ends the flow. Otherwise the wait starts over from now, because quietUntil() has
      // already passed and would time out again at once.
      if (co_await std::move(closing)) break;
      (void)flow->application->setReadDeadline(flow->runtime.now() + flow->idle);
      continue;
    }
    flow->touch();
    (void)flow->application->setReadDeadline(flow->quietUntil());
    // The destination stays the same for the whole flow, since one flow stands for one address and
    // port the application sends to.
    const auto datagram = socks5UdpDatagram(destination, *received);
    if (auto w = co_await flow->relay->write(datagram); w.error) break;
  }
  flow->end();
}

}  // namespace

// Holds the protocol weakly, so that the destructor can tell whether it still exists before
// removing the handler from it.
SocksUdpForwarder::SocksUdpForwarder(PrivateTag, runtime::Runtime& runtime, netstack::UdpProtocol& udp,
                                     SocksUdpOptions options)
    : _runtime(runtime), _udp(udp.weak_from_this()), _options(std::move(options)) {}

SocksUdpForwarder::~SocksUdpForwarder() {
  if (auto udp = _udp.lock()) udp->setForwarder({});
}

std::shared_ptr<SocksUdpForwarder> SocksUdpForwarder::install(runtime::Runtime& runtime, netstack::UdpProtocol& udp,
                                                              SocksUdpOptions options) {
  auto self = std::make_shared<SocksUdpForwarder>(PrivateTag{}, runtime, udp, std::move(options));
  std::weak_ptr<SocksUdpForwarder> weak = self;
  udp.setForwarder([weak](netstack::UdpForwarderRequest& request) {
    auto forwarder = weak.lock();
    // False leaves the request untaken, both when the forwarder is gone and when take declines it.
    return forwarder && forwarder->take(request);
  });
  return self;
}

bool SocksUdpForwarder::take(netstack::UdpForwarderRequest& request) {
  // With maxFlows at 2, a third request is refused while two flows run, and is admitted again once
  // a serve has returned.
  if (_running.load() >= _options.maxFlows) {
    _refused.fetch_add(1);
    return false;
  }
  auto application = netstack::acceptDatagramConn(request);
  if (!application) return false;
  // Counted before the spawn, so a request that comes before serve has started already sees this
  // flow.
  _running.fetch_add(1);
  _runtime.spawn(serve(shared_from_this(), std::move(*application), request.id()));
  return true;
}

asio::awaitable<void> SocksUdpForwarder::serve(std::shared_ptr<SocksUdpForwarder> self,
                                               std::shared_ptr<runtime::DatagramConn> application,
                                               netstack::TransportEndpointId id) {
  // Gives the flow's place back on every way out of the coroutine. `self` is a parameter and
  // outlives this local, so the reference holds when the destructor runs.
  struct Leave {
    SocksUdpForwarder& forwarder;
    ~Leave() { forwarder._running.fetch_sub(1); }
  } leave{*self};
  const std::string flow = netstack::joinAddressPort(id.localAddress, id.localPort);
  const auto log = [&self](const std::string& line) {
    if (self->_options.log) self->_options.log(line);
  };
  // Usable only until `application` is moved into the Flow below; each refusal comes before that.
  const auto refuse = [&](const std::string& why) {
    self->_refused.fetch_add(1);
    log("refused udp " + flow + ": " + why);
    (void)application->close();
  };

  const runtime::TcpDialer tcp(self->_runtime, {.connectTimeout = self->_options.dialTimeout});
  auto dialing = tcp.dial(runtime::CancelToken(),
                          asio::ip::tcp::endpoint(self->_options.proxyHost.toAsio(), self->_options.proxyPort));
  runtime::Result<std::shared_ptr<runtime::Conn>> control = co_await std::move(dialing);
  if (!control) {
    refuse(control.error().message());
    co_return;
  }
  (void)(*control)->setDeadline(self->_runtime.now() + self->_options.dialTimeout);
  auto asking = socks5Request(*control, socks5UdpAssociateRequest());
  auto bound = co_await std::move(asking);
  // Two failures meet here: an error from the exchange, and a success without an address, because
  // a relay given by name is not resolved.
  if (!bound || !*bound) {
    (void)(*control)->close();
    refuse(bound ? std::string("socks5: the relay is named by a host name") : bound.error().message());
    co_return;
  }
  (void)(*control)->setDeadline(time::MonoTime{});
  SocksDestination relayAddress = **bound;
  if (relayAddress.address.isUnspecified()) relayAddress.address = self->_options.proxyHost;

  const runtime::UdpDialer udp(self->_runtime);
  auto connecting =
      udp.dial(runtime::CancelToken(), asio::ip::udp::endpoint(relayAddress.address.toAsio(), relayAddress.port));
  auto relay = co_await std::move(connecting);
  if (!relay) {
    (void)(*control)->close();
    refuse(relay.error().message());
    co_return;
  }
  self->_opened.fetch_add(1);
  log("opened udp " + flow);

  // Chosen by destination port alone, so whatever is sent to port 53 gets the DNS idle time.
  const time::Duration idle = id.localPort == kDnsPort ? self->_options.dnsIdle : self->_options.idle;
  auto shared =
      std::make_shared<Flow>(self->_runtime, idle, std::move(application), std::move(*control), std::move(*relay));
  // The control connection has to stay open as long as the relay is used, since a SOCKS5
  // association ends with it.
  self->_runtime.spawn(watchControl(shared));
  self->_runtime.spawn(download(shared));
  auto uploading = upload(shared, SocksDestination{.address = id.localAddress, .port = id.localPort});
  // Upload runs inside serve, so the flow keeps its place under maxFlows until upload ends; the
  // other two hold the Flow themselves and may finish later.
  co_await std::move(uploading);
}

}  // namespace korvel::tools::proxy_engines
