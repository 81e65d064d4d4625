/*
 * Adds a received payload to a flow's queue, merging small ones into the last chunk where it has
 * room and attaching the charge to the chunk that ends with the payload.
 */
#include "native/draxo/core/session/received_stream.h"

#include <algorithm>
#include <utility>

namespace korvel::core::draxo {

std::uint64_t queueStreamPayload(std::deque<chunk>& queue, PayloadBuffer payload, std::uint64_t charge) {
  if (payload.size() >= kCoalesceBelow) {
    queue.push_back(chunk{std::move(payload), charge, 0});
    return 0;
  }
  ByteView rest = payload.view();
  // Storage that another handle shares (a chunk a reader was handed) is never written.
  if (!queue.empty() && queue.back().data.useCount() == 1) rest = rest.subspan(queue.back().data.append(rest));
  if (!rest.empty()) {
    // A 1500-byte payload that finds 200 bytes of room puts 200 into the last chunk and 1300 into
    // fresh storage of max(1024, 1300) bytes.
    PayloadBuffer fresh = PayloadBuffer::allocate(std::max(kCoalesceCapacity, rest.size()));
    fresh.resize(0);
    (void)fresh.append(rest);
    queue.push_back(chunk{std::move(fresh), 0, 0});
  }
  if (queue.empty()) return charge;
  queue.back().charge += charge;
  return 0;
}

}  // namespace korvel::core::draxo
