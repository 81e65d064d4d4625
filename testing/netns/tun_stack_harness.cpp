#include "testing/netns/tun_stack_harness.h"

#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/time/system_clock.h"

#include <future>

namespace korvel::testing::netns {

runtime::Result<std::unique_ptr<TunStackHarness>> TunStackHarness::create(Options options) {
  std::unique_ptr<TunStackHarness> h(new TunStackHarness());
  auto tun = TunNamespace::create(options.tun);
  if (!tun) return tun.error();
  h->_tun = std::move(*tun);
  runtime::Runtime::Options rtOptions;
  rtOptions.threads = options.threads;
  h->_runtime = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), rtOptions);
  netstack::ChannelLink::Options linkOptions;
  linkOptions.mtu = options.tun.mtu;
  linkOptions.queueDepth = options.linkQueueDepth;
  h->_link = std::make_shared<netstack::ChannelLink>(linkOptions);
  netstack::Stack::Options stackOptions;
  stackOptions.link = h->_link;
  stackOptions.transports.push_back(netstack::tcp::tcpTransport(options.tcp));
  stackOptions.transports.push_back(netstack::UdpProtocol::factory());
  stackOptions.icmpHook = std::move(options.icmpHook);
  stackOptions.memory = options.memory;
  h->_stack = netstack::Stack::create(*h->_runtime, std::move(stackOptions));
  h->_tcp = h->_stack->transportAs<netstack::tcp::TcpProtocol>(netstack::kProtocolTcp);
  h->_udp = h->_stack->transportAs<netstack::UdpProtocol>(netstack::kProtocolUdp);
  if (!h->_tcp || !h->_udp) return runtime::Error::make(runtime::ErrorKind::other, "stack lacks TCP or UDP");
  auto bridge = TunBridge::start(*h->_runtime, h->_tun->session(), h->_link, options.bridge);
  if (!bridge) return bridge.error().wrap("start bridge");
  h->_bridge = std::move(*bridge);
  return h;
}

TunStackHarness::~TunStackHarness() {
  if (_bridge) _bridge->stop();
  if (_stack) _stack->stop();
  if (_link) _link->close();
  _bridge.reset();
  _tcp.reset();
  _udp.reset();
  _stack.reset();
  _runtime.reset();
  _link.reset();
  _tun.reset();
}

void TunStackHarness::onStrand(std::function<void()> fn) {
  std::promise<void> done;
  _stack->post([&] {
    fn();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace korvel::testing::netns
