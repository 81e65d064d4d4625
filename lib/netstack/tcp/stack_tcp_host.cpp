#include "lib/netstack/tcp/stack_tcp_host.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/stack/stack_timer.h"
#include "lib/netstack/tcp/segment.h"
#include "lib/netstack/tcp/tcp_protocol.h"

namespace korvel::netstack::tcp {

namespace {

class StackHostTimer final : public HostTimer {
 public:
  StackHostTimer(Stack& stack, std::function<void()> onFire) : _timer(stack, std::move(onFire)) {}
  void resetAt(time::MonoTime at) override { _timer.resetAt(at); }
  void stop() override { _timer.stop(); }
  bool armed() const override { return _timer.armed(); }
  time::MonoTime deadline() const override { return _timer.deadline(); }

 private:
  StackTimer _timer;
};

}  // namespace

std::unique_ptr<HostTimer> StackTcpHost::makeTimer(std::function<void()> onFire) {
  return std::make_unique<StackHostTimer>(_stack, std::move(onFire));
}

bool StackTcpHost::post(std::function<void()> fn) {
  if (_stack.stopped()) return false;
  _stack.post(std::move(fn));
  return true;
}

void StackTcpHost::spawn(std::function<void()> fn) { _stack.runtime().post(std::move(fn)); }

bool StackTcpHost::send(const TransportEndpointId& id, PacketBuffer segment) {
  if (segment.offload().needsChecksum) {
    // The device sums each slice it cuts: the field holds the pseudo-header's sum only.
    // The header is the segment's own, in front of a payload that may be shared.
    const auto length = static_cast<std::uint32_t>(segment.size());
    const auto open = pseudoHeaderChecksum(id.localAddress, id.remoteAddress, kProtocolTcp, length);
    store16(segment.head(), kChecksumOffset, open.sum());
  } else {
    auto bytes = segment.bytes();
    store16(bytes, kChecksumOffset, 0);
    store16(bytes, kChecksumOffset, transportChecksum(id.localAddress, id.remoteAddress, kProtocolTcp, bytes));
  }
  OutboundTransport out;
  out.source = id.localAddress;
  out.destination = id.remoteAddress;
  out.protocol = kProtocolTcp;
  out.payload = std::move(segment);
  // Other errors (a stopped stack, a refused address) have nothing to wait for.
  return !_stack.sendTransportOrRefuse(std::move(out)).linkFull;
}

Stack::TransportFactory tcpTransport(TcpSettings settings) {
  return [settings](Stack& stack) -> std::shared_ptr<TransportProtocol> {
    return std::make_shared<TcpProtocol>(std::make_unique<StackTcpHost>(stack), settings);
  };
}

}  // namespace korvel::netstack::tcp
