/*
 * Compares conditions computed from the new view with the flags kept from the last one, and
 * reports those that went from false to true. A condition that ends and begins again is reported
 * again.
 */
#include "app/features/nopay/home/flow/nopay_flow_moments.h"

namespace korvel::app {

std::vector<NopayFlowMoment> NopayFlowMoments::seen(const NopayHomeView& view) {
  using Kind = NopayFlowMoment::Kind;
  const bool running = view.stage == NopayHomeStage::running && view.remainingSeconds.has_value();
  const std::int64_t left = view.remainingSeconds.value_or(0);
  const bool lastMinute = running && left <= 60;
  // With the bonus, going from 601 to 600 seconds warns once, and going from 61 to 60 warns again
  // through lastMinute.
  const bool early = running && left > 60 && left <= 600 && view.bonusGranted;
  const bool bonus = view.signedIn && view.bonusGranted;
  const bool ended = view.endInfo.has_value();
  const bool first = !_started;

  std::vector<NopayFlowMoment> moments;
  if (!first) {
    if (lastMinute && !_lastMinute) moments.push_back({.kind = Kind::warning, .secondsLeft = left});
    if (early && !_early) moments.push_back({.kind = Kind::warning, .secondsLeft = left});
    if (bonus && !_bonus) moments.push_back({.kind = Kind::bonus});
  }
  if (ended && !_ended && (!first || view.endInfo->unseen)) moments.push_back({.kind = Kind::end, .end = view.endInfo});

  // Flags are stored on the first view too, so a start at 45 seconds gives no warning.
  _started = true;
  _lastMinute = lastMinute;
  _early = early;
  _bonus = bonus;
  _ended = ended;
  return moments;
}

}  // namespace korvel::app
