/*
 * Follows one network change or wake from its start to the action taken and records a single event
 * about it. begin() reads the link-drop count as a baseline and hands out a shared object;
 * noteStatus() and takeSnapshot() add what is seen meanwhile, and finish() computes the difference
 * and records it. The coroutines hold a shared pointer to the check, so it outlives its owner's
 * release while they wait. _finished and _snapshot are tested again after each reading, because
 * another call may have set them during the wait.
 */
#include "app/services/quality/tunnel/tunnel_network_check.h"

#include <algorithm>
#include <chrono>

#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/draxo_quality_sample.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using namespace std::chrono_literals;

// Bounds the raw reply inside _quality(). The shorter bound below wraps the whole of _quality() in
// _read(), so the 3 s limit takes effect only for the baseline reading in begin().
constexpr time::Duration kQualityBound = 3s;
constexpr time::Duration kSnapshotBound = 1s;
constexpr std::int64_t kMaxLinkDropsDelta = 1048576;

// Gives a count only for a whole number from 0 to INT64_MAX. A missing key, a negative number, a
// fraction or a string gives none, so one odd field does not spoil the other.
std::optional<std::int64_t> countAt(const json::Json& reply, const char* key) {
  const auto it = reply.find(key);
  if (it == reply.end()) return std::nullopt;
  // Unsigned values are handled first so that the range check comes before the cast; a value above
  // INT64_MAX would otherwise turn negative.
  if (it->is_number_unsigned()) {
    const std::uint64_t value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::int64_t>();
  return std::nullopt;
}

// Must be called while an executor is current, since the pointer is dereferenced directly.
time::MonoTime monoNow() { return async::Executor::current()->now(); }

async::Future<json::Json> readReply() {
  TunnelNetworkCheck::Hooks& hooks = TunnelNetworkCheck::hooks();
  return hooks.readQuality ? hooks.readQuality() : readDraxoQuality();
}

// The check's event: through the telemetry (which adds "network" and leaves absent values
// out), and one debug line.
async::Task<void> record(json::Json props) {
  std::string line;
  for (const auto& [key, value] : props.items()) {
    if (!line.empty()) line += ' ';
    // Strings go in without JSON quotes and other values as JSON text, giving a line such as
    // "trigger=wake asleep_s=40". It is built first because the properties are moved away below.
    line += key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
  }
  log::debug("tunnel_network_check", line);
  try {
    TunnelNetworkCheck::Hooks& hooks = TunnelNetworkCheck::hooks();
    // A set hook replaces the telemetry call entirely; the debug line is written either way.
    if (hooks.record) {
      hooks.record(std::move(props));
      co_return;
    }
    const async::Future<void> recording = ConnectionEvents::tunnelNetworkCheck(std::move(props));
    co_await recording;
  } catch (...) {
    // Telemetry never fails what it observes.
  }
}

}  // namespace

// One mutable set for the whole process: a hook set here affects every check that reads
// afterwards, until it is cleared.
TunnelNetworkCheck::Hooks& TunnelNetworkCheck::hooks() {
  static Hooks hooks;
  return hooks;
}

TunnelNetworkCheck::TunnelNetworkCheck(std::string trigger, std::optional<time::Duration> asleep,
                                       time::MonoTime startedAt, std::optional<std::int64_t> linkDropsAtStart)
    : _trigger(std::move(trigger)), _asleep(asleep), _startedAt(startedAt), _linkDropsAtStart(linkDropsAtStart) {}

// Failures and timeouts end as empty fields rather than as an error, so callers need no handling
// of their own for them.
async::Task<TunnelNetworkQuality> TunnelNetworkCheck::_quality() {
  TunnelNetworkQuality quality;
  try {
    const async::Future<json::Json> reading = readReply();
    const async::Future<json::Json> bounded = async::timeout(reading, kQualityBound);
    const json::Json reply = co_await bounded;
    if (reply.is_object()) {
      quality.linkDrops = countAt(reply, "link_drops");
      quality.carriers = countAt(reply, "carriers");
    }
  } catch (...) {
    // A failed or late reading leaves both out.
  }
  co_return quality;
}

async::Task<TunnelNetworkCheck::Snapshot> TunnelNetworkCheck::_read() {
  Snapshot snapshot;
  try {
    const async::Future<TunnelNetworkQuality> reading = _quality().future();
    const async::Future<TunnelNetworkQuality> bounded = async::timeout(reading, kSnapshotBound);
    snapshot.quality = co_await bounded;
  } catch (const async::TimeoutException&) {
    // Only lateness marks a snapshot incomplete. finishTask() relies on the difference: an
    // incomplete reading may be repeated or discarded, while a failed one stands as complete with
    // both counts absent.
    snapshot.complete = false;
  } catch (...) {
    // Any other failure still counts as a complete reading of nothing.
  }
  co_return snapshot;
}

namespace {

// The event is taken by value, so the coroutine owns its copy and does not depend on the reference
// given to begin() once it suspends.
async::Task<std::shared_ptr<TunnelNetworkCheck>> beginTask(NetworkWakeEvent event) {
  // Taken before the baseline reading, so the time that reading needs is included in
  // check_after_s.
  const time::MonoTime startedAt = monoNow();
  const async::Task<TunnelNetworkQuality> reading = TunnelNetworkCheck::_quality();
  const TunnelNetworkQuality quality = co_await reading;
  const bool wake = event.reason == NetworkWakeReason::woke;
  co_return std::make_shared<TunnelNetworkCheck>(wake ? "wake" : "network_change",
                                                 wake ? std::optional<time::Duration>(event.asleep) : std::nullopt,
                                                 startedAt, quality.linkDrops);
}

}  // namespace

async::Future<std::shared_ptr<TunnelNetworkCheck>> TunnelNetworkCheck::begin(const NetworkWakeEvent& event) {
  return beginTask(event).future();
}

// The mark only ever goes up: a disconnect followed by a reconnect still counts as a change.
// Reports after the finish are ignored, as the event is already built.
void TunnelNetworkCheck::noteStatus(bool connected) {
  if (_finished) return;
  if (!connected) _networkStatusChanged = true;
}

async::Future<void> TunnelNetworkCheck::takeSnapshot() {
  std::shared_ptr<TunnelNetworkCheck> self = weak_from_this().lock();
  // The lock fails when no shared pointer owns the check. There is then nothing to keep alive
  // during the wait, so a completed future is returned.
  if (!self) return async::makeReadyFuture();
  return snapshotTask(std::move(self)).future();
}

async::Task<void> TunnelNetworkCheck::snapshotTask(std::shared_ptr<TunnelNetworkCheck> self) {
  if (self->_finished || self->_snapshot) co_return;
  const async::Task<Snapshot> reading = _read();
  Snapshot snapshot = co_await reading;
  // finish() or a second snapshot may have got ahead during the reading. The first one stored
  // wins, and nothing is stored after the finish.
  if (self->_finished || self->_snapshot) co_return;
  self->_snapshot = snapshot;
}

async::Future<void> TunnelNetworkCheck::finish(std::string action, std::string protocol, std::string result,
                                               std::optional<std::string> skipped) {
  std::shared_ptr<TunnelNetworkCheck> self = weak_from_this().lock();
  if (!self) return async::makeReadyFuture();
  return finishTask(std::move(self), std::move(action), std::move(protocol), std::move(result), std::move(skipped))
      .future();
}

async::Task<void> TunnelNetworkCheck::finishTask(std::shared_ptr<TunnelNetworkCheck> self, std::string action,
                                                 std::string protocol, std::string result,
                                                 std::optional<std::string> skipped) {
  if (self->_finished) co_return;
  const bool reconnect = action == "reconnect";
  Snapshot snapshot;
  // Without a snapshot a reading is made now, whatever the action. An incomplete snapshot is read
  // again only when there is no reconnect; with one, a new reading could already describe the new
  // tunnel, so the incomplete one is kept and discarded below.
  if (!self->_snapshot || (!self->_snapshot->complete && !reconnect)) {
    const async::Task<Snapshot> reading = _read();
    snapshot = co_await reading;
    if (self->_finished) co_return;
  } else {
    snapshot = *self->_snapshot;
  }
  // Nothing suspends between the last check of _finished and this line, so of two overlapping
  // finishes on the event loop only one records an event.
  self->_finished = true;
  self->_result = result;
  self->_skipped = skipped;

  // A reconnect's reading counts only when it completed: a late one may show the new tunnel.
  const bool counted = !reconnect || snapshot.complete;
  const TunnelNetworkQuality quality = counted ? snapshot.quality : TunnelNetworkQuality{};
  json::Json props = json::Json::object();
  props["trigger"] = self->_trigger;
  if (self->_asleep) props["asleep_s"] = std::chrono::duration_cast<std::chrono::seconds>(*self->_asleep).count();
  props["result"] = result;
  props["action"] = action;
  if (skipped) props["skipped"] = *skipped;
  props["protocol"] = protocol;
  props["platform"] = "windows";
  // Whole seconds, cut off: a check lasting 2.9 s reports 2.
  props["check_after_s"] = std::chrono::duration_cast<std::chrono::seconds>(monoNow() - self->_startedAt).count();
  if (self->_linkDropsAtStart && quality.linkDrops) {
    // From 10 at the start to 14 now the difference is 4. A counter that began again, say from 10
    // to 3, would give -7 and is reported as 0. Without both readings the key is left out, so an
    // unknown difference is not mistaken for zero.
    props["link_drops_delta"] = std::clamp<std::int64_t>(*quality.linkDrops - *self->_linkDropsAtStart, 0,
                                                         kMaxLinkDropsDelta);
  }
  if (quality.carriers) props["carriers"] = *quality.carriers;
  props["ne_status_changed"] = self->_networkStatusChanged;
  const async::Task<void> recording = record(std::move(props));
  // Awaited so that the future from finish() completes only once the recording has ended; record()
  // swallows its failures, so they do not reach the caller.
  co_await recording;
}

}  // namespace korvel::app
