// The trigger's registry of records, its clock and revision, and what one record says of
// itself. The feeders are in autofix_trigger_records.cpp, the decision in
// autofix_trigger_reason.cpp.

#include "app/services/autofix/autofix_trigger.h"

#include <algorithm>
#include <memory>

#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

// Records are handed out by reference, so each lives in a node of its own.
std::map<std::string, std::unique_ptr<AutofixTrigger>>& registry() {
  // Never deleted, so records handed out earlier stay usable while other static objects are
  // destroyed at exit.
  static auto* map = new std::map<std::string, std::unique_ptr<AutofixTrigger>>;
  return *map;
}

}  // namespace

// "free:a" and "free:b" both give "free:saved", which maps to itself, so applying this to a key
// already mapped changes nothing.
std::string AutofixTrigger::_key(const std::string& serviceId) {
  return serviceId.starts_with("free:") ? std::string(kFreeKey) : serviceId;
}

AutofixTrigger& AutofixTrigger::of(const std::string& serviceId) {
  // The lookup inserts an empty slot for a new key, which the next line must fill. Plain new is
  // used because the constructor is private and make_unique could not call it.
  std::unique_ptr<AutofixTrigger>& slot = registry()[_key(serviceId)];
  if (!slot) slot.reset(new AutofixTrigger());
  return *slot;
}

AutofixTrigger* AutofixTrigger::_find(const std::string& serviceId) {
  const auto it = registry().find(_key(serviceId));
  return it == registry().end() ? nullptr : it->second.get();
}

AutofixTrigger& AutofixTrigger::instance() {
  static auto* shared = new AutofixTrigger();
  return *shared;
}

std::optional<std::string> AutofixTrigger::lastProtocolFor(const std::string& serviceId) const {
  // Looks in the shared registry, not in the fields of the instance it is called on.
  const AutofixTrigger* record = _find(serviceId);
  return record ? record->lastProtocol() : std::nullopt;
}

RevisionCounter& AutofixTrigger::revision() {
  static auto* counter = new RevisionCounter;
  return *counter;
}

time::WallTime AutofixTrigger::now() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->clock().wallNow();
  return time::SystemClock::instance().wallNow();
}

std::optional<AutofixTriggerReason> AutofixTrigger::localReason() {
  if (_gaveUp) return AutofixTriggerReason::tunnelDead;
  _prune(now());
  if (!_failureTimes.empty()) return AutofixTriggerReason::connectFailed;
  return std::nullopt;
}

// Connected at 100 and found without traffic at 130 gives true. A disconnect at 150 turns it
// false, and a reconnect at 160 keeps it false until a new check finds traffic missing.
bool AutofixTrigger::deadInSession() const {
  if (!_noTrafficAt) return false;
  if (_disconnectedAt && *_noTrafficAt <= *_disconnectedAt) return false;
  if (_connectedAt && *_noTrafficAt < *_connectedAt) return false;
  return true;
}

std::vector<AutofixProtocolOutcome> AutofixTrigger::protocols() const {
  std::vector<AutofixProtocolOutcome> out;
  out.reserve(_outcomes.size());
  for (const auto& [protocol, outcome] : _outcomes) out.push_back(outcome);
  // The map yields the outcomes in protocol name order, and the stable sort keeps that order for
  // equal times.
  std::stable_sort(out.begin(), out.end(),
                   [](const AutofixProtocolOutcome& a, const AutofixProtocolOutcome& b) { return a.at > b.at; });
  return out;
}

std::optional<std::string> AutofixTrigger::lastProtocol() const {
  if (_recentProtocol && !_recentProtocol->empty()) return _recentProtocol;
  const std::vector<AutofixProtocolOutcome> newestFirst = protocols();
  if (!newestFirst.empty()) return newestFirst.front().protocol;
  return std::nullopt;
}

bool AutofixTrigger::_fresh(time::WallTime at) const { return _freshUntil && at <= *_freshUntil; }

void AutofixTrigger::_prune(time::WallTime at) {
  // A failure exactly 600 s old still counts; at 601 s it is dropped.
  std::erase_if(_failureTimes, [&](time::WallTime failure) { return failure < at - kFailureWindow; });
}

void AutofixTrigger::countFailure(time::WallTime at) {
  // The gap is measured from the last counted failure, not the last attempt: failures at 0, 10 and
  // 20 s count as two, those at 0 and 20.
  if (_failureTimes.empty() || at - _failureTimes.back() >= kFailureSpacing) _failureTimes.push_back(at);
}

void AutofixTrigger::store(AutofixProtocolOutcome outcome) {
  // The key is a copy, because moving the name out of the outcome could leave the stored outcome
  // without its protocol.
  std::string protocol = outcome.protocol;
  _outcomes.insert_or_assign(std::move(protocol), std::move(outcome));
}


std::optional<time::WallTime>& AutofixTrigger::_offlineUntil() {
  static auto* until = new std::optional<time::WallTime>;
  return *until;
}

bool AutofixTrigger::_offline(time::WallTime at) { return _offlineUntil() && at <= *_offlineUntil(); }

// Destroys the records, so references obtained from of() must not be used afterwards. The revision
// counter keeps its value and is not raised.
void AutofixTrigger::resetRecords() {
  registry().clear();
  _offlineUntil().reset();
}

}  // namespace korvel::app
