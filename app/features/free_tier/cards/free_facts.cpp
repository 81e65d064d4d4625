/*
 * Builds the notes about the free plan from one optional set of limits, and opens the terms of use
 * from the link among them. The facts block stacks optional chips, the speed note and the period
 * note, then passes its limits on to the fair-use line, so both describe the same plan. Limits
 * that are absent still give complete text: the wording without a cap and the default period.
 * Pressing the link goes through openFreeTerms, which joins the language's path to the selected
 * site and launches the address outside the app.
 */
#include "app/features/free_tier/cards/free_facts.h"

#include "app/localization/website_locale_prefix.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const char* key) { return ui::ValueKey<std::string>::make(key); }

// Absent limits count as no cap, so the fair-use line then uses the "free_fair_use" text. The test
// for limits has to come first, since the right side reads through the optional.
bool hasTrafficCap(const std::optional<FreeVpnLimits>& limits) { return limits && limits->trafficLimitBytes; }

std::int64_t periodOf(const std::optional<FreeVpnLimits>& limits) {
  return limits ? limits->periodDays : FreeVpnLimits::kDefaultPeriodDays;
}

}  // namespace

std::string freeTermsPath(const std::string& languageCode) { return websiteLocalePrefix(languageCode) + "/terms-of-use"; }

// Runs as a button callback, so nothing may escape from it: an exception from the language lookup,
// the address or the launch call ends here. A failure that arrives later, through the launch
// result, is dropped by ignore().
void openFreeTerms(ui::BuildContext& context) {
  try {
    const std::string address = SiteEndpoint::url(freeTermsPath(ui::Localizations::of(context).languageCode()));
    // A link that does not open leaves the user where they were.
    launchUrl(address, LaunchMode::externalApplication).ignore();
  } catch (...) {
  }
}

ui::WidgetPtr FreeFairUseLine::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // The button is pressed after build has returned, so the callback keeps the address of the
  // context, not the local reference. The language is therefore looked up at the press, and the
  // context must still be alive then.
  ui::BuildContext* line = &context;
  // A Wrap moves the link to a line of its own when the sentence leaves no room beside it, where a
  // row would have to squeeze or overflow.
  return ui::Wrap::create({
      .key = keyOf(kKey),
      .spacing = 4,
      .crossAxisAlignment = ui::WrapCrossAlignment::center,
      .children = {freeText(texts.tr(hasTrafficCap(props.limits) ? "free_fair_use_limited" : "free_fair_use"), 12,
                            KorvelPalette::muted),
                   TvFocusRing::create(
                       {.borderRadius = 6,
                        .child = ui::TextButton::create(
                            {.key = keyOf(kTermsKey),
                             .onPressed = [line] { openFreeTerms(*line); },
                             .style = {.foregroundColor = KorvelPalette::caption,
                                       .padding = ui::EdgeInsets::symmetric({.horizontal = 4}),
                                       .minWidth = 0,
                                       .minHeight = 28},
                             .child = ui::Text::create(
                                 {.data = texts.tr("free_fair_use_link"),
                                  .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                         .fontFamily = KorvelPalette::kFontFamily,
                                                         .fontSize = 12,
                                                         .decoration = ui::TextDecoration::underline}})})})},
  });
}

ui::WidgetPtr FreeFactsBlock::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  ui::WidgetList column;
  // The gap of 8 belongs to the chips and is added only with them, so without chips the column
  // starts directly at the speed note.
  if (props.showChips) {
    ui::WidgetList chips;
    // The returned vector is a temporary that lives until the loop ends, which is why its strings
    // can be taken by reference and moved into the chips.
    for (std::string& chip : freeFactChips(texts, props.limits)) chips.push_back(FreeChip::create({.text = std::move(chip)}));
    column.push_back(ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)}));
    column.push_back(ui::SizedBox::create({.height = 8}));
  }
  column.push_back(freeText(texts.tr("free_speed_note"), 13, KorvelPalette::muted));
  column.push_back(ui::SizedBox::create({.height = 6}));
  // The wrapper carries the key for this note, as freeText is given only a text, a size and a
  // colour here.
  column.push_back(ui::KeyedSubtree::create(
      {.key = keyOf(kPeriodNoteKey),
       .child = freeText(texts.tr("free_period_note", {{"days", std::to_string(periodOf(props.limits))}}), 13,
                         KorvelPalette::muted)}));
  column.push_back(ui::SizedBox::create({.height = 6}));
  column.push_back(FreeFairUseLine::create({.limits = props.limits}));
  return ui::Column::create({.key = keyOf(kKey),
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = std::move(column)});
}

}  // namespace korvel::app
