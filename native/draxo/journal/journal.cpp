#include "native/draxo/journal/journal.h"

#include "lib/text/utf8.h"

#include <utility>

namespace korvel::core::journal {

std::string journalStamp(const time::CivilTime& local) {
  std::string out;
  out.reserve(14);
  time::appendZeroPadded(out, local.month, 2);
  out += '-';
  time::appendZeroPadded(out, local.day, 2);
  out += ' ';
  time::appendTimeOfDay(out, local);
  return out;
}

Journal::Journal(std::size_t max, const time::Clock& clock, time::UtcOffsetAt offset)
    : _max(max), _clock(clock), _offset(std::move(offset)) {}

std::string Journal::stamp() const { return journalStamp(time::localCivil(_clock.wallNow(), _offset)); }

void Journal::Record(std::string_view text) {
  std::string repaired = text::validUtf8(text);
  // The time is read under the lock, so that entries stand in the order of their stamps.
  std::lock_guard lock(_mu);
  std::string entry = stamp();
  entry += ' ';
  entry += repaired;
  _lines.push_back(std::move(entry));
  while (_lines.size() > _max) _lines.pop_front();
}

std::string Journal::Text() const {
  std::lock_guard lock(_mu);
  std::string out;
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += _lines[i];
  }
  return out;
}

void Journal::Clear() {
  std::deque<std::string> dropped;
  {
    std::lock_guard lock(_mu);
    dropped.swap(_lines);
  }
}

std::vector<std::string> Journal::Lines() const {
  std::lock_guard lock(_mu);
  return {_lines.begin(), _lines.end()};
}

}  // namespace korvel::core::journal
