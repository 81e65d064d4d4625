#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/runtime/error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::core::pump {

// Writes packet lists towards the system from a thread of its own, so that the tunnel's
// thread goes on with the next packets while the system takes the last ones. A write into
// the TUN device runs the receiving application's whole TCP receive in the writer's call
// (the kernel allocates, zeroes and fills its buffers there): on a download that is a fifth
// of the tunnel thread's time.
//
// A list of up to kInlineBytes (two of the largest segments) given while nothing waits and
// nothing is being written is written at once by the caller: a lone packet of an
// interactive flow does not wait for the thread's wake-up, and one download, whose lists
// are a segment or two, costs no hand-over. A small list (up to kHandedSmallBytes) goes to
// the thread even then when nobody waits for it (acknowledgements only: an upload's) or
// when the caller's runtime thread is the limit: it has other work queued behind it and
// has run kCallerBusyAfter without waiting for work (many connections opening at once; a
// lone connection's open waits between its steps). Its write is mostly the receiving
// application's wake-up, which costs the caller more than the hand-over while that thread
// is the limit. Larger lists come from several flows at once, where the caller's thread is
// the limit: they are queued, and the thread writes the lists in the order they were given,
// all that waits in one write.
// At most kMaxQueuedBytes wait: a caller that would go past them waits for room, as it would
// have waited for the system itself.
//
// Waking the thread costs the caller a system call and the wake-up of another core, which
// is most of what handing over a small list costs. So after writing a list the thread
// watches for kWatchFor for the next one before it sleeps (the caller then only queues it),
// except after acknowledgements nobody waits for (an upload's: watching for them would
// keep the thread spinning through a whole upload, and their caller is not waiting); a
// caller wakes the thread only when it sleeps, and outside the lock, and the thread tries
// for a lock a caller holds a while before it sleeps on it.
//
// A failed write is kept: the call that queued the list has returned, so the failure comes
// back from every later send(). The thread starts with the first list it queues; stop()
// (and the destructor) ends it, dropping what still waits. The write function is called
// from one thread at a time.
class WriteThread {
 public:
  using Write = std::function<runtime::Error(std::span<const netstack::PacketBuffer> packets, std::size_t& skipped)>;

  static constexpr std::size_t kInlineBytes = 144 * 1024;
  static constexpr std::size_t kHandedSmallBytes = 4096;
  static constexpr std::size_t kMaxQueuedBytes = 4u << 20;
  static constexpr std::chrono::microseconds kWatchFor{50};
  static constexpr std::chrono::microseconds kCallerBusyAfter{100};

  explicit WriteThread(Write write);
  ~WriteThread();
  WriteThread(const WriteThread&) = delete;
  WriteThread& operator=(const WriteThread&) = delete;

  // Takes the packets (`packets` is left empty, with room for as many again); `skipped`
  // counts the packets the write function skipped since the last call. Fails with the
  // failure of an earlier write, or "draxo: adapter is closed" after stop().
  runtime::Error send(std::vector<netstack::PacketBuffer>& packets, std::size_t& skipped);

  // Waits until every list given so far is written (or the thread stopped).
  void flush();
  // Ends the thread: what waits is dropped, a caller waiting for room returns closed.
  void stop();

 private:
  static constexpr std::size_t kSpareLists = 4;  // emptied lists kept for callers

  struct Pending {
    std::vector<netstack::PacketBuffer> packets;
    std::size_t bytes = 0;
    bool watchAfter = false;  // the thread watches for the next list a while after this one
  };

  void run();

  Write _write;

  std::mutex _mu;
  std::condition_variable _work;  // the thread waits for lists
  std::condition_variable _room;  // a caller waits for room, or for the lists to be written
  std::deque<Pending> _queue;                               // under _mu
  std::vector<std::vector<netstack::PacketBuffer>> _spare;  // emptied lists, under _mu
  std::size_t _queuedBytes = 0;                             // under _mu
  bool _writing = false;       // a list is being written (by the thread or a caller), under _mu
  bool _stopped = false;       // under _mu
  bool _threadWaiting = false; // the thread waits for lists (senders wake it), under _mu
  std::size_t _flushing = 0;   // callers waiting in flush(), under _mu
  std::atomic<std::uint64_t> _listsQueued{0};  // lists queued so far, watched by the thread
  runtime::Error _failed;      // the first failed write, under _mu
  std::size_t _skipped = 0;    // skipped by the thread's writes since the last send, under _mu
  std::thread _thread;         // started with the first queued list
};

}  // namespace korvel::core::pump
