#include "app/services/api/speed_server_clock.h"

#include "lib/text/number_text.h"
#include "lib/time/http_date.h"

namespace korvel::app {

void SpeedServerClock::observe(const SpeedClockObservation& o) {
  if (o.url.rfind("https://", 0) != 0) return;
  if (!o.requestBase || *o.requestBase != o.currentBase) return;
  if (o.status < 200 || o.status > 299) return;
  if (o.elapsed < time::Duration::zero() || o.elapsed > kMaxElapsed) return;
  if (o.age && text::isWholeNumber(*o.age)) return;
  if (!o.date) return;
  const std::optional<time::MicroTime> parsed = time::parseHttpDate(*o.date, _clock.wallNow());
  if (!parsed) return;
  const std::optional<time::WallTime> server = time::toWallTime(*parsed);
  if (!server || time::formatHttpDate(*server) != *o.date) return;
  _sample = SpeedClockSample{*server, _clock.now(), *o.requestBase};
}

}  // namespace korvel::app
