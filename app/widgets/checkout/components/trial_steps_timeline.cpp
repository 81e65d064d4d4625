/*
 * Lays out a trial's schedule as a column of dots, texts and pieces of a joining line. build()
 * works out everything from the charge moment: the reminder comes from trialReminderAt(), and both
 * dates are written by trialTimelineDate() in the language of the ambient localizations. The
 * finished texts go into an array of steps, and stepRow() turns each into a row, leaving out the
 * line and the gap for the last one. No state is kept between builds.
 */
#include "app/widgets/checkout/components/trial_steps_timeline.h"

#include <chrono>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/l10n/date_skeleton.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/rich_text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kToday{0xFF34C759};
constexpr ui::Color kRemind{0xFF3D7BFF};
constexpr ui::Color kCharge{0xFFFFB020};
// The dot's diameter. stepRow() derives the line's place from it too, so the line stays centred
// under the dot when this changes.
constexpr double kDot = 12;
// Puts the dot on the middle of the first text line.
constexpr double kDotTop = 4;

struct Step {
  ui::Color color;
  std::string title;
  std::string what;
};

// One step: the dot, then the text; below the dot a line runs down to the next step's dot
// for as tall as the step's text is.
ui::WidgetPtr stepRow(const Step& step, bool last) {
  // This gap is padding inside the row, not space between rows, so the line, which ends at the
  // row's bottom, runs through it without a break.
  constexpr double kGapBelow = 14;
  ui::WidgetList layers;
  if (!last) {
    // The line starts at 12 / 2 - 1 = 5 and is 2 wide, so its middle is at 6, the dot's centre.
    // Its top is 4 + 12 = 16, the dot's lower edge. It is measured from the start side, as the row
    // is, so the two stay together in right-to-left languages.
    layers.push_back(ui::PositionedDirectional::create(
        {.start = kDot / 2 - 1,
         .top = kDotTop + kDot,
         .bottom = 0,
         .width = 2,
         .child = ui::Container::create({.color = KorvelPalette::white.withOpacity(0.18)})}));
  }
  // The only layer that isn't positioned, so it alone gives the stack its height, and with it the
  // line's length. It is added after the line and is painted over it.
  layers.push_back(ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = last ? 0.0 : kGapBelow})),
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Padding::create(
                             {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = kDotTop})),
                              .child = ui::Container::create(
                                  {.decoration = ui::BoxDecoration{.color = step.color, .shape = ui::BoxShape::circle},
                                   .width = kDot,
                                   .height = kDot})}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::RichText::create(
                                                   {.text = ui::TextSpan{
                                                        .style = partText(KorvelPalette::muted, 14, ui::FontWeight::w400, 1.35),
                                                        .children = {ui::TextSpan{.text = step.title,
                                                                                  .style = partText(KorvelPalette::white, 14,
                                                                                                    ui::FontWeight::w700)},
                                                                     ui::TextSpan{.text = " \u2014 " + step.what}}}})})}})}));
  return ui::Stack::create({.clipBehavior = ui::Clip::none, .children = std::move(layers)});
}

}  // namespace

// An empty locale falls back to "en". Replacing byte by byte works on UTF-8 text, because the byte
// of a space never occurs inside a longer character such as the "ä" of "März".
std::string trialTimelineDate(time::MicroTime at, std::string_view locale) {
  std::string date = toolkit::l10n::formatDateSkeleton(at, locale.empty() ? "en" : locale, "MMMMd");
  std::string out;
  // U+00A0 takes two bytes in UTF-8, one more than the space it replaces, so this has room for
  // eight replacements without growing.
  out.reserve(date.size() + 8);
  for (char c : date) {
    if (c == ' ') {
      out += "\u00A0";
    } else {
      out += c;
    }
  }
  return out;
}

// Steps back exactly 86400 seconds and leaves the calendar to the formatting: noon UTC on 1 March
// 2028 becomes noon UTC on 29 February.
time::MicroTime trialReminderAt(time::MicroTime chargeAt) { return chargeAt - std::chrono::seconds(86400); }

ui::WidgetPtr TrialStepsTimeline::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string tag = texts.locale().toLanguageTag();
  // The array's order is the order on screen. The first step has a translated word for its title
  // in place of a date, and the period goes in as given, since it is already a label.
  const Step steps[] = {
      {kToday, texts.tr("trial_promise_today"), texts.tr("trial_promise_today_what")},
      {kRemind, trialTimelineDate(trialReminderAt(props.chargeAt), tag), texts.tr("trial_promise_remind_what")},
      {kCharge, trialTimelineDate(props.chargeAt, tag),
       texts.tr("trial_promise_charge_what", {{"price", props.price}, {"period", props.period}})},
  };
  ui::WidgetList rows;
  for (std::size_t i = 0; i < std::size(steps); ++i) rows.push_back(stepRow(steps[i], i + 1 == std::size(steps)));
  return ui::Column::create({
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(rows)});
}

}  // namespace korvel::app
