#include "app/services/api/speed_server_clock.h"

#include "app/services/api/speed_recovery_failure.h"
#include "lib/text/number_text.h"
#include "lib/time/http_date.h"

namespace korvel::app {

namespace {

// An answer with an "Age" other than 0 came out of a cache: its "Date" is not the server's now.
bool servedFresh(const std::optional<std::string>& age) {
  if (!age) return true;
  const std::optional<std::uint64_t> seconds = text::wholeNumber(*age);
  return seconds && *seconds == 0;
}

}  // namespace

void SpeedServerClock::observe(const SpeedClockObservation& o) {
  if (o.url.rfind("https://", 0) != 0) return;
  if (!o.requestBase || *o.requestBase != o.currentBase) return;
  if (o.status < 200 || o.status > 299) return;
  if (o.elapsed < time::Duration::zero() || o.elapsed > kMaxElapsed) return;
  if (!servedFresh(o.age)) return;
  if (!o.date) return;
  const std::optional<time::MicroTime> parsed = time::parseHttpDate(*o.date, _clock.wallNow());
  if (!parsed) return;
  const std::optional<time::WallTime> server = time::toWallTime(*parsed);
  if (!server || time::formatHttpDate(*server) != *o.date) return;
  _sample = SpeedClockSample{*server, _clock.now(), o.currentBase};
}

time::WallTime SpeedServerClock::current(const std::string& base) const {
  if (!_sample || _sample->base != base) throw SpeedRecoveryFailure("clock_unavailable");
  const time::Duration since = _clock.now() - _sample->observedAt;
  if (since < time::Duration::zero() || since > kTrustedFor) throw SpeedRecoveryFailure("clock_unavailable");
  return _sample->serverTime + since;
}

std::int64_t SpeedServerClock::fixedDeadline(const std::string& base) const {
  return unixSecondsFloor(current(base) + kDeadlineAhead);
}

std::int64_t unixSecondsFloor(time::WallTime t) {
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace korvel::app
