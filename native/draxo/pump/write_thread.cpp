#include "native/draxo/pump/write_thread.h"

#include "native/draxo/pump/packet_writer.h"
#include "lib/netstack/link/segment_offload.h"
#include "lib/runtime/runtime.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace korvel::core::pump {

namespace {

std::size_t bytesOf(const std::vector<netstack::PacketBuffer>& packets) {
  std::size_t bytes = 0;
  for (const auto& packet : packets) bytes += packet.size();
  return bytes;
}

bool onlyAcknowledgments(const std::vector<netstack::PacketBuffer>& packets) {
  return std::all_of(packets.begin(), packets.end(),
                     [](const netstack::PacketBuffer& packet) {
                       // A shared payload is never a bare acknowledgement's.
                       return packet.sharedTail().empty() && netstack::isBareAcknowledgment(packet.head());
                     });
}

// One step of a busy wait, easy on the core's sibling.
void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `count` until it no longer reads `seen`, for at most `limit`.
void watchForChange(const std::atomic<std::uint64_t>& count, std::uint64_t seen, std::chrono::microseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (count.load(std::memory_order_relaxed) != seen) return;
      pauseBriefly();
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

// Takes the lock, trying a while before sleeping on it: the callers hold it only to queue a
// list, and a thread that slept on it would have the caller pay for waking it.
void lockSoon(std::unique_lock<std::mutex>& lock) {
  for (int i = 0; i < 256; ++i) {
    if (lock.try_lock()) return;
    pauseBriefly();
  }
  lock.lock();
}

}  // namespace

WriteThread::WriteThread(Write write) : _write(std::move(write)) {}

WriteThread::~WriteThread() { stop(); }

runtime::Error WriteThread::send(std::vector<netstack::PacketBuffer>& packets, std::size_t& skipped) {
  const std::size_t bytes = bytesOf(packets);
  // A small list is the thread's when the caller has other work waiting or when nobody
  // waits for it (acknowledgements only). Decided from the list and the caller alone,
  // before the lock that the thread's own writes take.
  const bool small = bytes <= kHandedSmallBytes;
  const bool callerBusy =
      small && runtime::Runtime::moreWorkQueued() && runtime::Runtime::awakeFor() >= kCallerBusyAfter;
  const bool unwaited = small && !callerBusy && onlyAcknowledgments(packets);
  const bool handOver = callerBusy || unwaited;
  std::unique_lock lock(_mu);
  skipped = std::exchange(_skipped, 0);
  if (_stopped) return adapterClosedError();
  if (_failed) return _failed;
  if (packets.empty()) return {};

  if (!_writing && _queue.empty() && bytes <= kInlineBytes && !handOver) {
    _writing = true;
    lock.unlock();
    std::size_t own = 0;
    auto err = _write(packets, own);
    packets.clear();
    lock.lock();
    _writing = false;
    skipped += own;
    if (err && !_failed) _failed = err;
    // Another caller may have queued a list while this one wrote.
    const bool wake = !_queue.empty() && _threadWaiting;
    const bool flushed = _flushing != 0;
    lock.unlock();
    if (wake) _work.notify_one();
    if (flushed) _room.notify_all();
    return err;
  }

  // A list larger than the whole bound still goes, once nothing else waits.
  _room.wait(lock, [&] {
    return _stopped || _failed || _queuedBytes == 0 || _queuedBytes + bytes <= kMaxQueuedBytes;
  });
  if (_stopped) return adapterClosedError();
  if (_failed) return _failed;
  _queuedBytes += bytes;
  const std::size_t room = packets.capacity();
  _queue.push_back({std::move(packets), bytes, !unwaited});
  packets.clear();
  if (!_spare.empty()) {
    packets = std::move(_spare.back());
    _spare.pop_back();
  }
  packets.reserve(room);
  if (!_thread.joinable()) {
    _thread = std::thread([this] { run(); });
    return {};
  }
  // Woken outside the lock, so that the thread does not wake only to wait for it, and only
  // when it sleeps: a thread that is writing takes this list with its next round.
  const bool wake = _threadWaiting;
  lock.unlock();
  // Counted once the lock is free, so that a thread watching for it finds the lock free too.
  _listsQueued.fetch_add(1, std::memory_order_relaxed);
  if (wake) _work.notify_one();
  return {};
}

void WriteThread::run() {
  std::unique_lock lock(_mu);
  bool watchAfter = false;
  for (;;) {
    const auto ready = [&] { return _stopped || (!_queue.empty() && !_writing); };
    // After lists from a caller that is the limit, the next list is likely to come within
    // moments: the thread watches for it a while before it sleeps, so that the caller hands
    // it over without paying for the thread's wake-up.
    if (watchAfter && !ready()) {
      const std::uint64_t seen = _listsQueued.load(std::memory_order_relaxed);
      lock.unlock();
      watchForChange(_listsQueued, seen, kWatchFor);
      lockSoon(lock);
    }
    watchAfter = false;
    _threadWaiting = true;
    _work.wait(lock, ready);
    _threadWaiting = false;
    if (_stopped) return;
    auto pending = std::move(_queue.front());
    _queue.pop_front();
    watchAfter = pending.watchAfter;
    // What queued behind it goes in the same write: one hold of the device for the lot, and
    // the segments of a flow that follow each other across lists can go as one.
    while (!_queue.empty()) {
      auto& next = _queue.front();
      for (auto& packet : next.packets) pending.packets.push_back(std::move(packet));
      pending.bytes += next.bytes;
      watchAfter = watchAfter || next.watchAfter;
      next.packets.clear();
      if (_spare.size() < kSpareLists) _spare.push_back(std::move(next.packets));
      _queue.pop_front();
    }
    // After a failure nothing more is written; what waits only makes room.
    const bool write = _failed.ok();
    _writing = true;
    lock.unlock();
    std::size_t own = 0;
    runtime::Error err;
    if (write) err = _write(pending.packets, own);
    pending.packets.clear();
    lockSoon(lock);
    _writing = false;
    _queuedBytes -= pending.bytes;
    _skipped += own;
    if (err && !_failed) _failed = std::move(err);
    if (_spare.size() < kSpareLists) _spare.push_back(std::move(pending.packets));
    _room.notify_all();
  }
}

void WriteThread::flush() {
  std::unique_lock lock(_mu);
  ++_flushing;
  _room.wait(lock, [&] { return _stopped || (_queue.empty() && !_writing); });
  --_flushing;
}

void WriteThread::stop() {
  std::thread thread;
  {
    std::lock_guard lock(_mu);
    _stopped = true;
    _queue.clear();
    _queuedBytes = 0;
    thread = std::move(_thread);
  }
  _work.notify_all();
  _room.notify_all();
  if (thread.joinable()) thread.join();
}

}  // namespace korvel::core::pump
