#pragma once

// DiagnosticEventJournal: the on-disk store every analytics and diagnostic event passes
// through on its way to the backend. Per queue, one append-only file of JSON lines
// ("<queue>.jsonl") and one cursor file ("<queue>.cursor", the decimal byte offset of the
// first line not yet delivered), in the folder "diagnostic-events-v1" of the app support
// folder. Files are made owner-only (0600).
//
//   DiagnosticEventJournal journal = co_await DiagnosticEventJournal::open();
//   co_await journal.append("anonymous", line);                   // compact JSON, no LF
//   std::vector<JournalEvent> batch = co_await journal.peek("anonymous", 50);
//   co_await journal.acknowledge("anonymous", batch.back().endOffset);
//   co_await journal.compactIfDrained("anonymous");                // drops delivered files
//
// The object holds only its folder; it does no locking. Appends, compactions and trims must
// not overlap: they all go through AnalyticsQueueWriter's serial chain. Peeks,
// acknowledgements and pendingBytes may run beside an append (an append only extends the
// event file; a peek never gives a line whose LF it has not read).
//
// A torn last line (an interrupted append) is repaired by the next append to its queue: a
// complete object only missing its LF gets it; a fragment is cut off and replaced by one
// "diagnostic_storage_failed" line ("reason": "interrupted_append_recovered",
// "discarded_bytes"). A cursor that is missing, not a number or past the file's end counts
// as 0. Readers skip empty lines, and bound every read: a peek stops at its limit, a repair
// reads at most the last 1 MiB, a trim streams the file, no line is held past 1 MiB. A line
// that cannot be read (not UTF-8, too long) is given as damaged, so that the queue moves
// past it instead of stopping there.
//
// File-system failures are thrown as std::filesystem::filesystem_error; a queue name outside
// [A-Za-z0-9_-]+ throws std::invalid_argument("Invalid diagnostic queue") before any file is
// touched; a line that is not JSON fails its append before anything is written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

// One line of a queue: its text (without the LF) and the offset just past its LF.
// Acknowledging endOffset marks this line and all before it as delivered.
// A damaged line (not UTF-8, or longer than kMaxLineBytes) comes with damaged set and no
// text: the reader skips it and moves past it instead of stopping the queue.
struct JournalEvent {
  std::string line;
  std::uint64_t endOffset = 0;
  bool damaged = false;
};

// What a trim removed.
struct JournalTrim {
  std::uint64_t bytes = 0;
  std::uint64_t count = 0;
};

class DiagnosticEventJournal {
 public:
  static constexpr std::string_view kFolderName = "diagnostic-events-v1";
  static constexpr std::string_view kEventSuffix = ".jsonl";
  static constexpr std::string_view kCursorSuffix = ".cursor";
  static constexpr std::size_t kDefaultPeekLimit = 50;
  static constexpr std::uint64_t kRepairWindowBytes = 1024 * 1024;
  // A trim brings the pending bytes of a queue down to this.
  static constexpr std::uint64_t kTrimTargetBytes = 32ull * 1024 * 1024;
  static constexpr std::size_t kReadChunkBytes = 8192;
  // No record the app writes comes near this; a longer line is refused by append and read
  // as damaged.
  static constexpr std::size_t kMaxLineBytes = 1024 * 1024;

  // Where the app support folder is: the app's wiring names it at start, a test its own
  // temporary folder. open() fails while none is set.
  static void setSupportFolder(std::function<std::filesystem::path()> supportFolder);

  // The journal in "<support folder>/diagnostic-events-v1", the folder made with its parents.
  static toolkit::async::Task<DiagnosticEventJournal> open();

  DiagnosticEventJournal() = default;
  explicit DiagnosticEventJournal(std::filesystem::path folder) : _folder(std::move(folder)) {}
  const std::filesystem::path& folder() const { return _folder; }

  static bool isValidQueue(std::string_view queue);

  // Appends one record (compact JSON without a line end), after repairing a torn tail, and
  // flushes it to the disk.
  toolkit::async::Task<> append(std::string queue, std::string line) const;
  // At most `limit` complete lines from the cursor, oldest first; none without an event file.
  // A damaged line is given as such (JournalEvent::damaged), never as a failure.
  toolkit::async::Task<std::vector<JournalEvent>> peek(std::string queue,
                                                       std::size_t limit = kDefaultPeekLimit) const;
  // The cursor becomes `offset`, through the durable replace of the cursor file.
  toolkit::async::Task<> acknowledge(std::string queue, std::uint64_t offset) const;
  // Deletes the queue's cursor and event files when the cursor is at the event file's end.
  toolkit::async::Task<> compactIfDrained(std::string queue) const;
  // When more than 32 MiB are pending: drops the oldest pending lines whose name `keep`
  // refuses (and lines that are no JSON object, or damaged) until 32 MiB are left; the
  // delivered prefix goes too and the cursor becomes 0. Nothing removed: {0, 0} and nothing
  // written.
  toolkit::async::Task<JournalTrim> trimOldest(std::string queue,
                                               std::function<bool(std::string_view name)> keep) const;
  // Event file length minus the cursor (the whole length when the cursor counts as 0); 0
  // without an event file.
  toolkit::async::Task<std::uint64_t> pendingBytes(std::string queue) const;
  // The queues that have an event file, in name order.
  toolkit::async::Task<std::vector<std::string>> queues() const;

  std::filesystem::path eventFile(std::string_view queue) const;
  std::filesystem::path cursorFile(std::string_view queue) const;

 private:
  std::filesystem::path _folder;
};

}  // namespace korvel::app
