#include "lib/netstack/stack/network_layer.h"

#include "lib/netstack/stack/stack.h"

#include <algorithm>

namespace korvel::netstack::detail {

NetworkLayer::NetworkLayer(Stack& stack, const ReassemblyOptions& reassembly, StackCounters& counters,
                           std::uint32_t idSeed)
    : ipv4(reassembly, counters),
      ipv6(reassembly, counters),
      _stack(stack),
      _counters(counters),
      _expiry(stack, [this] { expire(); }),
      _nextId(idSeed),
      _memory(stack.memory().openAccount()) {}

void NetworkLayer::afterReceive() {
  armExpiry();
  syncMemory();
}

void NetworkLayer::syncMemory() {
  const std::size_t held = ipv4.reassembler().memoryUsed() + ipv6.reassembler().memoryUsed();
  if (held > _charged) _memory->charge(held - _charged);
  if (held < _charged) _memory->release(_charged - held);
  _charged = held;
}

void NetworkLayer::armExpiry() {
  const auto v4 = ipv4.reassembler().nextDeadline();
  const auto v6 = ipv6.reassembler().nextDeadline();
  if (!v4 && !v6) {
    _expiry.stop();
    return;
  }
  const time::MonoTime next = v4 && v6 ? std::min(*v4, *v6) : (v4 ? *v4 : *v6);
  if (!_expiry.armed() || _expiry.deadline() != next) _expiry.resetAt(next);
}

void NetworkLayer::expire() {
  const auto now = _stack.now();
  const std::size_t expired = ipv4.reassembler().expire(now) + ipv6.reassembler().expire(now);
  _counters.ip.reassemblyTimeouts.add(expired);
  afterReceive();
}

void NetworkLayer::clear() {
  _expiry.stop();
  ipv4.reassembler().clear();
  ipv6.reassembler().clear();
  syncMemory();
}

}  // namespace korvel::netstack::detail
