/*
 * Forwards events to the outbox and, from those same events plus the start and connect replies,
 * builds up the state of the current pick. onStart creates the probe rows; probe results then find
 * their row by label and fill it in, while the connect, check and finish events set the exit,
 * entry, chips and flags. A result whose label has no row fills in nothing, so onStart has to run
 * before the probes report. view copies the state out, and reset empties it between picks.
 */
#include "app/features/nopay/events/feed/nopay_feed.h"

#include <algorithm>

#include "app/features/nopay/offer/records/nopay_route_node.h"
#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/services/locations/location_rtt_cache.h"

namespace korvel::app {
namespace {

// Non-object props and a missing key both give null. The pointer refers into `props`, so it must
// not outlive it.
const json::Json* member(const json::Json& props, std::string_view key) {
  if (!props.is_object()) return nullptr;
  const auto it = props.find(key);
  return it == props.end() ? nullptr : &*it;
}

std::optional<std::string> text(const json::Json& props, std::string_view key) {
  const json::Json* m = member(props, key);
  if (!m || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

// Strict: an absent key, the number 1 and the text "true" all read as false.
bool isTrue(const json::Json& props, std::string_view key) {
  const json::Json* m = member(props, key);
  return m && m->is_boolean() && m->get<bool>();
}

// A number, its fraction dropped; none for anything else.
std::optional<std::int64_t> wholeMs(const json::Json& props, std::string_view key) {
  const json::Json* m = member(props, key);
  if (!m || !m->is_number()) return std::nullopt;
  if (m->is_number_float()) {
    const double d = m->get<double>();
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too. 84.7
    // passes and becomes 84; a double too large for the integer type never reaches the cast.
    if (!(d > -9e15 && d < 9e15)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return m->get<std::int64_t>();
}

template <class Node>
NopayPlace placeOf(const Node& node) {
  return {.country = node.country, .countryName = node.countryName, .cityName = node.cityName};
}

}  // namespace

NopayFeed::NopayFeed(std::shared_ptr<NopayEvents> outbox, LatencyRecorder recordLatency)
    : _outbox(std::move(outbox)), _recordLatency(std::move(recordLatency)) {
  if (!_recordLatency) {
    _recordLatency = [](const std::string& region, std::int64_t ms) {
      // The time is narrowed to int here, so one above INT32_MAX is recorded as INT32_MAX instead
      // of wrapping.
      LocationRttCache::record(region, static_cast<int>(std::min<std::int64_t>(ms, INT32_MAX)),
                               LocationRttCache::kSourceNopayPick);
    };
  }
}

void NopayFeed::log(std::string name, json::Json props) {
  // The outbox goes first, so a failure in observe cannot cost the event. It is given copies
  // because observe still reads both values below.
  if (_outbox) _outbox->log(name, props);
  bool changed = false;
  try {
    changed = observe(name, props);
  } catch (...) {
    // The picture is a view of the events; a failure reading one never reaches the logger.
  }
  if (changed) notifyListeners();
}

// The pointer goes into the vector: adding a row or clearing the rows can leave it dangling, so
// use it at once.
NopayProbeRow* NopayFeed::row(std::string_view label) {
  auto it = std::find_if(_rows.begin(), _rows.end(), [&](const auto& r) { return r.first == label; });
  return it == _rows.end() ? nullptr : &it->second;
}

void NopayFeed::addRow(const std::string& label, NopayProbeRow r) {
  if (!row(label)) _rows.emplace_back(label, std::move(r));
}

bool NopayFeed::observe(std::string_view name, const json::Json& props) {
  if (name == "nopay_probe_result") {
    const std::optional<std::string> candidate = text(props, "candidate");
    if (NopayProbeRow* r = candidate ? row(*candidate) : nullptr) {
      r->ok = isTrue(props, "ok");
      r->ms = wholeMs(props, "ms");
      const std::optional<std::string> region = text(props, "region");
      // Entry rows are left out: their time is kept in the row but not recorded under a region.
      if (*r->ok && r->kind == "single" && r->ms && region) _recordLatency(*region, *r->ms);
      // Checked after this row is filled, so the last outstanding answer is the one that completes
      // the probing. Rows without a time count as 0: times of 84, none and 130 give a slowest of
      // 130.
      const bool all = std::all_of(_rows.begin(), _rows.end(), [](const auto& x) { return x.second.ok.has_value(); });
      if (all) {
        _answered = true;
        std::int64_t slowest = 0;
        for (const auto& [label, x] : _rows) slowest = std::max(slowest, x.ms.value_or(0));
        _slowestMs = slowest;
      }
    }
    return true;
  }
  if (name == "nopay_pair_fallback") {
    _pair = true;
    _answered = true;
    return true;
  }
  if (name == "nopay_connect_attempt") {
    _connected = false;
    // The chips describe checks on the previous route, so a new attempt starts without them.
    _chips.clear();
    const std::optional<std::string> mode = text(props, "mode");
    if (mode == "single") {
      const std::optional<std::string> candidate = text(props, "candidate");
      if (const NopayProbeRow* r = candidate ? row(*candidate) : nullptr) _exit = r->place;
    } else if (mode == "pair") {
      // This branch takes just the entry from the event; the exit of a pair is set by onConnect.
      _pair = true;
      const std::optional<std::string> entry = text(props, "entry");
      if (const NopayProbeRow* r = entry ? row(*entry) : nullptr) {
        _entry = r->place;
        _entryMs = r->ms;
      }
    }
    _answered = true;
    return true;
  }
  if (name == "nopay_connect_result") {
    if (isTrue(props, "ok")) _connected = true;
    return true;
  }
  if (name == "nopay_checks_result") {
    // Results can arrive over several events, so they are merged key by key: a key seen earlier
    // stays unless this event carries it again, in which case the newer value replaces it.
    json::Json merged = _lastChecks ? *_lastChecks : json::Json::object();
    if (props.is_object()) {
      for (const auto& [key, value] : props.items()) merged[key] = value;
    }
    _lastChecks = std::move(merged);
    for (NopayCheckCategory category : {NopayCheckCategory::foreign, NopayCheckCategory::video, NopayCheckCategory::social,
                                        NopayCheckCategory::messenger, NopayCheckCategory::localDirect,
                                        NopayCheckCategory::speed}) {
      // Reads this event rather than the merged copy, so a category the event does not mention
      // keeps the chip it had.
      const json::Json* result = member(props, nopayCheckEventKey(category));
      if (!result || !result->is_object()) continue;
      if (isTrue(*result, "ok")) {
        _chips[category] = NopayChipState::ok;
      } else if (text(*result, "err") == "unchecked") {
        _chips[category] = NopayChipState::unverified;
      } else {
        // Reached also when the result has neither a true "ok" nor an "err".
        _chips[category] = NopayChipState::failed;
      }
    }
    return true;
  }
  if (name == "nopay_pick_finished") {
    _answered = true;
    if (text(props, "decision") == "pair") _pair = true;
    return true;
  }
  return false;
}

// Singles are added before entries and addRow keeps the first row of a label, so an entry sharing
// a single's label gets no row of its own and that row stays "single".
void NopayFeed::onStart(const NopayStart& start) {
  _start = start;
  _rows.clear();
  for (const auto& c : start.singles) {
    if (c) addRow(c->label, {.place = placeOf(*c), .kind = "single"});
  }
  if (start.pairAvailable) {
    for (const auto& e : start.entries) {
      if (e) addRow(e->label, {.place = placeOf(*e), .kind = "entry"});
    }
  }
  notifyListeners();
}

void NopayFeed::onConnect(const NopayConnect& connect) {
  _connect = connect;
  if (connect.route.exit) _exit = placeOf(*connect.route.exit);
  if (connect.mode == NopayMode::pair && connect.route.entry) {
    _entry = placeOf(*connect.route.entry);
    // A time already taken from the connect attempt event is kept; otherwise the entry's probe row
    // supplies it, if there is one.
    if (!_entryMs) {
      if (const NopayProbeRow* r = row(connect.route.entry->label)) _entryMs = r->ms;
    }
    _pair = true;
  }
  notifyListeners();
}

void NopayFeed::reset() {
  _rows.clear();
  _chips.clear();
  _answered = false;
  _pair = false;
  _connected = false;
  _slowestMs.reset();
  _exit.reset();
  _entry.reset();
  _entryMs.reset();
  _lastChecks.reset();
  notifyListeners();
}

void NopayFeed::clearChecks() {
  // With nothing to drop, the listeners are not woken.
  if (_chips.empty() && !_lastChecks) return;
  _chips.clear();
  _lastChecks.reset();
  notifyListeners();
}

NopayPickView NopayFeed::view(std::string homeCountryCode, std::string homeCountryName) const {
  NopayPickView v;
  v.homeCountryCode = std::move(homeCountryCode);
  v.homeCountryName = std::move(homeCountryName);
  v.probes = _rows;
  v.answered = _answered;
  v.slowestMs = _slowestMs;
  v.pair = _pair;
  v.exit = _exit;
  v.entry = _entry;
  v.entryMs = _entryMs;
  v.connected = _connected;
  return v;
}

}  // namespace korvel::app
