#pragma once

#include "lib/netstack/tcp/seq_num.h"
#include "lib/time/clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace korvel::netstack::tcp {

// What the sender sent and has not seen cumulatively acknowledged, one entry a segment as
// it went out: its sequence range (a FIN counts as one), when it last went, and what the
// receiver's SACK blocks and the loss detection made of it. The entries tile [snd.una,
// snd.max) in order.
//
// Beside them the queue keeps the sums behind the sender's estimate of what is still in
// the network (RFC 6675's pipe): the bytes outstanding, less those SACKed and those deemed
// lost, plus the retransmissions of lost ones that are under way. A retransmission that
// was not prompted by a loss (a tail probe) counts twice, as the original may still arrive.
class RetransmitQueue {
 public:
  struct Entry {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    time::MonoTime sentAt{};  // the latest transmission
    // The order of the latest transmission among all of the connection's: exact where
    // two went at the same clock reading.
    std::uint64_t order = 0;
    bool sacked = false;
    // Deemed lost: until `resent`, the entry waits to be sent again.
    bool lost = false;
    // Sent again since it was deemed lost (or as a probe), and that copy is not deemed
    // lost (yet).
    bool resent = false;
    // Sent more than once: an ACK of it may be for an earlier copy.
    bool everResent = false;
    // The first transmission: when it went and its order. Whichever copy an ACK is for,
    // this one had gone by then.
    time::MonoTime firstSentAt{};
    std::uint64_t firstOrder = 0;

    std::uint32_t length() const { return end - start; }
  };
  using Entries = std::deque<Entry>;

  // New data waits once this many segments are outstanding, so that a peer with a tiny
  // MSS cannot make the bookkeeping outgrow the send buffer. (A retransmission that
  // splits an entry may pass the bound by a few.)
  static constexpr std::size_t kMaxEntries = 2048;

  bool empty() const { return _entries.empty(); }
  std::size_t size() const { return _entries.size(); }
  bool full() const { return _entries.size() >= kMaxEntries; }
  const Entries& entries() const { return _entries; }
  Entries& entries() { return _entries; }
  // Heap the entries take (for the connection's memory charge).
  std::size_t footprint() const { return _entries.size() * sizeof(Entry); }

  // New data [start, end) went at `at`; start is the end of the last entry.
  void sent(std::uint32_t start, std::uint32_t end, time::MonoTime at);
  // [start, end) of sent data went again at `at` (entries are split at its edges).
  void resent(std::uint32_t start, std::uint32_t end, time::MonoTime at);

  // The cumulative ACK reached `una`: the entries below it go (one that straddles it is
  // cut). `delivered(entry)` sees each one that leaves without having been SACKed, before
  // it goes.
  template <class Delivered>
  void acknowledge(std::uint32_t una, Delivered&& delivered);
  // The receiver holds [start, end): every entry inside it is SACKed. `delivered(entry)`
  // sees each newly SACKed one. Entries only partly inside stay as they are.
  template <class Delivered>
  void sack(std::uint32_t start, std::uint32_t end, Delivered&& delivered);
  // Forgets every SACK (after a time-out the receiver may have dropped what it held).
  void clearSacks();
  // Deems the entry lost; a resent one's retransmission is deemed lost with it. True when
  // that changed anything.
  bool markLost(Entry& e);
  // Deems everything lost (for a time-out).
  void markAllLost();

  // The first entry deemed lost and not sent again since (RFC 6675's NextSeg, rule 1).
  Entry* nextToResend();
  // The entry holding seq, or nullptr.
  Entry* find(std::uint32_t seq);

  std::uint64_t outstandingBytes() const { return _outstanding; }
  std::uint64_t sackedBytes() const { return _sacked; }
  std::uint64_t lostBytes() const { return _lost; }
  std::size_t sackedSegments() const { return _sackedCount; }
  std::uint64_t pipe() const { return _outstanding - _sacked - _lost + _resent; }

  void clear();

 private:
  // What one entry adds to the sums (sign +1) or takes from them (-1).
  void account(const Entry& e, int sign);
  // Splits the entry holding seq so that an entry starts at seq; answers its index, or
  // size() when seq is at or beyond the end.
  std::size_t splitAt(std::uint32_t seq);
  std::size_t indexOf(std::uint32_t seq) const;

  Entries _entries;
  std::uint64_t _outstanding = 0;
  std::uint64_t _sacked = 0;
  std::uint64_t _lost = 0;    // lost and not SACKed
  std::uint64_t _resent = 0;  // resent and not SACKed
  std::size_t _sackedCount = 0;
  std::size_t _lostCount = 0;  // lost, not SACKed and not resent: waiting to go again
  std::uint64_t _transmissions = 0;
};

template <class Delivered>
void RetransmitQueue::acknowledge(std::uint32_t una, Delivered&& delivered) {
  while (!_entries.empty()) {
    Entry& e = _entries.front();
    if (seq::le(una, e.start)) break;
    if (seq::gt(e.end, una)) {
      // Acknowledged in part: the rest stays.
      account(e, -1);
      e.start = una;
      account(e, +1);
      break;
    }
    if (!e.sacked) delivered(static_cast<const Entry&>(e));
    account(e, -1);
    _entries.pop_front();
  }
}

template <class Delivered>
void RetransmitQueue::sack(std::uint32_t start, std::uint32_t end, Delivered&& delivered) {
  for (std::size_t i = indexOf(start); i < _entries.size(); ++i) {
    Entry& e = _entries[i];
    if (seq::gt(e.end, end)) break;
    if (seq::lt(e.start, start)) continue;  // begins below the block
    if (e.sacked) continue;
    account(e, -1);
    e.sacked = true;
    account(e, +1);
    delivered(static_cast<const Entry&>(e));
  }
}

}  // namespace korvel::netstack::tcp
