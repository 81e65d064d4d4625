/*
 * Filters journal lines by age: each line's stamp is parsed against the caller's `now` and offset,
 * and the line is kept or dropped by its distance from `now`.
 */
#include "app/pages/home/model/draxo_journal_window.h"

#include "app/services/quality/events/engine_journal_time.h"

namespace korvel::app {

std::optional<time::WallTime> journalLineTime(const std::string& line, time::WallTime now,
                                              const time::UtcOffsetAt& offset) {
  return engineJournalLineTime(line, now, offset);
}

std::vector<std::string> journalLinesWithin(const std::vector<std::string>& lines, time::WallTime now,
                                            time::Duration window, const time::UtcOffsetAt& offset) {
  std::vector<std::string> recent;
  for (const std::string& line : lines) {
    const std::optional<time::WallTime> at = journalLineTime(line, now, offset);
    // The bound is inclusive, and a stamp ahead of `now` gives a negative age, so that line stays
    // too.
    if (at && now - *at <= window) recent.push_back(line);
  }
  return recent;
}

}  // namespace korvel::app
