/*
 * Holds the carrier's send queue between the tasks that enqueue frames and the writer that takes
 * them in batches. Under qmu, enqueue adds a frame or overwrites a waiting one, then wakes the
 * writer, and take moves frames out by priority. Taken frames leave qBytes for inWrite, but small
 * ones stay in qSmall until the writer has finished the batch, so the cap covers bytes being
 * written too.
 */
#include <algorithm>

#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {

// Queuing never blocks: frames wait in their class queue (or slot) until the writer takes
// them. ACKs coalesce per stream and probes per kind by replacement in place, so a burst
// of them costs one frame per batch.
bool carrier::enqueue(outFrame f) {
  std::unique_lock lock(qmu);
  const std::int64_t size = f.size();
  if (f.isAck()) {
    if (auto it = acks.find(f.a); it != acks.end()) return replaceLocked(lock, it->second, std::move(f), size);
  } else if (f.t == frameType::fProbe && probe) {
    return replaceLocked(lock, *probe, std::move(f), size);
  } else if (f.t == frameType::fProbeAck && probeAck) {
    return replaceLocked(lock, *probeAck, std::move(f), size);
  }
  // Only small frames are refused: with 1048000 bytes counted, one of 1000 would pass 1048576 and
  // is dropped.
  if (f.small && qSmall + size > writerCap) {
    lock.unlock();
    drops.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // Read before the moves below empty the frame.
  const bool small = f.small;
  if (f.t == frameType::fProbe) {
    probe = std::move(f);
  } else if (f.t == frameType::fProbeAck) {
    probeAck = std::move(f);
  } else if (f.isAck()) {
    const std::uint32_t sid = f.a;
    acks.emplace(sid, std::move(f));
    ackOrder.push_back(sid);
  } else {
    cq[f.cls()].push(std::move(f));
  }
  qBytes += size;
  if (small) qSmall += size;
  lock.unlock();
  kick();
  return true;
}

bool carrier::replaceLocked(std::unique_lock<std::mutex>& lock, outFrame& queued, outFrame f, std::int64_t size) {
  // Only the difference is accounted, since the old frame is already counted: 60 bytes over 40
  // adds 20. An ACK keeps its place in ackOrder.
  const std::int64_t diff = size - queued.size();
  if (f.small && qSmall + diff > writerCap) {
    lock.unlock();
    drops.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const bool small = f.small;
  queued = std::move(f);
  qBytes += diff;
  if (small) qSmall += diff;
  lock.unlock();
  kick();
  return true;
}

std::int64_t carrier::take(std::vector<outFrame>& batch) {
  batch.clear();
  std::lock_guard lock(qmu);
  std::int64_t bytes = 0;
  std::int64_t smallBytes = 0;
  auto add = [&](outFrame f) {
    const std::int64_t size = f.size();
    bytes += size;
    if (f.small) smallBytes += size;
    qBytes -= size;
    batch.push_back(std::move(f));
  };
  // At most one frame waits in each probe slot, so both go out without a look at the batch size.
  if (probeAck) {
    add(std::move(*probeAck));
    probeAck.reset();
  }
  if (probe) {
    add(std::move(*probe));
    probe.reset();
  }
  frameFIFO& control = cq[clsControl];
  while (!control.empty() && bytes < writeBatch) add(control.pop());
  while (!ackOrder.empty() && bytes < writeBatch) {
    const std::uint32_t sid = ackOrder.front();
    ackOrder.pop_front();
    // Each id in ackOrder has its entry in acks, as both are added and removed together under qmu;
    // the result is therefore used unchecked.
    auto it = acks.find(sid);
    add(std::move(it->second));
    acks.erase(it);
  }
  // Latency first, then datagrams, then bulk; but bulk goes first once it has waited
  // behind bulkTurn bytes of the others, so a steady flow of small traffic cannot starve it.
  const bool bulkWaits = !cq[clsBulk].empty();
  // For example, three batches of 32768 latency bytes taken while bulk waits make a debt of 98304,
  // and the fourth batch starts with bulk.
  const bool bulkFirst = bulkWaits && bulkDebt >= bulkTurn;
  const std::array<frameClass, 3> order = bulkFirst ? std::array{clsBulk, clsLatency, clsDgram}
                                                    : std::array{clsLatency, clsDgram, clsBulk};
  for (frameClass k : order) {
    frameFIFO& q = cq[k];
    // The size is tested before a frame is added, so the last one may overshoot: 32000 bytes and a
    // frame of 1400 make 33400.
    while (!q.empty() && (bytes < writeBatch || batch.empty())) {
      outFrame f = q.pop();
      if (k == clsBulk) {
        // One bulk frame clears the whole debt, wherever in the order it was taken.
        bulkDebt = 0;
      } else if (!cq[clsBulk].empty()) {
        bulkDebt += f.size();
      }
      add(std::move(f));
    }
  }
  // Set under the same lock that lowered qBytes; the writer sets it back to 0 after the write.
  inWrite.store(bytes, std::memory_order_relaxed);
  return smallBytes;
}

int carrier::dropQueued() {
  std::lock_guard lock(qmu);
  int count = 0;
  std::int64_t smallBytes = 0;
  auto drop = [&](const outFrame& f) {
    ++count;
    if (f.small) smallBytes += f.size();
  };
  for (auto& [sid, f] : acks) drop(f);
  acks.clear();
  ackOrder.clear();
  if (probe) drop(*probe);
  if (probeAck) drop(*probeAck);
  probe.reset();
  probeAck.reset();
  for (frameFIFO& q : cq) {
    for (const outFrame& f : q) drop(f);
    q.reset();
  }
  qBytes = 0;
  // Not simply 0: small frames of a batch in the writer are still counted here, and the writer
  // subtracts them itself.
  qSmall = std::max<std::int64_t>(0, qSmall - smallBytes);
  return count;
}

std::int64_t carrier::queued() {
  std::int64_t bytes = 0;
  {
    std::lock_guard lock(qmu);
    bytes = qBytes;
  }
  return bytes + inWrite.load(std::memory_order_relaxed);
}

std::int64_t carrier::queueLimit() const {
  // At 1000000 bytes per second, 150 ms allow 150000 bytes; an unmeasured rate of 0 falls back to
  // the floor of 32768.
  const auto limit = static_cast<std::int64_t>(rateBps * std::chrono::duration<double>(queueDelay).count());
  return std::max(limit, chunkQueueFloor);
}

}  // namespace korvel::core::draxo2
