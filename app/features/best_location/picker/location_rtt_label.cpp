/*
 * Decides what stands at the end of a picker row and draws the latency label. forLocation chooses
 * the packages and the identity, ofPackages looks up their best cached latency, and noteOf weighs
 * that value's age against the refresher's status to give a label, a status note or nothing. build
 * then draws a label from its props, reading the age at that moment. Nothing is stored here: a row
 * shows what the cache and PickerRttRefresher held when it was built, so it must be rebuilt to
 * show a change.
 */
#include "app/features/best_location/picker/location_rtt_label.h"

#include <chrono>

#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/widgets/home/banners/location_views.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// A value measured this recently is shown as it stands.
constexpr auto kFreshFor = std::chrono::seconds(300);
// Up to this age a value needs no age line.
constexpr auto kAgeLineAfter = std::chrono::seconds(600);

ui::KeyRef keyed(const std::string& key) { return ui::ValueKey<std::string>::make(key); }

// Only the first match is replaced, 5 being the length of "-rtt-": "location-rtt-de-x" becomes
// "location-rtt-status-de-x". The note and the label of one row thus have different keys. An
// identity without the marker is returned unchanged.
std::string statusKeyOf(const std::string& identity) {
  std::string key = identity;
  const std::size_t at = key.find("-rtt-");
  if (at != std::string::npos) key.replace(at, 5, "-rtt-status-");
  return key;
}

const char* statusText(PickerRttStatus status) {
  switch (status) {
    case PickerRttStatus::measuring:
      return "location_rtt_measuring";
    case PickerRttStatus::unavailable:
      return "location_rtt_unavailable";
    case PickerRttStatus::unmeasured:
      return "location_rtt_unmeasured";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new status is not handled.
  return "location_rtt_unmeasured";
}

}  // namespace

ui::Color LocationRttLabel::colourOf(int ms) {
  if (ms <= 60) return ui::Color(kGreen);
  if (ms <= 150) return ui::Color(kAmber);
  return ui::Color(kMutedBlue);
}

std::optional<std::string> LocationRttLabel::ageText(const LocationRtt& rtt, const toolkit::l10n::Localizations& texts) {
  const time::Duration age = rtt.age();
  // Exactly 600 seconds still gives no line.
  if (age <= kAgeLineAfter) return std::nullopt;
  // The cast cuts off the seconds and the division below cuts off the minutes: 10 min 30 s reads
  // as 10 minutes, 59 min 59 s as 59 minutes, and 119 minutes as 1 hour.
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(age).count();
  if (minutes > 59) {
    return texts.tr("location_rtt_age_h", {{"n", std::to_string(minutes / 60)}});
  }
  return texts.tr("location_rtt_age_min", {{"n", std::to_string(minutes)}});
}

std::optional<LocationRtt> LocationRttLabel::ofPackages(const std::vector<VpnPackage>& packages) {
  std::vector<std::string> keys;
  keys.reserve(packages.size());
  for (const VpnPackage& package : packages) {
    // A package without a location adds no key, so the list may be shorter than the packages, or
    // empty.
    if (package.location) keys.push_back(*package.location);
  }
  return LocationRttCache::bestOf(keys);
}

ui::WidgetPtr LocationRttLabel::noteOf(const std::vector<VpnPackage>& packages, const std::optional<LocationRtt>& rtt,
                                       const std::string& identity) {
  const std::optional<PickerRttStatus> status = PickerRttRefresher::statusOf(packages);
  const bool fresh = rtt && rtt->age() <= kFreshFor;
  // A fresh value wins over any status. An older one gives way only when the refresher reports
  // unavailable or unmeasured: at 400 seconds it is replaced by a note after a failure, but stays
  // while it is measured again or when there is no status.
  const bool giveWay =
      !rtt || (!fresh && (status == PickerRttStatus::unavailable || status == PickerRttStatus::unmeasured));
  if (giveWay) {
    // Only a row without a value gets here with no status, since an existing value gives way only
    // to a status.
    if (!status) return nullptr;
    return LocationRttStatusNote::create({.key = keyed(statusKeyOf(identity)), .textKey = statusText(*status)});
  }
  // rtt holds a value here, because a missing one always gives way above. A fresh value is not
  // marked as refreshing even when another package of the row is being measured, so it is not
  // dimmed.
  return LocationRttLabel::create(
      {.key = keyed(identity), .rtt = *rtt, .refreshing = !fresh && status == PickerRttStatus::measuring});
}

ui::WidgetPtr LocationRttLabel::forLocation(const VpnCountry& country, const VpnCity* city) {
  // Both branches name existing lists, so the reference binds to the city's or the country's own
  // packages without a copy.
  const std::vector<VpnPackage>& packages = city ? city->packages : country.packages;
  std::string identity = "location-rtt-" + country.id;
  if (city) identity += "-" + city->id;
  return noteOf(packages, ofPackages(packages), identity);
}

ui::WidgetPtr LocationRttLabel::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetPtr value = ui::Text::create({.data = texts.tr("best_location_ms", {{"ms", std::to_string(props.rtt.ms)}}),
                                          .style = ui::TextStyle{.color = colourOf(props.rtt.ms),
                                                                 .fontFamily = KorvelPalette::kFontFamily,
                                                                 .fontSize = 12.5,
                                                                 .fontWeight = ui::FontWeight::w600},
                                          .maxLines = 1});
  // A running measurement takes the second line ahead of the age. A value of 400 seconds that is
  // not being refreshed has neither, and is returned alone and undimmed.
  const std::optional<std::string> second =
      props.refreshing ? std::optional<std::string>(texts.tr("location_rtt_measuring")) : ageText(props.rtt, texts);
  if (!second) return value;
  ui::WidgetPtr line = ui::Text::create({.data = *second,
                                         .style = ui::TextStyle{.color = ui::Color(kMutedBlue),
                                                                .fontFamily = KorvelPalette::kFontFamily,
                                                                .fontSize = 9,
                                                                .letterSpacing = -0.2,
                                                                .height = 1.1},
                                         .textAlign = ui::TextAlign::end,
                                         .maxLines = 1});
  // Dimmed: the value is provisional until it is measured again.
  return ui::Opacity::create(
      {.opacity = 0.6,
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::end,
                                    .children = {std::move(value), std::move(line)}})});
}

}  // namespace korvel::app
