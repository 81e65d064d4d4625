#pragma once

#include "lib/time/clock.h"
#include "lib/time/local_time.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::journal {

// A bounded ring of time-stamped lines in memory: the core's diagnostics, read whole by the
// runner. An entry is "MM-DD HH:MM:SS text" in local time; the text keeps line breaks but
// has every ill-formed UTF-8 subpart replaced by U+FFFD. When more than `max` entries
// exist, the oldest go. Thread-safe: any task records while another reads or clears.
class Journal {
 public:
  // `clock` must outlive the journal; `offset` gives the local zone (the process's one by
  // default).
  Journal(std::size_t max, const time::Clock& clock, time::UtcOffsetAt offset = time::processUtcOffset);

  void Record(std::string_view text);
  // Every entry, oldest first, joined with "\n" (none after the last; "" when empty).
  std::string Text() const;
  void Clear();

  // The entries, oldest first (a consistent copy).
  std::vector<std::string> Lines() const;
  std::size_t max() const { return _max; }

 private:
  std::string stamp() const;

  const std::size_t _max;
  const time::Clock& _clock;
  const time::UtcOffsetAt _offset;
  mutable std::mutex _mu;
  std::deque<std::string> _lines;  // under _mu
};

// "MM-DD HH:MM:SS" of a local calendar reading.
std::string journalStamp(const time::CivilTime& local);

}  // namespace korvel::core::journal
