#pragma once

#include "lib/netstack/stack/stack.h"
#include "lib/netstack/tcp/tcp_host.h"
#include "lib/netstack/tcp/tcp_settings.h"

#include <memory>

namespace korvel::netstack::tcp {

// TCP's view of a Stack: its strand, timers, counters, memory pool, and IP output (the
// checksum over the pseudo-header is filled in here).
class StackTcpHost final : public TcpHost {
 public:
  explicit StackTcpHost(Stack& stack) : _stack(stack) {}

  time::MonoTime now() const override { return _stack.now(); }
  std::unique_ptr<HostTimer> makeTimer(std::function<void()> onFire) override;
  bool post(std::function<void()> fn) override;
  void spawn(std::function<void()> fn) override;
  bool send(const TransportEndpointId& id, PacketBuffer segment) override;
  void whenWritable(std::function<void()> fn) override { _stack.whenLinkWritable(std::move(fn)); }
  std::size_t mtu(const TransportEndpointId& id) const override { return _stack.routeMtu(id.remoteAddress); }
  std::size_t largestSegment(const TransportEndpointId&) const override { return _stack.largestSegment(); }
  bool inInboundBatch() const override { return _stack.inInboundBatch(); }
  std::uint32_t random32() override { return _stack.random32(); }
  StackCounters::Tcp& counters() override { return _stack.counters().tcp; }
  std::shared_ptr<MemoryAccount> openMemoryAccount() override { return _stack.memory().openAccount(); }
  runtime::Runtime& runtime() override { return _stack.runtime(); }

 private:
  Stack& _stack;
};

// The transport factory that gives a stack its TCP:
//   options.transports.push_back(tcp::tcpTransport());
// The core then reaches it with stack->transportAs<tcp::TcpProtocol>(kProtocolTcp).
Stack::TransportFactory tcpTransport(TcpSettings settings = {});

}  // namespace korvel::netstack::tcp
