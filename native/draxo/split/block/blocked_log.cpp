/*
 * Keeps refusals in a deque ordered by their last occurrence, with one mutex over the events and
 * the sequence number. addSourced() either moves a recent matching event to the back with its
 * count raised or appends a new one, then trims the front. json() and events() hand out copies, so
 * callers hold no reference into the log.
 */
#include "native/draxo/split/block/blocked_log.h"

#include "lib/time/rfc3339.h"

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "lib/time/civil_time.h"
#include "lib/time/micro_time.h"
#include "lib/time/system_clock.h"

namespace korvel::core::split {

blockedLog::blockedLog(const time::Clock& clock, time::UtcOffsetAt offset)
    : _clock(clock), _offset(std::move(offset)) {}

void blockedLog::addSourced(std::string_view host, std::string_view rule, std::string_view network, int port,
                            bool page, std::string_view source) {
  // The clock is read under the lock, so sequence numbers are given out in the same order as the
  // times are read.
  std::lock_guard lock(_mu);
  const time::WallTime now = _clock.wallNow();
  ++_seq;
  for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
    // The minute runs from the last occurrence, not the first: refusals at 0, 50 and 100 seconds
    // become one event with count 3. A gap of exactly 60 seconds starts a new one.
    if (it->Host != host || it->Rule != rule || !(now - it->At < kSplitBlockedMerge)) continue;
    BlockedEvent event = std::move(*it);
    // A reverse iterator's base() is one element further on, hence the next(). The erase
    // invalidates the loop's iterators, so this branch must return.
    _events.erase(std::next(it).base());
    event.Count += 1;
    event.At = now;
    event.Seq = _seq;
    event.Page = event.Page || page;
    if (!source.empty()) event.Source = std::string(source);
    // Only 80 or 443 replaces the stored port: 8080 then 443 gives 443, and a later 8080 leaves it
    // so.
    if (port == 80 || port == 443) event.Port = port;
    _events.push_back(std::move(event));
    return;
  }
  _events.push_back(BlockedEvent{_seq, now, now, std::string(host), std::string(rule), port, std::string(network),
                                 page, 1, std::string(source)});
  while (_events.size() > kSplitBlockedKeep) _events.pop_front();
}

std::string blockedLog::json() const {
  json::Json list = json::Json::array();
  {
    std::lock_guard lock(_mu);
    for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
      json::Json item = json::Json::object();
      item["seq"] = it->Seq;
      // The offset is looked up for each moment, so events on either side of a clock change can
      // carry different ones.
      item["at"] = time::formatRfc3339(it->At, _offset(it->At));
      item["first"] = time::formatRfc3339(it->First, _offset(it->First));
      item["host"] = it->Host;
      item["rule"] = it->Rule;
      item["port"] = it->Port;
      item["network"] = it->Network;
      item["page"] = it->Page;
      item["count"] = it->Count;
      if (!it->Source.empty()) item["source"] = it->Source;
      list.push_back(std::move(item));
    }
  }
  auto text = json::writeCompact(list, json::Utf8Policy::ReplaceInvalid);
  return text ? *text : std::string("[]");
}

void blockedLog::clear() {
  std::lock_guard lock(_mu);
  _events.clear();
}

std::vector<BlockedEvent> blockedLog::events() const {
  std::lock_guard lock(_mu);
  return {_events.begin(), _events.end()};
}

blockedLog& splitBlockedLog() {
  static blockedLog* log = new blockedLog(time::SystemClock::instance());
  return *log;
}

}  // namespace korvel::core::split
