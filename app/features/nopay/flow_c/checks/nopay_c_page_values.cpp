/*
 * Pure calculations behind the checks page: the home view is reduced to a few plain values, those
 * values and a width become the bars' geometry, and milliseconds become a localized text. Nothing
 * is cached, so equal input gives equal output.
 */
#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"

#include <algorithm>
#include <cmath>

#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {

NopayCPageValues NopayCPageValues::of(const NopayHomeView& view) {
  NopayCPageValues v;
  const NopayBcView* bc = view.bcView.get();
  v.stage = bc ? bc->stage : 1;
  v.stageSeconds = bc ? bc->stageSeconds : std::nullopt;
  v.m1 = bc ? bc->minutes : view.minutes;
  v.m2 = bc ? bc->stage2Minutes : 25;
  v.remaining = view.remainingSeconds.value_or(0);
  const bool firstStageGuest = v.stage <= 1 && !view.signedIn;
  // The limit is inclusive: 60 seconds left shows the strip, 61 does not.
  v.soon = firstStageGuest && view.stage == NopayHomeStage::running && v.remaining <= kSoonSeconds;
  v.more = firstStageGuest;
  return v;
}

NopayCLadderShape NopayCLadderShape::of(const NopayCPageValues& values, double width) {
  NopayCLadderShape shape;
  // Requiring at least one second keeps the division below defined. With 300 stage seconds and 75
  // remaining, progress is 225 / 300 = 0.75; the clamp covers a remaining time above the total.
  if (values.stageSeconds && *values.stageSeconds >= 1) {
    const double total = static_cast<double>(*values.stageSeconds);
    shape.progress = std::clamp((total - static_cast<double>(values.remaining)) / total, 0.0, 1.0);
  }
  const bool later = values.stage > 1;
  shape.fills = {later ? 1.0 : shape.progress, later ? shape.progress : 0.0, 0.0};
  // A ladder squeezed below its gaps draws no bars rather than negative ones; stages without
  // minutes share the room evenly instead of dividing by nothing.
  const double usable = std::max(0.0, width - 2 * kGap);
  // For a width of 360, usable is 348, paid 52.2 and stages 295.8; minutes of 10 and 25 then give
  // bars of about 84.5 and 211.3.
  const double paid = kPaidShare * usable;
  const double stages = usable - paid;
  const double m1 = static_cast<double>(std::max<std::int64_t>(values.m1, 0));
  const double m2 = static_cast<double>(std::max<std::int64_t>(values.m2, 0));
  const double first = m1 + m2 > 0 ? m1 * stages / (m1 + m2) : stages / 2;
  shape.widths = {first, stages - first, paid};
  return shape;
}

std::string nopayCSeconds(const toolkit::l10n::Localizations& texts, std::int64_t ms) {
  // Rounding happens before the split so that it carries: 1960 ms becomes 20 tenths and reads 2.0.
  const std::int64_t tenths = std::llround(static_cast<double>(std::max<std::int64_t>(ms, 0)) / 100.0);
  const std::string s = std::to_string(tenths / 10) + npTr(texts, "decimal_point") + std::to_string(tenths % 10);
  return npBcTr(texts, "sec", {{"s", s}});
}

}  // namespace korvel::app
