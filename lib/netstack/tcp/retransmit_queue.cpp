#include "lib/netstack/tcp/retransmit_queue.h"

#include <algorithm>

namespace korvel::netstack::tcp {

void RetransmitQueue::account(const Entry& e, int sign) {
  const std::uint64_t n = e.length();
  auto apply = [sign](std::uint64_t& sum, std::uint64_t v) { sum = sign > 0 ? sum + v : sum - v; };
  auto count = [sign](std::size_t& c) { c = sign > 0 ? c + 1 : c - 1; };
  apply(_outstanding, n);
  if (e.sacked) {
    apply(_sacked, n);
    count(_sackedCount);
    return;
  }
  if (e.lost) apply(_lost, n);
  if (e.resent) apply(_resent, n);
  if (e.lost && !e.resent) count(_lostCount);
}

std::size_t RetransmitQueue::indexOf(std::uint32_t s) const {
  // The first entry that ends above s.
  auto it = std::upper_bound(_entries.begin(), _entries.end(), s,
                             [](std::uint32_t v, const Entry& e) { return seq::lt(v, e.end); });
  return static_cast<std::size_t>(it - _entries.begin());
}

std::size_t RetransmitQueue::splitAt(std::uint32_t s) {
  const std::size_t i = indexOf(s);
  if (i == _entries.size()) return i;
  Entry& e = _entries[i];
  if (!seq::gt(s, e.start)) return i;
  Entry tail = e;
  account(e, -1);
  e.end = s;
  tail.start = s;
  account(e, +1);
  account(tail, +1);
  _entries.insert(_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
  return i + 1;
}

void RetransmitQueue::sent(std::uint32_t start, std::uint32_t end, time::MonoTime at) {
  Entry e;
  e.start = start;
  e.end = end;
  e.sentAt = at;
  e.order = ++_transmissions;
  e.firstSentAt = at;
  e.firstOrder = e.order;
  account(e, +1);
  _entries.push_back(e);
}

void RetransmitQueue::resent(std::uint32_t start, std::uint32_t end, time::MonoTime at) {
  std::size_t i = splitAt(start);
  splitAt(end);
  const std::uint64_t order = ++_transmissions;
  for (; i < _entries.size() && seq::le(_entries[i].end, end); ++i) {
    Entry& e = _entries[i];
    account(e, -1);
    e.sentAt = at;
    e.order = order;
    e.resent = true;
    e.everResent = true;
    account(e, +1);
  }
}

void RetransmitQueue::clearSacks() {
  for (auto& e : _entries) {
    if (!e.sacked) continue;
    account(e, -1);
    e.sacked = false;
    account(e, +1);
  }
}

bool RetransmitQueue::markLost(Entry& e) {
  if (e.sacked || (e.lost && !e.resent)) return false;
  account(e, -1);
  e.lost = true;
  e.resent = false;
  account(e, +1);
  return true;
}

void RetransmitQueue::markAllLost() {
  for (auto& e : _entries) markLost(e);
}

RetransmitQueue::Entry* RetransmitQueue::nextToResend() {
  if (_lostCount == 0) return nullptr;
  for (auto& e : _entries) {
    if (e.lost && !e.resent && !e.sacked) return &e;
  }
  return nullptr;
}

RetransmitQueue::Entry* RetransmitQueue::find(std::uint32_t s) {
  const std::size_t i = indexOf(s);
  if (i == _entries.size() || seq::lt(s, _entries[i].start)) return nullptr;
  return &_entries[i];
}

void RetransmitQueue::clear() {
  _entries.clear();
  _outstanding = _sacked = _lost = _resent = 0;
  _sackedCount = _lostCount = 0;
}

}  // namespace korvel::netstack::tcp
