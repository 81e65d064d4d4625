#include "native/draxo/split/block/blocked_log.h"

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
  std::lock_guard lock(_mu);
  const time::WallTime now = _clock.wallNow();
  ++_seq;
  for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
    if (it->Host != host || it->Rule != rule || !(now - it->At < kSplitBlockedMerge)) continue;
    BlockedEvent event = std::move(*it);
    _events.erase(std::next(it).base());
    event.Count += 1;
    event.At = now;
    event.Seq = _seq;
    event.Page = event.Page || page;
    if (!source.empty()) event.Source = std::string(source);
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
      item["at"] = formatRfc3339At(it->At, _offset(it->At));
      item["first"] = formatRfc3339At(it->First, _offset(it->First));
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

std::string formatRfc3339At(time::WallTime t, std::chrono::seconds offset) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(t - seconds).count();
  const time::CivilTime civil =
      time::toCivil(std::chrono::time_point_cast<std::chrono::microseconds>(seconds + offset));
  std::string out;
  time::appendZeroPadded(out, civil.year, 4);
  time::appendMonthToSecond(out, civil);
  if (nanos != 0) {
    std::string fraction;
    time::appendZeroPadded(fraction, nanos, 9);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.';
    out += fraction;
  }
  if (offset.count() == 0) {
    out += 'Z';
    return out;
  }
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(offset).count();
  const auto magnitude = minutes < 0 ? -minutes : minutes;
  out += minutes < 0 ? '-' : '+';
  time::appendZeroPadded(out, magnitude / 60, 2);
  out += ':';
  time::appendZeroPadded(out, magnitude % 60, 2);
  return out;
}

blockedLog& splitBlockedLog() {
  static blockedLog* log = new blockedLog(time::SystemClock::instance());
  return *log;
}

}  // namespace korvel::core::split

namespace korvel::core::split {

std::string BlockedEvents(const blockedLog* liveHistory) {
  return liveHistory ? liveHistory->json() : splitBlockedLog().json();
}

void ClearBlockedEvents(blockedLog* liveHistory) {
  if (liveHistory) liveHistory->clear();
  splitBlockedLog().clear();
}

}  // namespace korvel::core::split
