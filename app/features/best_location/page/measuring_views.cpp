/*
 * Builds the widgets shown while a run measures, after it has failed, and for the download speeds
 * that head the results. The builders read the page's controller at each call and return a new
 * tree, so nothing is kept here between builds. measuringView hands over to downloadProgress once
 * the controller reports a download stage. speedSummaryCard turns the rows of the outcome into
 * summaryRow widgets, whose notices check themselves against the controller through
 * rowStillCurrent.
 */
#include "app/features/best_location/page/measuring_views.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/features/best_location/page/page_parts.h"
#include "app/features/best_location/page/speed_figures.h"
#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/widgets/buttons.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app::best_location_page {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

ui::WidgetPtr title(std::string text) { return pageText(std::move(text), {.size = 22, .weight = ui::FontWeight::w700}); }

ui::WidgetPtr muted(std::string text, double size = 13) {
  return pageText(std::move(text), {.size = size, .color = KorvelPalette::muted});
}

// An empty value stands for progress that cannot be given as a fraction; downloadProgress passes
// one outside the downloading stage.
ui::WidgetPtr bar(std::optional<double> value, ui::KeyRef key = nullptr) {
  return ui::LinearProgressIndicator::create({.key = std::move(key),
                                              .value = value,
                                              .color = KorvelPalette::accent,
                                              .backgroundColor = KorvelPalette::darkSurface,
                                              .minHeight = 6});
}

ui::WidgetPtr column(ui::WidgetList children) {
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
}

// Joins bytes, elapsed ticks and failure into one text: 5000000 bytes in 2000 ticks without a
// failure give "5000000/2000/". The slashes keep the numbers apart, so 12 and 3 cannot read like 1
// and 23. A missing failure and an empty one give the same text.
std::string measurementIdentity(const DownloadMeasurement& m) {
  return std::to_string(m.bytes) + "/" + std::to_string(m.elapsed.count()) + "/" + m.failure.value_or("");
}

// The notice of one summary row is current while the page still shows the same run of the
// same controller with this very measurement of the location.
std::function<bool()> rowStillCurrent(detail::BestLocationPageState& page, const LocationLatency& row) {
  // Weak pointers let the check outlive the page and the controller without keeping either alive.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  std::weak_ptr<BestLocationController> controllerOfRow = page.controllerPtr();
  const BestLocationController::RunToken run = page.controller().runToken();
  const std::string packageId = row.package.id;
  // The row must hold a download, as the optional is dereferenced unchecked. Id and measurement
  // are copied because speedSummaryCard passes rows of a local vector that is gone once the card
  // is built.
  const DownloadMeasurement measurement = *row.download;
  return [weak, controllerOfRow, run, packageId, measurement] {
    // The cast holds because the weak pointer was taken from a BestLocationPageState; an expired
    // one gives null, which the next test turns into false.
    auto self = std::static_pointer_cast<detail::BestLocationPageState>(weak.lock());
    std::shared_ptr<BestLocationController> controller = controllerOfRow.lock();
    if (!self || !controller || !self->mounted() || !self->showsController(controller.get())) return false;
    // The same controller may carry another run by now, so matching the pointer is not enough and
    // the token taken at build time is compared as well.
    if (!controller->isCurrent() || controller->runToken() != run) return false;
    const BestLocationPhase phase = controller->phase();
    if (phase != BestLocationPhase::done && phase != BestLocationPhase::failed) return false;
    // Looks the location up again in the live results. An empty download never equals the
    // measurement, so a row whose figure was replaced or dropped stops being current.
    for (const LocationLatency& e : controller->results()) {
      if (e.package.id == packageId && e.download == measurement) return true;
    }
    return false;
  };
}

ui::WidgetPtr summaryRow(detail::BestLocationPageState& page, const LocationLatency& row, const Localizations& texts) {
  const DownloadMeasurement& measurement = *row.download;
  // This one status decides the text, its colour and weight, and the reason and severity of the
  // notice, so the row and its notice agree. A speed is formatted only when it was measured;
  // otherwise the status names the text to show.
  const SpeedStatus status = speedStatusOf(measurement);
  const std::string text = status.measured ? mbpsText(measurement.bytes, measurement.elapsed) + " " + texts.tr("speed_unit")
                                           : texts.tr(status.textKey);
  // The address separates controllers, the token runs, the id locations, and the last part
  // different figures of one location. The row's key below uses the same string, so a rebuild with
  // unchanged data keeps key and identity, while a new figure changes both.
  const std::string identity = std::to_string(reinterpret_cast<std::uintptr_t>(&page.controller())) + "#" +
                               std::to_string(page.controller().runToken()) + "#" + row.package.id + "#" +
                               measurementIdentity(measurement);
  const ui::WidgetPtr statusText = NoticeImpression::create(
      {.reason = status.reason,
       .severity = status.severity,
       .presentation = "inline",
       .screen = "BestLocationPage",
       .identity = identity,
       .isStillCurrent = rowStillCurrent(page, row),
       .child = pageText(text, {.size = 13,
                                .color = status.measured ? kGreen : KorvelPalette::muted,
                                .weight = status.measured ? ui::FontWeight::w700 : ui::FontWeight::w400})});
  return ui::Padding::create(
      {.key = pageKey("best-location-speed-" + identity),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 6})),
       .child = ui::Row::create(
           {.children = {LocationFlag::create({.code = row.country.flag, .size = 22}), hgap(10),
                         ui::Expanded::create({.child = pageText(locationLabel(row, page.language()),
                                                                 {.size = 14, .maxLines = 1})}),
                         hgap(8), statusText}})});
}

}  // namespace

ui::WidgetPtr measuringView(detail::BestLocationPageState& page, const Localizations& texts) {
  BestLocationController& controller = page.controller();
  // Tested before anything else is built, since a download stage replaces the whole latency view
  // and not just its bar.
  if (controller.downloadStage()) return downloadProgress(page, texts);
  // The plural form follows the total, not the number done: with 3 of 12 locations completed, the
  // form for 12 is chosen and "done" is filled with 3.
  ui::WidgetList children = {
      title(texts.tr("best_location_measuring")),
      gap(6),
      muted(texts.tr(page.mode() == BestLocationMode::single ? "best_location_measuring_single"
                                                              : "best_location_measuring_pair")),
      gap(16),
      bar(progressValue(controller.completed(), controller.locations()), pageKey(BestLocationPage::kProgressKey)),
      gap(8),
      muted(texts.plural("best_location_progress", controller.locations(),
                         {{"done", std::to_string(controller.completed())},
                          {"total", std::to_string(controller.locations())}}),
            12),
      gap(12),
  };
  for (const LocationLatency& row : measuredRows(controller.results())) {
    children.push_back(locationRow(row, texts, page.language()));
  }
  return column(std::move(children));
}

ui::WidgetPtr downloadProgress(detail::BestLocationPageState& page, const Localizations& texts) {
  BestLocationController& controller = page.controller();
  // Falling back to waiting means that a call without a stage shows the spinner and a bar without
  // a value instead of reading an empty optional.
  const DownloadStage stage = controller.downloadStage().value_or(DownloadStage::waiting);
  const bool downloading = stage == DownloadStage::downloading;
  ui::WidgetList children = {title(texts.tr("speed_title")), gap(6), muted(texts.tr("speed_scope")), gap(12)};
  // The entry is optional, so the card can appear without a location above it. Should the call
  // return a temporary, the const reference keeps it alive to the end of the if statement.
  if (const std::optional<LocationLatency>& entry = controller.downloadEntry()) {
    children.push_back(locationRow(*entry, texts, page.language()));
    children.push_back(gap(8));
  }
  // The text key is "speed_" plus the stage's name, so a new stage or a renamed one needs a
  // matching entry in the localizations.
  ui::WidgetList inCard = {pageText(texts.tr(std::string("speed_") + downloadStageName(stage)),
                                    {.size = 15, .weight = ui::FontWeight::w600})};
  if (!downloading) {
    inCard.push_back(gap(10));
    inCard.push_back(ui::Center::create(
        {.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::caption, .strokeWidth = 3, .size = 28})}));
  } else {
    // Figure and transferred amount are both worked out from the controller's current bytes and
    // elapsed time, so they move together at each build.
    inCard.push_back(gap(8));
    inCard.push_back(pageText(mbpsText(controller.downloadBytes(), controller.downloadElapsed()) + " " + texts.tr("speed_unit"),
                              {.size = 26, .weight = ui::FontWeight::w700},
                              pageKey("best-location-speed-now")));
    inCard.push_back(gap(2));
    inCard.push_back(pageText(transferredText(controller.downloadBytes(), controller.downloadElapsed()),
                              {.size = 12, .color = KorvelPalette::muted}, pageKey("best-location-speed-bytes")));
  }
  inCard.push_back(gap(12));
  // The fraction is wrapped in an optional because a plain double and nullopt have no common type
  // in a conditional expression.
  inCard.push_back(bar(downloading ? std::optional(downloadFraction(controller.downloadBytes())) : std::nullopt,
                       pageKey("best-location-speed-bar")));
  children.push_back(card(column(std::move(inCard))));
  children.push_back(gap(10));
  children.push_back(muted(texts.tr("speed_locations", {{"done", std::to_string(controller.speedDone())},
                                                        {"total", std::to_string(controller.speedPlanned())}}),
                           12));
  children.push_back(gap(10));
  // The button holds a shared pointer, so the controller it was built for is still there when
  // pressed, even if the page has let go of it.
  std::shared_ptr<BestLocationController> kept = page.controllerPtr();
  children.push_back(ui::Center::create({.child = SecondaryTextButton::create(
                                             {.key = pageKey(BestLocationPage::kCancelSpeedKey),
                                              .label = texts.tr("speed_cancel"),
                                              .onPressed = [kept] { kept->cancel(); }})}));
  return column(std::move(children));
}

ui::WidgetPtr failureView(detail::BestLocationPageState& page, const Localizations& texts) {
  // The link's callback holds the page by plain reference, unlike the cancel button above, and so
  // relies on the page state living as long as the link can be pressed.
  return column({title(texts.tr("best_location_failed")), gap(8), muted(texts.tr("best_location_failed_body"), 14), gap(16),
                 retryLink(texts, [&page] { page.start(false); })});
}

ui::WidgetPtr speedSummaryCard(detail::BestLocationPageState& page, const Localizations& texts) {
  // The loop below dereferences each row's download, so speedSummaryRows must return only rows
  // that have one.
  const std::vector<LocationLatency> rows = speedSummaryRows(page.controller().outcome());
  ui::WidgetList children = {pageText(texts.tr("speed_title"), {.size = 15, .weight = ui::FontWeight::w700}), gap(4)};
  bool anyValid = false;
  for (const LocationLatency& row : rows) {
    anyValid = anyValid || row.download->valid();
    children.push_back(summaryRow(page, row, texts));
  }
  // One valid download is enough to leave the fallback text out. It appears when every row failed,
  // and also when there are no rows at all.
  if (!anyValid) {
    children.push_back(gap(4));
    children.push_back(muted(texts.tr("speed_fallback"), 12));
  }
  children.push_back(gap(6));
  children.push_back(muted(texts.tr("speed_scope"), 11));
  return card(column(std::move(children)), pageKey("best-location-speed-summary"));
}

}  // namespace korvel::app::best_location_page
