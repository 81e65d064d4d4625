/*
 * Builds the results list shown once a run has finished in single mode, as one stretched column
 * read from top to bottom. singleView takes one outcome from the controller, derives the abroad
 * list from it, and hands both to the helpers above it, which turn a location into a card or row.
 * The helpers keep no state: taps go back to the page through useOwned, pickNew, setMode or start.
 * Callbacks hold the page by reference, so the page state has to outlive the widgets built here.
 */
#include "app/features/best_location/page/single_view.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/best_location/page/home_direct.h"
#include "app/features/best_location/page/measuring_views.h"
#include "app/features/best_location/page/owned_fit.h"
#include "app/features/best_location/page/page_parts.h"
#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/features/best_location/pair/pair_route.h"
#include "app/widgets/buttons.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app::best_location_page {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

// Stretching makes the cards and rows take the full width offered; the same helper stacks the
// whole view, the inside of the owned card and the two text lines of a choice row.
ui::WidgetPtr column(ui::WidgetList children) {
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
}

// The button's callback copies the location instead of referring to it: the argument lives in an
// optional local to singleView, which is gone by the time of a tap. The page is captured by
// reference, as it stays while its widgets are shown.
ui::WidgetPtr ownedFitCard(detail::BestLocationPageState& page, const LocationLatency& mine, const Localizations& texts) {
  const std::string language = page.language();
  return ui::Container::create(
      {.key = pageKey(BestLocationPage::kOwnedFitKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = cardDecoration(kGreen.withOpacity(0.4)),
       .child = column(
           {pageText(texts.tr("best_location_owned_fits"), {.size = 13, .color = kGreen, .weight = ui::FontWeight::w700}),
            gap(8),
            ui::Row::create(
                {.children = {LocationFlag::create({.code = mine.country.flag, .size = 24}), hgap(10),
                              ui::Expanded::create({.child = pageText(locationLabel(mine, language),
                                                                      {.size = 14, .maxLines = 1})}),
                              hgap(8),
                              pageText(latencyText(mine, texts),
                                       {.size = 13, .color = latencyColour(mine), .weight = ui::FontWeight::w700})}}),
            gap(10),
            ui::OutlinedButton::create({.key = pageKey(BestLocationPage::kUseOwnedKey),
                                        .onPressed = [&page, mine] { page.useOwned(mine); },
                                        .style = {.foregroundColor = kGreen,
                                                  .borderColor = kGreen.withOpacity(0.6),
                                                  .cornerRadius = 12,
                                                  .minHeight = 44},
                                        .child = pageText(texts.tr("best_location_use_mine"),
                                                          {.size = 14,
                                                           .weight = ui::FontWeight::w600,
                                                           .align = ui::TextAlign::center})})})});
}

// The rank is 1-based and affects looks alone: rank 1 gets the green, thicker border, and the
// "fastest" badge if the location is not owned. What a tap does depends on ownership, not on rank.
// The location is copied into the callback because the list it comes from is local to singleView.
ui::WidgetPtr choiceRow(detail::BestLocationPageState& page, ui::BuildContext& context, const LocationLatency& location,
                        int rank, const Localizations& texts) {
  // Read once and used for both the badge and the tap, so a row marked as owned cannot lead to a
  // purchase-style pickNew even if the owned set changes before the next build.
  const bool owned = page.isOwned(location);
  ui::WidgetList nameLine = {ui::Flexible::create({.child = pageText(countryNameOf(location.country, page.language()),
                                                                     {.size = 15,
                                                                      .weight = ui::FontWeight::w700,
                                                                      .maxLines = 1})})};
  // Ownership wins over rank, so a row carries at most one badge: an owned location at rank 1
  // shows the owned badge without "fastest", and keeps the green border.
  if (owned) {
    nameLine.push_back(hgap(8));
    nameLine.push_back(ownedBadge(texts));
  } else if (rank == 1) {
    nameLine.push_back(hgap(8));
    nameLine.push_back(badge(texts.tr("best_location_fastest"), kGreen));
  }
  const std::string city = cityNameOf(location.package, page.language());
  // The key ends in the location's text, for example "best-location-choice-fra-1", so a row is
  // found by its location and not by its position in the list.
  return ui::GestureDetector::create(
      {.key = pageKey(BestLocationPage::kChoiceKeyPrefix + locationTextOf(location)),
       .onTap =
           [&page, location, owned] {
             if (owned) {
               page.useOwned(location);
             } else {
               page.pickNew(location);
             }
           },
       .child = ui::Container::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})),
            .decoration = rank == 1 ? cardDecoration(kGreen, 1.4) : cardDecoration(),
            .child = ui::Row::create(
                {.children = {LocationFlag::create({.code = location.country.flag, .size = 28}), hgap(12),
                              ui::Expanded::create({.child = column({ui::Row::create({.children = std::move(nameLine)}),
                                                                     gap(2),
                                                                     pageText(city, {.size = 12,
                                                                                     .color = KorvelPalette::muted,
                                                                                     .maxLines = 1})})}),
                              hgap(8),
                              pageText(latencyText(location, texts),
                                       {.size = 14, .color = latencyColour(location), .weight = ui::FontWeight::w700}),
                              hgap(4), chevron(context)}})})});
}

// Changes the mode on the page and starts no run here: the results already measured are then shown
// as a pair.
ui::WidgetPtr switchToPair(detail::BestLocationPageState& page, ui::BuildContext& context, const Localizations& texts) {
  return ui::GestureDetector::create(
      {.key = pageKey(BestLocationPage::kSwitchToPairKey),
       .onTap = [&page] { page.setMode(BestLocationMode::entryAndExit); },
       .child = ui::Container::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})),
            .decoration = cardDecoration(),
            .child = ui::Row::create(
                {.children = {ui::Icon::create({.icon = icons::route, .size = 20, .color = KorvelPalette::caption}), hgap(10),
                              ui::Expanded::create({.child = pageText(texts.tr("best_location_try_pair"),
                                                                      {.size = 14, .color = KorvelPalette::caption})}),
                              chevron(context, KorvelPalette::caption)}})})});
}

}  // namespace

// The order of the pushes is the order on screen. The gaps are children of their own, so a block
// that is left out has to take its gap with it, as the two conditional blocks do.
ui::WidgetPtr singleView(detail::BestLocationPageState& page, ui::BuildContext& context, const Localizations& texts) {
  BestLocationController& controller = page.controller();
  // Held in a local so that the abroad list and the owned offer below are worked out from the same
  // results.
  const BestLocationResult outcome = controller.outcome();
  const std::vector<LocationLatency> top = outcome.topAbroad();
  ui::WidgetList children;
  // The speed card belongs to runs with the download check switched on; a latency-only run starts
  // directly with the heading.
  if (controller.fullCheck()) {
    children.push_back(speedSummaryCard(page, texts));
    children.push_back(gap(14));
  }
  children.push_back(pageText(texts.tr("best_location_ready"), {.size = 22, .weight = ui::FontWeight::w700}));
  children.push_back(gap(6));
  children.push_back(pageText(texts.tr("best_location_ready_body"), {.size = 13, .color = KorvelPalette::muted}));
  children.push_back(gap(14));
  // The list is passed along so that an owned location already among the rows is not offered a
  // second time above them. With nothing to offer the optional is empty, and both the card and its
  // gap are skipped.
  if (const std::optional<LocationLatency> mine = ownedFit(outcome, top, page.owned())) {
    children.push_back(ownedFitCard(page, *mine, texts));
    children.push_back(gap(12));
  }
  int rank = 0;
  // The rank is raised before it is passed, so the first location gets 1 and the next 2. This
  // relies on the list arriving best first; an empty list adds no rows and leaves the notes below
  // in place.
  for (const LocationLatency& location : top) {
    children.push_back(choiceRow(page, context, location, ++rank, texts));
    children.push_back(gap(8));
  }
  children.push_back(gap(4));
  children.push_back(homeDirectNote(page, texts));
  children.push_back(gap(12));
  children.push_back(switchToPair(page, context, texts));
  children.push_back(gap(12));
  // Passing false asks for a fresh measurement: latencies from the run just shown are not reused,
  // unlike a start from the intro.
  children.push_back(retryLink(texts, [&page] { page.start(false); }));
  return column(std::move(children));
}

}  // namespace korvel::app::best_location_page
