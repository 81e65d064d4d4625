/*
 * Polls the tunnel core's counters once a minute while a session runs and turns them into three
 * things: periodic and final quality reports, events for lost or moved carriers, and a prompt for
 * a store review. A poll reads one sample, adds it to the session totals and the report window,
 * compares it with the previous one for carrier changes, then reports if the time has come. finish
 * takes a last sample, sends the final report and clears the session. Report and event limits are
 * shared by the whole process. A coroutine can outlive the monitor, so it holds a copy of _alive
 * and checks it after a co_await before touching members again.
 */
#include "app/services/quality/events/tunnel_quality_monitor.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <limits>

#include "app/services/store/review/store_review.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using namespace std::chrono_literals;

constexpr time::Duration kPollPeriod = 60s;
constexpr time::Duration kReadBound = 3s;
constexpr time::Duration kFirstReport = 120s;
constexpr time::Duration kReportStep = 900s;
constexpr time::Duration kFinishWait = 20ms;
constexpr time::Duration kStagesRetry = 1s;
constexpr time::Duration kRehomeGap = 60s;
// At one poll a minute a 900 s step fills about 15 places. The window grows past that when the
// hourly or daily limit refuses a report, since a refused report leaves it uncleared.
constexpr std::size_t kMaxWindow = 40;
// Compared with a strict "greater than", so 20971520 bytes (20 MiB) is the first total that
// passes.
constexpr std::int64_t kRatingTraffic = 20971519;
// Steps of 900 s use up exactly four reports an hour, so an extra report, such as the final one of
// a short session, competes for the same places.
constexpr std::size_t kQualityPerHour = 4;
constexpr std::size_t kQualityPerDay = 100;

// Process-wide, shared by every monitor and kept until the process ends.
struct ProcessLimits {
  std::deque<time::WallTime> qualitySent;
  std::optional<time::WallTime> lastRehome;
};

ProcessLimits& limits() {
  static ProcessLimits value;
  return value;
}

// Growth of a cumulative counter, where a drop counts as none: 300 to 500 gives 200, 500 to 300
// gives 0.
std::int64_t grown(std::int64_t later, std::int64_t earlier) { return later > earlier ? later - earlier : 0; }

// Adds without signed overflow by stopping at the largest value. `b` must not be negative, or the
// subtraction in the check could itself overflow.
std::int64_t sum(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

}  // namespace

TunnelQualityMonitor::TunnelQualityMonitor(Functions functions) : _functions(std::move(functions)) {}

// Clearing the flag tells suspended coroutines and late timer ticks, which share it, that the
// members are gone.
TunnelQualityMonitor::~TunnelQualityMonitor() {
  *_alive = false;
  _timer.reset();
}

// Clears the limits for every monitor in the process, not just one.
void TunnelQualityMonitor::resetProcessLimits() { limits() = ProcessLimits{}; }

time::WallTime TunnelQualityMonitor::nowTime() const {
  if (_functions.now) return _functions.now();
  return async::Executor::current()->clock().wallNow();
}

// A baseline with all counters at 0 and no tunnel generation. The first real sample therefore
// counts in full as growth and is never taken for a restart.
DraxoQualitySample TunnelQualityMonitor::zeroSample() const {
  DraxoQualitySample zero;
  zero.at = nowTime();
  return zero;
}

// Ends any running session first, so a second start does not mix two sessions' totals. A missing
// native method is forgotten here too, and the new session asks for it again.
void TunnelQualityMonitor::start(std::string serviceId) {
  stop();
  _serviceId = std::move(serviceId);
  _protocol = kProtocol;
  const DraxoQualitySample zero = zeroSample();
  _windowBase = zero;
  _rehomePrev = zero;
  _lastTaken = zero;
  _nextReport = zero.at + kFirstReport;
  _nativeMissing = false;
  const std::weak_ptr<bool> alive = _alive;
  _timer = async::Timer::periodic(kPollPeriod, [this, alive] {
    const std::shared_ptr<bool> still = alive.lock();
    if (!still || !*still) return;
    poll().ignore();
  });
}

// Clears the session's state but keeps _lastNetwork, so the network last seen is still there to
// compare with in the next session.
void TunnelQualityMonitor::stop() {
  if (_timer) _timer->cancel();
  _timer.reset();
  _serviceId.reset();
  _protocol.reset();
  _windowBase.reset();
  _window.clear();
  _rehomePrev.reset();
  _sessionRx = 0;
  _sessionTx = 0;
  _sessionCountersOk = true;
  _lastTaken.reset();
  _nextReport.reset();
  _rehomeCount = 0;
  _rehomeCause.reset();
  _rehomeGapMs = 0;
  _carriersLostAt.reset();
  _carriersLostCause.reset();
  _lastErrorCode.reset();
  _batteryOptOn.reset();
}

// Reads one sample, or none on timeout, channel error or unreadable reply; callers see no
// difference between these.
async::Task<std::optional<DraxoQualitySample>> TunnelQualityMonitor::_sample() {
  if (_nativeMissing) co_return std::nullopt;
  const std::shared_ptr<bool> alive = _alive;
  json::Json reply;
  try {
    const async::Future<json::Json> reading = _functions.read ? _functions.read() : readDraxoQuality();
    const async::Future<json::Json> bounded = async::timeout(reading, kReadBound);
    reply = co_await bounded;
  } catch (const toolkit::channels::MethodNotImplemented&) {
    // A method the runner lacks will not appear by asking again, so later reads return at once
    // until the next start. Other errors may pass and are retried at the next poll.
    if (*alive) _nativeMissing = true;
    co_return std::nullopt;
  } catch (...) {
    co_return std::nullopt;
  }
  if (!*alive) co_return std::nullopt;
  try {
    co_return DraxoQualitySample::parse(reply, nowTime());
  } catch (...) {
    co_return std::nullopt;
  }
}

async::Task<void> TunnelQualityMonitor::poll() {
  // A tick that comes while a poll is still waiting is dropped, not queued, so two polls never
  // update the totals at once.
  if (!_serviceId || _busy) co_return;
  _busy = true;
  const std::shared_ptr<bool> alive = _alive;
  std::exception_ptr failure;
  try {
    const async::Task<void> body = _pollBody(*_serviceId);
    co_await body;
  } catch (...) {
    // The error is kept until _busy is cleared; otherwise one failed poll would block the later
    // ones and leave finish waiting.
    failure = std::current_exception();
  }
  if (*alive) _busy = false;
  if (failure) std::rethrow_exception(failure);
}

async::Task<void> TunnelQualityMonitor::_pollBody(std::string serviceId) {
  const std::shared_ptr<bool> alive = _alive;
  const async::Task<std::optional<DraxoQualitySample>> sampling = _sample();
  const std::optional<DraxoQualitySample> sample = co_await sampling;
  // The session may have been stopped or replaced while the core was asked. A sample belonging to
  // another service id is dropped.
  if (!*alive || !sample || _serviceId != serviceId || !sample->live) co_return;

  // Must come before the report, which takes its time and next baseline from the window's last
  // sample. _rehome keeps its own previous sample, so replacing _lastTaken here hides nothing from
  // it.
  _take(*sample);
  // _lastErrorCode stays set until the session ends, so a single error rules out the review prompt
  // for the rest of it.
  if (!_lastErrorCode && sample->carriers > 0) {
    const std::int64_t traffic = std::max(sum(_sessionRx, _sessionTx), sum(sample->rxBytes, sample->txBytes));
    if (traffic > kRatingTraffic) {
      const std::weak_ptr<bool> weak = _alive;
      // The callback may run later, so it holds only a weak reference and answers true only while
      // this monitor lives and serves the same service id.
      StoreReview::onSessionTraffic(traffic, [this, weak, serviceId] {
        const std::shared_ptr<bool> still = weak.lock();
        return still && *still && _serviceId == serviceId;
      });
    }
  }
  const async::Task<void> rehoming = _rehome(*sample);
  co_await rehoming;
  if (!*alive) co_return;
  if (_nextReport && sample->at >= *_nextReport) {
    const async::Task<void> reporting = _report(false);
    co_await reporting;
    if (!*alive || !_nextReport) co_return;
    while (*_nextReport <= sample->at) *_nextReport += kReportStep;
  }
}

void TunnelQualityMonitor::_take(const DraxoQualitySample& sample) {
  if (_lastTaken) {
    const DraxoQualitySample& earlier = *_lastTaken;
    // A new tunnel instance counts from 0, so its whole reading is added. With 900 bytes before
    // and 200 after a restart, 200 is added; comparing the two would have given 0.
    const bool restart = sample.restartedSince(earlier);
    if (restart) {
      _sessionRx = sum(_sessionRx, sample.rxBytes);
      _sessionTx = sum(_sessionTx, sample.txBytes);
    } else {
      // Within one instance, a counter that fell, a changed carrier count or newly moved flows
      // mark the session's byte totals as unreliable. The mark lasts for the session and makes the
      // final report leave them out.
      if (sample.rxBytes < earlier.rxBytes || sample.txBytes < earlier.txBytes ||
          sample.stallCount < earlier.stallCount || sample.kernelRetrans < earlier.kernelRetrans ||
          (earlier.carriers > 0 && sample.carriers != earlier.carriers) || sample.rehomedFlows > earlier.rehomedFlows) {
        _sessionCountersOk = false;
      }
      _sessionRx = sum(_sessionRx, grown(sample.rxBytes, earlier.rxBytes));
      _sessionTx = sum(_sessionTx, grown(sample.txBytes, earlier.txBytes));
    }
  }
  _lastTaken = sample;
  _window.push_back(sample);
  if (_window.size() > kMaxWindow) _window.erase(_window.begin());
  if (sample.lastErrorCode) _lastErrorCode = sample.lastErrorCode;
  if (sample.batteryOptOn) _batteryOptOn = sample.batteryOptOn;
}

std::string TunnelQualityMonitor::_causeFrom(const std::optional<std::string>& errorCode) {
  if (!errorCode) return "other";
  const std::string& code = *errorCode;
  if (code == "server_close" || code == "limit_exceeded" || code == "idle_timeout" || code == "auth") {
    return "server_close";
  }
  if (code == "network") return "rto";
  return "other";
}

// Finds why carriers changed since the previous sample. Losing all of them is not counted at once:
// the time and cause are kept until a carrier returns, so that the gap can be measured.
async::Task<void> TunnelQualityMonitor::_rehome(DraxoQualitySample sample) {
  const std::shared_ptr<bool> alive = _alive;
  const std::optional<DraxoQualitySample> previous = std::exchange(_rehomePrev, sample);
  if (!previous) co_return;
  std::optional<std::string> cause;
  if (sample.restartedSince(*previous)) {
    // The new instance may not know the error that ended the old one, so the previous sample's
    // code stands in.
    cause = _causeFrom(sample.lastErrorCode ? sample.lastErrorCode : previous->lastErrorCode);
    // Copied before _net, which overwrites _lastNetwork with the answer; afterwards there would be
    // nothing to compare.
    const std::optional<std::string> before = _lastNetwork;
    const async::Task<std::optional<std::string>> asking = _net();
    const std::optional<std::string> network = co_await asking;
    if (!*alive) co_return;
    if (network && before && *network != *before) cause = "network_change";
  } else if (sample.rehomedFlows > previous->rehomedFlows) {
    cause = "stall";
  } else if (sample.carriers == 0 && previous->carriers >= 1) {
    if (!_carriersLostAt) _carriersLostAt = sample.at;
    _carriersLostCause = _causeFrom(sample.lastErrorCode);
  } else if (sample.carriers < previous->carriers) {
    cause = _causeFrom(sample.lastErrorCode);
  }
  // Lost in the 12:00:00 sample and back in the 12:01:00 one gives 60000 ms, so the gap is only as
  // exact as the polls. A cause already found for this sample wins over the remembered one, and
  // the change is counted once.
  if (sample.carriers > 0 && _carriersLostAt) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(sample.at - *_carriersLostAt).count();
    _rehomeGapMs = std::max<std::int64_t>(_rehomeGapMs, gap);
    _carriersLostAt.reset();
    if (!cause) cause = _carriersLostCause.value_or("other");
    _carriersLostCause.reset();
  }
  if (cause) {
    ++_rehomeCount;
    _rehomeCause = cause;
  }
  const async::Task<void> flushing = _flushRehome(sample.at);
  co_await flushing;
}

// Runs on every poll, even without a new change, so that changes held back by the minute's gap go
// out later as one event with their count, longest gap and latest cause.
async::Task<void> TunnelQualityMonitor::_flushRehome(time::WallTime at) {
  if (_rehomeCount == 0) co_return;
  ProcessLimits& process = limits();
  if (process.lastRehome && at - *process.lastRehome < kRehomeGap) co_return;
  // The slot is claimed and the counters are reset before the network is asked, so a change that
  // arrives during the wait belongs to the next event.
  process.lastRehome = at;
  json::Json props = json::Json::object();
  props["service_id"] = _serviceId ? json::Json(*_serviceId) : json::Json(nullptr);
  props["protocol"] = _protocol ? json::Json(*_protocol) : json::Json(nullptr);
  props["cause"] = _rehomeCause.value_or("other");
  props["gap_ms"] = _rehomeGapMs;
  props["count"] = _rehomeCount;
  _rehomeCount = 0;
  _rehomeCause.reset();
  _rehomeGapMs = 0;
  const std::shared_ptr<bool> alive = _alive;
  const async::Task<std::optional<std::string>> asking = _net();
  const std::optional<std::string> network = co_await asking;
  if (!*alive) co_return;
  props["network"] = network ? json::Json(*network) : json::Json(nullptr);
  _sendQuietly("carrier_rehome", std::move(props));
}

// Drops stamps a day old or more, then checks both limits. It records nothing; the caller adds the
// stamp once it goes ahead.
bool TunnelQualityMonitor::_allowQuality(time::WallTime t) {
  std::deque<time::WallTime>& sent = limits().qualitySent;
  sent.erase(std::remove_if(sent.begin(), sent.end(), [t](time::WallTime at) { return t - at >= 24h; }), sent.end());
  const std::size_t lastHour =
      static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [t](time::WallTime at) { return t - at < 1h; }));
  return lastHour < kQualityPerHour && sent.size() < kQualityPerDay;
}

// Sends nothing when the window is empty or a limit is reached. In that case the window and its
// baseline stay, and the next report covers the longer span.
async::Task<void> TunnelQualityMonitor::_report(bool final) {
  if (!_windowBase || !_serviceId || _window.empty()) co_return;
  const time::WallTime at = _window.back().at;
  if (!_allowQuality(at)) co_return;
  limits().qualitySent.push_back(at);
  // The window is taken now: a poll that lands while the network is asked starts the next one.
  const DraxoQualitySample base = *_windowBase;
  const std::vector<DraxoQualitySample> window = _window;
  const std::string serviceId = *_serviceId;
  const std::optional<std::string> protocol = _protocol;
  const bool countersOk = _sessionCountersOk;
  const std::int64_t sessionRx = _sessionRx;
  const std::int64_t sessionTx = _sessionTx;
  _windowBase = _window.back();
  _window.clear();

  const std::shared_ptr<bool> alive = _alive;
  const async::Task<std::optional<std::string>> asking = _net();
  const std::optional<std::string> network = co_await asking;
  if (!*alive) co_return;
  json::Json props = json::Json::object();
  props["service_id"] = serviceId;
  props["protocol"] = protocol ? json::Json(*protocol) : json::Json(nullptr);
  props["network"] = network ? json::Json(*network) : json::Json(nullptr);
  json::Json windowProps = qualityWindowProps(base, final, window);
  // The window's byte counts cover only the time since the last report, so a final report replaces
  // them with the session totals, or has none when those are unreliable.
  if (final) {
    windowProps.erase("rx_bytes");
    windowProps.erase("tx_bytes");
  }
  for (auto& [key, value] : windowProps.items()) props[key] = value;
  if (final && countersOk) {
    props["rx_bytes"] = roundToMiB(sessionRx);
    props["tx_bytes"] = roundToMiB(sessionTx);
  }
  _sendQuietly("tunnel_quality", std::move(props));
}

async::Task<std::optional<std::string>> TunnelQualityMonitor::_net() {
  if (!_functions.network) co_return std::nullopt;
  const std::shared_ptr<bool> alive = _alive;
  std::optional<std::string> network;
  try {
    const async::Future<std::optional<std::string>> asking = _functions.network();
    network = co_await asking;
  } catch (...) {
    network.reset();
  }
  // An unknown network counts as no answer and leaves _lastNetwork alone, so a later restart is
  // still compared with the last network actually named.
  if (network && (network->empty() || *network == "unknown")) network.reset();
  if (network && *alive) _lastNetwork = network;
  co_return network;
}

// Catches a throw from the call itself and ignores a later failure of its result. A report that
// fails this way still uses up its place in the limits.
void TunnelQualityMonitor::_sendQuietly(std::string name, json::Json props) {
  if (!_functions.send) return;
  try {
    _functions.send(std::move(name), std::move(props)).ignore();
  } catch (...) {
    // Telemetry never fails what it observes.
  }
}

async::Task<std::optional<TunnelQualityEnd>> TunnelQualityMonitor::finish() {
  if (!_serviceId) co_return std::nullopt;
  const std::shared_ptr<bool> alive = _alive;
  if (_timer) _timer->cancel();
  try {
    // Cancelling the timer does not stop a poll already under way; its sample must be counted
    // before the final one is taken.
    while (_busy) {
      co_await async::delay(kFinishWait);
      if (!*alive) co_return std::nullopt;
    }
    const async::Task<std::optional<DraxoQualitySample>> sampling = _sample();
    const std::optional<DraxoQualitySample> sample = co_await sampling;
    if (!*alive) co_return std::nullopt;
    if (sample && _serviceId) {
      // A live sample from a new instance is left out, and the final report then rests on what the
      // window already holds.
      const bool restart = sample->live && _lastTaken && sample->restartedSince(*_lastTaken);
      if (!restart) {
        _take(*sample);
        const async::Task<void> rehoming = _rehome(*sample);
        co_await rehoming;
        if (!*alive) co_return std::nullopt;
      }
    }
    const async::Task<void> reporting = _report(true);
    co_await reporting;
    if (!*alive) co_return std::nullopt;
  } catch (...) {
    if (!*alive) co_return std::nullopt;
  }
  // Copied before stop, which clears both values. This is also reached after an error above, so
  // the session is closed either way.
  TunnelQualityEnd end{.batteryOptOn = _batteryOptOn, .lastErrorCode = _lastErrorCode};
  stop();
  co_return end;
}

// Reads outside the session's totals and window, and needs no started session. If the DNS or flow
// time is missing it waits a second and reads once more; a failed second read keeps the first
// one's stages.
async::Task<std::map<std::string, std::int64_t>> TunnelQualityMonitor::connectStages() {
  const std::shared_ptr<bool> alive = _alive;
  const async::Task<std::optional<DraxoQualitySample>> first = _sample();
  std::optional<DraxoQualitySample> kept = co_await first;
  if (!kept || !*alive) co_return std::map<std::string, std::int64_t>{};
  if (!kept->stages.count("first_dns_ms") || !kept->stages.count("first_flow_ms")) {
    co_await async::delay(kStagesRetry);
    if (!*alive) co_return kept->stages;
    const async::Task<std::optional<DraxoQualitySample>> second = _sample();
    std::optional<DraxoQualitySample> again = co_await second;
    if (again) kept = std::move(again);
  }
  co_return kept->stages;
}

}  // namespace korvel::app
