/*
 * Runs overlapping probes of a route, decides whether a pass needs a second look, and reports the
 * outcome as analytics events. Foreground checks enter through run and timer ticks through
 * backgroundPass; both build on _pass and hand their result to _remember, which keeps the tallies
 * and the last ok flags. The background pass compares its result with those flags to report only
 * changes, and finish turns them into one closing event and clears them. The moments stored by
 * markConnected and holdAfterResume decide when a pass waits or is skipped.
 */
#include "app/features/nopay/checks/nopay_checks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/features/nopay/checks/http_nopay_head_probe.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "lib/text/utf16.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace async = toolkit::async;
using std::chrono::milliseconds;

namespace {

// For the first look of _passRelooked: with a timeout of 3000 ms the shown categories get 2200 ms,
// while foreign keeps the full 3000.
constexpr milliseconds kShownTimeoutCap{2200};
// For the second look, which only repeats categories that timed out.
constexpr milliseconds kRelookTimeoutCap{1200};
constexpr milliseconds kSpeedQuickCap{1500};
// Counted in UTF-16 units on the trimmed text, before a scheme is added.
constexpr std::size_t kCustomAddressMaxUnits = 200;

// Drops the fraction: 1999.9 ms becomes 1999.
std::int64_t wholeMs(time::Duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }

// The three foreign outcomes as they arrive: the category passes at the second ok.
struct ForeignGather {
  async::Completer<NopayCheckResult> done;
  // In order of arrival, not in target order.
  std::vector<NopayHeadOutcome> all;
  std::vector<NopayHeadOutcome> ok;
  std::size_t expected = 0;

  void add(const NopayHeadOutcome& outcome) {
    // A probe that ends after the verdict is ignored, so the result cannot change once it has been
    // handed out.
    if (done.isCompleted()) return;
    all.push_back(outcome);
    if (outcome.ok) ok.push_back(outcome);
    if (ok.size() >= 2) {
      done.tryComplete(NopayCheckResult{.ok = true, .ms = std::min(ok[0].ms, ok[1].ms)});
      return;
    }
    if (all.size() < expected) return;
    // Reached when every probe has ended with fewer than two ok. The failure takes the longest
    // time and the first code to arrive: ok after 120 ms, "tls" after 400 and "timeout" after 3000
    // give 3000 ms and "tls".
    NopayCheckResult failed{.ok = false, .err = kNopayCheckOther};
    for (const NopayHeadOutcome& each : all) failed.ms = std::max(failed.ms, each.ms);
    for (const NopayHeadOutcome& each : all) {
      if (each.code && !each.code->empty()) {
        failed.err = *each.code;
        break;
      }
    }
    done.tryComplete(std::move(failed));
  }
};

bool hasUnicodeSpace(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Step step = text::decodeUtf8(text, at);
    // Malformed UTF-8 counts as a space, so parseCustomAddress turns such text down as well.
    if (!step.wellFormed || text::isUnicodeSpace(step.codePoint)) return true;
    at += step.length;
  }
  return false;
}

}  // namespace

NopayChecks::NopayChecks(NopayChecksDeps deps) : _deps(std::move(deps)) {
  // The default probe gets the same clock as the passes. When that clock is empty, both fall back
  // to the executor's.
  if (!_deps.probe) _deps.probe = std::make_shared<HttpNopayHeadProbe>(_deps.monotonic);
  _targets = _deps.targets ? *_deps.targets : NopayCheckTargets::instance();
}

NopayChecks::~NopayChecks() = default;

time::Duration NopayChecks::_now() const {
  if (_deps.monotonic) return _deps.monotonic();
  // Without an injected clock this needs a current executor, so callers must run on one.
  return async::detail::requireCurrentExecutor("nopay checks").now().time_since_epoch();
}

void NopayChecks::_log(const std::string& event, const json::Json& props) const {
  if (_deps.log) _deps.log(event, props);
}

async::Future<void> NopayChecks::_wait(milliseconds duration) const {
  if (_deps.delay) return _deps.delay(duration);
  return async::delay(duration);
}

void NopayChecks::configure(std::optional<std::string> countryCode, bool localDirect, bool measureSpeed) {
  _countryCode = std::move(countryCode);
  _localDirect = localDirect;
  _measureSpeed = measureSpeed;
}

std::optional<std::string> NopayChecks::directTarget() const {
  if (!_localDirect) return std::nullopt;
  return NopayCheckTargets::localDirectFor(_targets, _countryCode, _directCheckUrl);
}

time::Duration NopayChecks::markConnected() {
  const time::Duration now = _now();
  // The stored moment only moves forward. The caller gets the time of this call, even if a later
  // moment is already stored.
  if (!_connectedAt || *_connectedAt < now) _connectedAt = now;
  return now;
}

void NopayChecks::holdAfterResume() {
  const time::Duration until = _now() + kResumeHold;
  // A new hold can lengthen the one in force but never shorten it.
  if (!_holdUntil || *_holdUntil < until) _holdUntil = until;
}

async::Task<NopayCheckResult> NopayChecks::_foreign(milliseconds timeout) {
  auto gather = std::make_shared<ForeignGather>();
  // Must be set before the first probe can report: with expected still 0, a single failure would
  // look like the last one and end the category.
  gather->expected = _targets.foreign.size();
  // Without targets nothing would ever call add, and the await below would never end.
  if (gather->expected == 0) co_return NopayCheckResult{.ok = false, .err = kNopayCheckOther};
  for (const std::string& url : _targets.foreign) {
    async::Task<NopayHeadOutcome> probing = _deps.probe->head(url, timeout);
    // The callback shares ownership of the gather, because the third probe may end after this
    // coroutine has returned on the second ok. A probe that throws is counted as "other", so it
    // still adds to the expected number.
    probing.future().onComplete([gather](const async::Future<NopayHeadOutcome>& done) {
      gather->add(done.hasError() ? NopayHeadOutcome{.ok = false, .code = kNopayCheckOther} : done.value());
    });
  }
  async::Future<NopayCheckResult> result = gather->done.future();
  co_return co_await result;
}

async::Task<NopayCheckResult> NopayChecks::_single(std::string url, milliseconds timeout) {
  async::Task<NopayHeadOutcome> probing = _deps.probe->head(std::move(url), timeout);
  const NopayHeadOutcome outcome = co_await probing;
  if (outcome.ok) co_return NopayCheckResult{.ok = true, .ms = outcome.ms};
  // A failed result must carry a code, since timedOut and the event JSON read it; "other" fills in
  // when the probe gave none.
  co_return NopayCheckResult{.ok = false, .ms = outcome.ms, .err = outcome.code.value_or(kNopayCheckOther)};
}

async::Task<NopayCheckResults> NopayChecks::_pass(milliseconds timeout, milliseconds shown) {
  // Read once before any await, so a configure call during the pass does not change which sites it
  // probes.
  const std::optional<std::string> direct = directTarget();
  // All tasks are created before the first one is awaited, so the probes overlap and the pass
  // takes about as long as its slowest category, not the sum.
  async::Task<NopayCheckResult> foreign = _foreign(timeout);
  async::Task<NopayCheckResult> video = _single(_targets.video, shown);
  async::Task<NopayCheckResult> social = _single(_targets.social, shown);
  async::Task<NopayCheckResult> messenger = _single(_targets.messenger, shown);
  std::optional<async::Task<NopayCheckResult>> local;
  if (direct) local = _single(*direct, shown);

  // The awaits follow the result order, whichever probe ends first; NopayCheckResults relies on
  // that order.
  NopayCheckResults results;
  const NopayCheckResult foreignResult = co_await foreign;
  results.emplace_back(NopayCheckCategory::foreign, foreignResult);
  const NopayCheckResult videoResult = co_await video;
  results.emplace_back(NopayCheckCategory::video, videoResult);
  const NopayCheckResult socialResult = co_await social;
  results.emplace_back(NopayCheckCategory::social, socialResult);
  const NopayCheckResult messengerResult = co_await messenger;
  results.emplace_back(NopayCheckCategory::messenger, messengerResult);
  if (local) {
    const NopayCheckResult localResult = co_await *local;
    results.emplace_back(NopayCheckCategory::localDirect, localResult);
  }
  co_return results;
}

bool NopayChecks::looksLikeOutage(const NopayCheckResults& results) {
  // Two or more timeouts point to the connection as a whole; a single one may just be a slow site.
  return std::count_if(results.begin(), results.end(), [](const auto& entry) { return entry.second.timedOut(); }) > 1;
}

async::Task<NopayChecks::Pass> NopayChecks::_passChecked(milliseconds timeout) {
  // Taken before the pass, so the time the probes need does not use up the fresh window.
  const bool fresh = _connectedAt && _now() - *_connectedAt < kFreshWindow;
  async::Task<NopayCheckResults> first = _pass(timeout, timeout);
  NopayCheckResults results = co_await first;
  const bool anyFailed =
      std::any_of(results.begin(), results.end(), [](const auto& entry) { return !entry.second.ok; });
  // Soon after connecting, any failure earns a repeat; later, only several timeouts do. One "tls"
  // failure on an old connection is therefore final at once.
  if (!looksLikeOutage(results) && !(fresh && anyFailed)) co_return Pass{std::move(results), false};
  async::Future<void> waiting = _wait(kRetryDelay);
  co_await waiting;
  // The repeat probes everything again and replaces the first results entirely, including those
  // that had passed. There is no third pass.
  async::Task<NopayCheckResults> second = _pass(timeout, timeout);
  NopayCheckResults again = co_await second;
  co_return Pass{std::move(again), true};
}

async::Task<NopayChecks::Pass> NopayChecks::_passRelooked(milliseconds timeout) {
  async::Task<NopayCheckResults> first = _pass(timeout, std::min(timeout, kShownTimeoutCap));
  NopayCheckResults results = co_await first;
  const std::optional<NopayCheckResult> foreign = nopayCheckResultOf(results, NopayCheckCategory::foreign);
  // A route without a foreign pass fails passesPick anyway, so looking again at the other
  // categories would only cost time.
  if (!foreign || !foreign->ok) co_return Pass{std::move(results), false};

  // Read again after the await. If local-direct was switched off meanwhile, there is no address
  // and its timeout stays as it is.
  const std::optional<std::string> direct = directTarget();
  // places[k] is the index in results that again[k] belongs to. If only video (1) and messenger
  // (3) timed out, places is {1, 3}.
  std::vector<std::size_t> places;
  std::vector<async::Task<NopayCheckResult>> again;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& [category, result] = results[i];
    if (category == NopayCheckCategory::foreign || !result.timedOut()) continue;
    std::optional<std::string> url;
    switch (category) {
      case NopayCheckCategory::video: url = _targets.video; break;
      case NopayCheckCategory::social: url = _targets.social; break;
      case NopayCheckCategory::messenger: url = _targets.messenger; break;
      case NopayCheckCategory::localDirect: url = direct; break;
      default: break;
    }
    if (!url) continue;
    places.push_back(i);
    again.push_back(_single(*url, std::min(timeout, kRelookTimeoutCap)));
  }
  if (again.empty()) co_return Pass{std::move(results), false};
  for (std::size_t k = 0; k < again.size(); ++k) {
    NopayCheckResult second = co_await again[k];
    // Twice too slow: unverified rather than failed.
    if (second.timedOut()) second.err = kNopayCheckUnchecked;
    // Any other second outcome replaces the timeout, be it a pass or a failure such as "refused".
    results[places[k]].second = std::move(second);
  }
  co_return Pass{std::move(results), true};
}

async::Task<NopayCheckRun> NopayChecks::run(NopayCheckRunKind kind, milliseconds timeout, bool settle) {
  if (settle && _connectedAt) {
    const time::Duration settled = *_connectedAt + kSettle;
    const time::Duration now = _now();
    if (settled > now) {
      // Rounded up, so that a remainder of 0.4 ms waits 1 ms and the pass does not start before
      // the settle time is over.
      async::Future<void> settling = _wait(std::chrono::ceil<milliseconds>(settled - now));
      co_await settling;
    }
  }
  // Taken after settling, so the reported ms leaves that wait out.
  const time::Duration start = _now();
  std::optional<async::Task<std::optional<std::int64_t>>> speed;
  if (_measureSpeed) {
    // The speed probe runs beside the pass. With a timeout of 3000 ms it gets 1500, or the full
    // 3000 for a change run.
    const milliseconds bound = kind == NopayCheckRunKind::change ? timeout : std::min(timeout, kSpeedQuickCap);
    speed = _deps.probe->speed(_targets.speed, bound);
  }
  // Re-checks and settled runs may repeat the whole pass; other runs take the shorter route that
  // repeats only timed-out categories.
  const bool checked = kind == NopayCheckRunKind::change || settle;
  async::Task<Pass> passing = checked ? _passChecked(timeout) : _passRelooked(timeout);
  Pass pass = co_await passing;
  std::optional<std::int64_t> mbps;
  // Awaited before the time is read below, so a download that outlasts the pass adds to ms.
  if (speed) mbps = co_await *speed;

  NopayCheckRun result{.kind = kind, .ms = wholeMs(_now() - start), .results = std::move(pass.results), .mbps = mbps};
  _remember(result);
  json::Json props = result.eventProps();
  if (pass.retried) props["retry"] = true;
  _log("nopay_checks_result", props);
  co_return result;
}

void NopayChecks::_remember(const NopayCheckRun& run) {
  ++_runs;
  std::map<NopayCheckCategory, bool> last;
  for (const auto& [category, result] : run.results) {
    // Counts failures by event key over all runs until finish; "unchecked" counts as a failure
    // too.
    if (!result.ok) ++_fails[std::string(nopayCheckEventKey(category))];
    last[category] = result.ok;
  }
  // Replaced as a whole, so a category missing from this run is also gone from the next
  // comparison.
  _last = std::move(last);
}

void NopayChecks::startBackground() {
  // Cancelling first keeps a second call from leaving two timers running.
  _background.cancel();
  _background = async::Timer::periodic(kBackgroundPeriod, [this] {
    // A pass that fails has cleared busy first; its failure goes to the unhandled-error
    // handler and the next tick runs as usual.
    async::Task<void> pass = backgroundPass();
    (void)pass;
  });
}

async::Task<void> NopayChecks::backgroundPass() {
  const time::Duration now = _now();
  // A skipped tick is not made up for; the next tick tests the conditions again.
  if (_busy || (_holdUntil && now < *_holdUntil) || (_connectedAt && now < *_connectedAt + kSettle)) co_return;
  bool connected = true;
  if (_deps.tunnelConnected) {
    try {
      async::Future<bool> asking = _deps.tunnelConnected();
      connected = co_await asking;
    } catch (...) {
      // The native side could not say: go on as connected.
    }
  }
  // _busy is tested again because another background pass may have started while the tunnel state
  // was being asked for.
  if (!connected || _busy) co_return;
  _busy = true;
  std::exception_ptr failure;
  try {
    async::Task<void> body = _backgroundBody();
    co_await body;
  } catch (...) {
    // The exception is kept until _busy is cleared. Left set, it would make every later tick
    // return at once.
    failure = std::current_exception();
  }
  _busy = false;
  if (failure) std::rethrow_exception(failure);
}

async::Task<void> NopayChecks::_backgroundBody() {
  const time::Duration start = _now();
  async::Task<Pass> passing = _passChecked(kBackgroundTimeout);
  Pass pass = co_await passing;
  // Copied after the pass, so a foreground run that finished in the meantime is the baseline.
  const std::optional<std::map<NopayCheckCategory, bool>> last = _last;
  NopayCheckRun result{.kind = NopayCheckRunKind::change, .ms = wholeMs(_now() - start), .results = std::move(pass.results)};
  bool changed = false;
  if (last) {
    for (const auto& [category, entry] : result.results) {
      auto it = last->find(category);
      // Only a flipped ok or a newly present category counts as a change; other times or failure
      // codes do not. Without a baseline nothing is logged, and this result becomes the baseline.
      if (it == last->end() || it->second != entry.ok) changed = true;
    }
  }
  _remember(result);
  if (!changed) co_return;
  json::Json props = result.eventProps();
  if (pass.retried) props["retry"] = true;
  _log("nopay_checks_result", props);
}

void NopayChecks::finish() {
  _background.cancel();
  // The reset at the end brings _runs back to 0, so a second call logs nothing unless another run
  // came in between.
  if (_runs > 0) {
    json::Json props{{"run", "final"}, {"via", "tunnel"}, {"ms", 0}};
    if (_last) {
      for (NopayCheckCategory category : kNopayResultCategories) {
        auto it = _last->find(category);
        // Only the ok flags are remembered, so ms is written as 0 to keep the shape of the other
        // events.
        if (it != _last->end()) props[std::string(nopayCheckEventKey(category))] = json::Json{{"ok", it->second}, {"ms", 0}};
      }
    }
    props["runs"] = _runs;
    json::Json fails = json::Json::object();
    for (const auto& [key, count] : _fails) fails[key] = count;
    props["fails"] = std::move(fails);
    _log("nopay_checks_result", props);
  }
  _runs = 0;
  _fails.clear();
  _last.reset();
}

// Stops the ticks without a closing event; the tallies stay.
void NopayChecks::dispose() { _background.cancel(); }

std::optional<std::string> NopayChecks::parseCustomAddress(const std::string& text) {
  const std::string_view trimmed = text::trimUnicodeSpace(text);
  const std::size_t units = text::utf16Length(trimmed);
  if (units < 1 || units > kCustomAddressMaxUnits || hasUnicodeSpace(trimmed)) return std::nullopt;
  std::string address(trimmed);
  if (address.find("://") == std::string::npos) address = "https://" + address;
  const std::optional<text::Url> url = text::Url::parse(address);
  if (!url || (url->schemeLower() != "https" && url->schemeLower() != "http")) return std::nullopt;
  // An address with a user name or password before the host is turned down.
  if (url->host().empty() || url->userInfo()) return std::nullopt;
  return address;
}

async::Task<NopayCheckResult> NopayChecks::checkCustom(std::string text) {
  const std::optional<std::string> address = parseCustomAddress(text);
  // Unusable text is answered without a probe and without an event.
  if (!address) co_return NopayCheckResult{.ok = false, .ms = 0, .err = kNopayCheckOther};
  async::Task<NopayCheckResult> probing = _single(*address, kCustomTimeout);
  NopayCheckResult result = co_await probing;
  // The event carries neither the address nor the failure code. The result does not go through
  // _remember, so custom checks leave the route's tallies alone.
  _log("nopay_custom_check", json::Json{{"ok", result.ok}, {"ms", result.ms}});
  co_return result;
}

}  // namespace korvel::app
