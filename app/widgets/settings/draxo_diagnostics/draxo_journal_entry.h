#pragma once

// DraxoJournalEntry: one line of the tunnel core's diagnostic journal split for display into
// its time stamp, its message and its trailing key=value fields.
//
//   DraxoJournalEntry e = DraxoJournalEntry::parse("12-31 23:59:59.250 step done, a=1 b=x");
//   e.time      // "12-31 23:59:59.250"
//   e.message   // "step done"
//   e.fields    // {("a", "1"), ("b", "x")}
//
// The fields are taken only when the line ends in an unbroken run of key=value tokens after
// at least one message word; otherwise the whole line (without its time stamp) is the
// message. Never fails.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::app {

struct DraxoJournalEntry {
  // "MM-DD hh:mm:ss" with an optional fraction, when the line starts with one.
  std::optional<std::string> time;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;

  static DraxoJournalEntry parse(std::string_view line);
  bool operator==(const DraxoJournalEntry&) const = default;
};

}  // namespace korvel::app
