#pragma once

#include "lib/netstack/icmp/icmp_hook.h"
#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/tcp/tcp_protocol.h"
#include "lib/netstack/tcp/tcp_settings.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/runtime/runtime.h"
#include "testing/netns/tun_bridge.h"
#include "testing/netns/tun_namespace.h"

#include <memory>

namespace korvel::testing::netns {

// The whole end-to-end set-up: a namespace whose kernel routes everything into a TUN
// device, a userspace stack (TCP and UDP) on a real-time runtime, and the bridge between
// the two. Forwarders are the test's (install them on tcp() and udp()). Destruction stops
// the bridge, then the stack, then the runtime, then removes the device and namespace.
class TunStackHarness {
 public:
  struct Options {
    TunNamespace::Options tun;
    TunBridge::Options bridge;
    netstack::tcp::TcpSettings tcp;
    netstack::MemoryLimits memory;
    netstack::IcmpHook icmpHook;
    std::size_t threads = 4;
    // Packets the stack's outbound link queue holds.
    std::size_t linkQueueDepth = netstack::ChannelLink::Options{}.queueDepth;
  };

  static runtime::Result<std::unique_ptr<TunStackHarness>> create(Options options);
  static runtime::Result<std::unique_ptr<TunStackHarness>> create() { return create(Options{}); }
  ~TunStackHarness();

  runtime::Runtime& runtime() { return *_runtime; }
  netstack::Stack& stack() { return *_stack; }
  const std::shared_ptr<netstack::Stack>& stackPtr() const { return _stack; }
  netstack::tcp::TcpProtocol& tcp() { return *_tcp; }
  netstack::UdpProtocol& udp() { return *_udp; }
  netstack::ChannelLink& link() { return *_link; }
  TunNamespace& tun() { return *_tun; }
  NetworkNamespace& ns() { return _tun->ns(); }
  TunBridge& bridge() { return *_bridge; }

  // Runs fn on the stack's strand and waits for it (installing forwarders, reading
  // strand-only state).
  void onStrand(std::function<void()> fn);

 private:
  TunStackHarness() = default;

  std::unique_ptr<TunNamespace> _tun;
  std::unique_ptr<runtime::Runtime> _runtime;
  std::shared_ptr<netstack::ChannelLink> _link;
  std::shared_ptr<netstack::Stack> _stack;
  std::shared_ptr<netstack::tcp::TcpProtocol> _tcp;
  std::shared_ptr<netstack::UdpProtocol> _udp;
  std::unique_ptr<TunBridge> _bridge;
};

}  // namespace korvel::testing::netns
