/*
 * Decides whether an end mark is new for a trial by combining the marks in memory with the stored
 * entry. claim starts a coroutine that reads the preference and lets adoptStored take over an
 * entry for a different trial. It then drops the marks if the claimed trial is not the one held,
 * tests for the mark, and writes the whole entry back when the mark was missing.
 */
#include "app/features/nopay/state/controller/nopay_end_trace_ledger.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/json/json.h"
#include "lib/json/reader.h"

namespace korvel::app {

namespace async = toolkit::async;

std::string_view nameOf(NopayEndMark mark) {
  switch (mark) {
    case NopayEndMark::postEndNet:
      return "postEndNet";
    case NopayEndMark::selfStopped:
      return "selfStopped";
  }
  return "postEndNet";
}

namespace {

// The integer part of a JSON number, none for anything else or a number beyond 64 bits.
std::optional<std::int64_t> integerPart(const json::Json& value) {
  if (value.is_number_integer()) {
    // Converting a larger unsigned value to int64 would wrap to a negative id.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // The bounds lie just inside the int64 range (about 9.223e18), because casting a double
    // outside it is undefined. 42.9 passes as 42.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace

NopayEndTraceLedger::NopayEndTraceLedger(PreferencesSource preferences) : _preferences(std::move(preferences)) {
  if (!_preferences) _preferences = [] { return Preferences::getInstance(); };
}

async::Future<bool> NopayEndTraceLedger::claim(std::int64_t trialId, NopayEndMark mark) {
  // The ledger must be owned by a shared_ptr; the copy passed here keeps it alive across the
  // awaits.
  return claimTask(shared_from_this(), trialId, mark);
}

void NopayEndTraceLedger::adoptStored(const std::string& text) {
  const std::optional<json::Json> stored = json::readBounded(text, kMaxStoredBytes);
  if (!stored || !stored->is_object()) return;
  const auto trial = stored->find("trial");
  if (trial == stored->end()) return;
  const std::optional<std::int64_t> id = integerPart(*trial);
  // An entry for the trial already held is skipped, so it cannot replace marks in memory that were
  // never written.
  if (!id || id == _trial) return;
  _trial = id;
  _marks.clear();
  const auto marks = stored->find("marks");
  if (marks == stored->end() || !marks->is_array()) return;
  for (const json::Json& item : *marks) {
    if (item.is_string()) _marks.push_back(item.get<std::string>());
  }
}

async::Task<bool> NopayEndTraceLedger::claimTask(std::shared_ptr<NopayEndTraceLedger> self, std::int64_t trialId,
                                                 NopayEndMark mark) {
  std::shared_ptr<Preferences> prefs;
  try {
    prefs = co_await self->_preferences();
    if (prefs) {
      if (std::optional<std::string> text = prefs->getString(kPreferenceKey)) self->adoptStored(*text);
    }
  } catch (...) {
    // An unreadable ledger counts as an empty one.
  }
  if (self->_trial != trialId) {
    self->_trial = trialId;
    self->_marks.clear();
  }
  const std::string name(nameOf(mark));
  // No await lies between this test and the push, so no other claim on the loop can come between
  // them.
  if (std::find(self->_marks.begin(), self->_marks.end(), name) != self->_marks.end()) co_return false;
  self->_marks.push_back(name);
  if (prefs) {
    json::Json entry = json::Json::object();
    entry["trial"] = trialId;
    entry["marks"] = json::Json::array();
    for (const std::string& m : self->_marks) entry["marks"].push_back(m);
    std::string text = entry.dump();
    try {
      std::string key(kPreferenceKey);
      co_await prefs->setString(key, text);
    } catch (...) {
      // The mark holds in memory for this run.
    }
  }
  co_return true;
}

}  // namespace korvel::app
