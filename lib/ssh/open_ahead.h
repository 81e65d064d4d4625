#pragma once

// Packets opened ahead: when one read of the connection brings several whole packets, a
// copy of the reader's cipher opens the ones after the first on a thread of its own while
// the reader's thread hands the first up and goes on with its other work. The copy opens
// them in order and in place, and stops after a NEWKEYS (what follows wants the new keys)
// or at a packet whose tag fails, which the reader then reports when it gets there. The
// reader opens nothing ahead of a key exchange message, whose handling may bring new keys.
// Once the packets are open the thread also reads what the connection holds by then into
// the room after the buffered bytes, without waiting, so that the reader's thread finds
// its next bytes there instead of reading them from the socket itself.

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/wake_signal.h"
#include "lib/ssh/cipher.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel::ssh::detail {

struct OpenAheadJob {
  // Set by the reader before the job goes.
  std::unique_ptr<PacketCipher> cipher;
  std::uint8_t* base = nullptr;  // the first packet; the others follow it
  std::vector<std::size_t> sizes;
  // The read after the opening: the connection (its owner outlives the job) and where the
  // bytes go; no read when the connection cannot be read from another thread.
  runtime::ReadyReader* reader = nullptr;
  MutableByteView room;
  // Set by the opening thread before it finishes the job.
  std::size_t opened = 0;
  bool failed = false;
  runtime::IoResult read;
  // Posted when the job has finished, for the reader's task; waitFinished() blocks for an
  // owner that goes away while the job runs.
  runtime::WakeSignal done;

  void waitFinished();
  // The opening thread's last step: wakes both kinds of waiter.
  void finish();

 private:
  std::mutex _mutex;
  std::condition_variable _cv;
  bool _finished = false;
};

// Opens the job's packets on the process's opening thread (made on first use); posts
// `done` when finished.
void submitOpenAhead(std::shared_ptr<OpenAheadJob> job);

// The connections of the process whose last read was a bulk one. Opening ahead pays only
// while more than one reads in bulk: then the reading thread is their limit, while one
// alone goes at its peer's pace and would pay the hand-overs for nothing.
class BulkReaders {
 public:
  BulkReaders() = default;
  BulkReaders(const BulkReaders&) = delete;
  BulkReaders& operator=(const BulkReaders&) = delete;
  ~BulkReaders() { note(false); }

  // This connection's last read was (or was not) a bulk one; answers whether another
  // reads in bulk too.
  bool note(bool bulk);

 private:
  bool _bulk = false;
};

}  // namespace korvel::ssh::detail
