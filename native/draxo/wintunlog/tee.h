#pragma once

#include "lib/runtime/error.h"
#include "native/draxo/wintunlog/writer.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::wintunlog {

// The most lines a capture keeps, and the longest summary in bytes.
inline constexpr std::size_t maxLines = 6;
inline constexpr std::size_t MaxBytes = 160;

// Sits in front of the standard log's output: passes every write on unchanged to `next`
// and, while a capture runs, also keeps the last few lines written, so that the engine can
// quote the adapter library's own words when an adapter cannot be made. Thread-safe; the
// forwarding runs outside the lock. Captures must not overlap.
class Tee final : public TimestampWriter {
 public:
  // Without a next writer, output is swallowed.
  explicit Tee(std::shared_ptr<Writer> next);

  // While capturing, the bytes as text without white space at the ends become one line
  // (nothing when only white space is left; at most the newest 6 are kept). The bytes go
  // on to `next` whether or not a capture runs; its answer is the answer.
  WriteResult Write(std::span<const std::byte> bytes) override;
  // The stamp is not used: the same as Write.
  WriteResult WriteWithTimestamp(std::span<const std::byte> bytes, std::uint64_t timestamp) override;

  struct Captured {
    std::string summary;   // summarize() of what the log received meanwhile
    runtime::Error error;  // the action's
  };
  // Runs the action (outside the lock) while capturing.
  Captured Capture(const std::function<runtime::Error()>& action);

  const std::shared_ptr<Writer>& next() const { return _next; }

 private:
  const std::shared_ptr<Writer> _next;
  std::mutex _mu;
  bool _recording = false;         // under _mu
  std::deque<std::string> _lines;  // under _mu
};

// The lines joined with "; ", ill-formed UTF-8 replaced by U+FFFD, every "\r" and "\n"
// made a space, and when longer than MaxBytes its last MaxBytes bytes less any leading
// continuation bytes, so that it starts on a character boundary.
std::string summarize(const std::vector<std::string>& lines);

}  // namespace korvel::core::wintunlog
