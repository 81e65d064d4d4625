#include "testing/netns/fault_injector.h"

namespace korvel::testing::netns {

FaultInjector::FaultInjector(FaultPlan plan) : _plan(plan), _random(plan.seed) {}

bool FaultInjector::chance(double p) {
  if (p <= 0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(_random) < p;
}

void FaultInjector::emit(netstack::PacketBuffer packet, time::MonoTime now, std::vector<netstack::PacketBuffer>& out) {
  if (_plan.delay.count() > 0) {
    _delayed.push_back({now + _plan.delay, std::move(packet)});
  } else {
    out.push_back(std::move(packet));
  }
}

void FaultInjector::push(netstack::PacketBuffer packet, time::MonoTime now, std::vector<netstack::PacketBuffer>& out) {
  if ((_plan.dropIf && _plan.dropIf(packet.bytes())) || chance(_plan.loss)) {
    ++_stats.lost;
    return;
  }
  ++_stats.passed;
  if (chance(_plan.duplicate)) {
    ++_stats.duplicated;
    emit(packet.clone(), now, out);
  }
  if (!_reordered && chance(_plan.reorder)) {
    ++_stats.reordered;
    _reordered = Held{now + _plan.reorderHold, std::move(packet)};
    return;
  }
  emit(std::move(packet), now, out);
  // The held-back packet goes right behind the one that overtook it.
  if (_reordered) {
    emit(std::move(_reordered->packet), now, out);
    _reordered.reset();
  }
}

void FaultInjector::releaseDue(time::MonoTime now, std::vector<netstack::PacketBuffer>& out) {
  if (_reordered && _reordered->due <= now) {
    emit(std::move(_reordered->packet), now, out);
    _reordered.reset();
  }
  while (!_delayed.empty() && _delayed.front().due <= now) {
    out.push_back(std::move(_delayed.front().packet));
    _delayed.pop_front();
  }
}

std::optional<time::MonoTime> FaultInjector::nextDue() const {
  std::optional<time::MonoTime> due;
  if (_reordered) due = _reordered->due;
  if (!_delayed.empty() && (!due || _delayed.front().due < *due)) due = _delayed.front().due;
  return due;
}

}  // namespace korvel::testing::netns
