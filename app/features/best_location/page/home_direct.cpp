#include "app/features/best_location/page/home_direct.h"

#include <chrono>
#include <optional>

#include "app/features/best_location/page/page_parts.h"
#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"

namespace korvel::app::best_location_page {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

constexpr auto kLookChange = 160ms;

ui::BoxDecoration lookOf(bool on, double borderOpacity) {
  return on ? cardDecoration(kGreen.withOpacity(borderOpacity), 1, kDarkGreen) : cardDecoration();
}

// The switch and a tap anywhere else on the box both set the page's flag.
ui::WidgetPtr switchable(detail::BestLocationPageState& page, const char* key, const char* switchKey,
                         double borderOpacity, ui::WidgetList middle, const DirectCountry& home, double flagSize) {
  const bool on = page.homeDirect();
  ui::WidgetList row = {LocationFlag::create({.code = home.code, .size = flagSize}), hgap(12),
                        ui::Expanded::create({.child = ui::Column::create(
                                                  {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                   .children = std::move(middle)})}),
                        hgap(8),
                        ui::Switch::create({.key = pageKey(switchKey),
                                            .value = on,
                                            .onChanged = [&page](bool value) { page.setHomeDirect(value); },
                                            .activeColor = kGreen})};
  return ui::GestureDetector::create(
      {.key = pageKey(key),
       .onTap = [&page] { page.setHomeDirect(!page.homeDirect()); },
       .child = ui::AnimatedContainer::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
                                               .decoration = lookOf(on, borderOpacity),
                                               .duration = kLookChange,
                                               .child = ui::Row::create({.children = std::move(row)})})});
}

}  // namespace

ui::WidgetPtr homeDirectCard(detail::BestLocationPageState& page, const DirectCountry& home,
                             const toolkit::l10n::Localizations& texts) {
  ui::WidgetList middle = {
      ui::Row::create({.children = {ui::Flexible::create({.child = pageText(texts.tr("best_location_home_title"),
                                                                            {.size = 15,
                                                                             .weight = ui::FontWeight::w700,
                                                                             .maxLines = 2})}),
                                    hgap(8), badge(texts.tr("best_location_home_badge"), kGreen)}}),
      gap(4),
      pageText(texts.tr("best_location_home_body", {{"country", home.name}}), {.size = 12, .color = KorvelPalette::muted}),
  };
  return switchable(page, BestLocationPage::kHomeDirectKey, BestLocationPage::kHomeDirectSwitchKey, 0.55,
                    std::move(middle), home, 26);
}

ui::WidgetPtr homeDirectNote(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts) {
  const std::optional<DirectCountry> home = page.home();
  if (!home) return ui::SizedBox::create({.width = 0, .height = 0});
  const bool on = page.homeDirect();
  const std::string text = texts.tr(on ? "best_location_home_note" : "best_location_home_note_off", {{"country", home->name}});
  ui::WidgetList middle = {pageText(text, {.size = 13, .color = on ? KorvelPalette::white : kLatencyMutedBlue})};
  return switchable(page, BestLocationPage::kHomeDirectNoteKey, BestLocationPage::kHomeDirectNoteSwitchKey, 0.40,
                    std::move(middle), *home, 20);
}

}  // namespace korvel::app::best_location_page
