#pragma once

// ReminderLog: the log of fired local reminders. Kept in memory until the reminders are
// scheduled and stored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

struct Reminder {
  int id = 0;
  std::string category;
  std::string title;
  std::string body;
  std::string payload;
  std::int64_t fireTimeMs = 0;            // UTC milliseconds
  std::optional<std::int64_t> readTimeMs; // UTC milliseconds
  bool hidden = false;
};

class ReminderLog {
 public:
  static ReminderLog& instance() {
    static auto* log = new ReminderLog;
    return *log;
  }

  void add(Reminder reminder) { _entries.push_back(std::move(reminder)); }
  void remove(int id) { std::erase_if(_entries, [id](const Reminder& r) { return r.id == id; }); }
  std::optional<Reminder> find(int id) const {
    for (const Reminder& r : _entries) {
      if (r.id == id) return r;
    }
    return std::nullopt;
  }
  // Marks the logged reminder with the same id read at `nowMs` (once).
  void markRead(const Reminder& reminder, std::int64_t nowMs) {
    for (Reminder& r : _entries) {
      if (r.id == reminder.id && !r.readTimeMs) r.readTimeMs = nowMs;
    }
  }
  const std::vector<Reminder>& entries() const { return _entries; }
  void clear() { _entries.clear(); }

 private:
  std::vector<Reminder> _entries;
};

}  // namespace korvel::app
