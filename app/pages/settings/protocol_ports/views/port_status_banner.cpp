/*
 * Turns the state of a port plan into a tinted box and reports it as a notice. The static
 * functions just fill in props, with a fixed key, tone and texts for each state; the caller passes
 * the result to create(), and build() draws whatever the props describe. One tone drives the mark,
 * bar, border, face and reported severity, so they stay in step.
 */
#include "app/pages/settings/protocol_ports/views/port_status_banner.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Leaving the icon unset is what selects the spinner in build(). The progress is passed on as
// given, so the caller must keep it within 0..1.
PortStatusBannerProps PortStatusBanner::applying(const toolkit::l10n::Localizations& texts, double progress) {
  return {.key = ui::ValueKey<std::string>::make(kApplyingKey),
          .tone = PortTone::warning,
          .title = texts.tr("ports_applying"),
          .body = texts.tr("ports_applying_body"),
          .progress = progress};
}

// Progress stays unset, so build() adds no bar; the flag changes the body text and nothing else.
PortStatusBannerProps PortStatusBanner::done(const toolkit::l10n::Localizations& texts, bool liveReconnected) {
  return {.key = ui::ValueKey<std::string>::make(kDoneKey),
          .icon = ui::Icons::check,
          .tone = PortTone::success,
          .title = texts.tr("ports_done_title"),
          .body = texts.tr(liveReconnected ? "ports_done_body" : "ports_done_body_live")};
}

PortStatusBannerProps PortStatusBanner::slow(const toolkit::l10n::Localizations& texts) {
  return {.key = ui::ValueKey<std::string>::make(kSlowKey),
          .icon = AppIcons::schedule,
          .tone = PortTone::accent,
          .title = texts.tr("ports_slow_title"),
          .body = texts.tr("ports_slow_body")};
}

ui::WidgetPtr PortStatusBanner::build(ui::BuildContext&) const {
  const ui::Color tone = portToneColor(props.tone);
  ui::WidgetPtr mark =
      props.icon
          ? ui::WidgetPtr(ui::Icon::create({.icon = *props.icon, .size = 20, .color = tone}))
          : ui::WidgetPtr(ui::SizedBox::create(
                {.width = 18,
                 .height = 18,
                 .child = ui::CircularProgressIndicator::create({.color = tone, .strokeWidth = 2, .size = 18})}));
  // Expanded gives the title the width left after the mark and the gap, so a long title can wrap
  // beside the mark.
  ui::WidgetList rows{
      ui::Row::create({.children = {std::move(mark), ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Text::create(
                                                              {.data = props.title,
                                                               .style = portTextStyle(15, ui::FontWeight::w600)})})}}),
      ui::SizedBox::create({.height = 6}),
      ui::Text::create({.data = props.body, .style = portTextStyle(13, ui::FontWeight::w400, ui::Color{0xCCFFFFFF})})};
  // Tests whether a value is present, not how large it is: a progress of 0.0 still draws the empty
  // track, while nullopt adds neither gap nor bar.
  if (props.progress) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(ui::ClipRRect::create(
        {.borderRadius = ui::BorderRadius::circular(2),
         .child = ui::LinearProgressIndicator::create(
             {.value = *props.progress, .color = tone, .backgroundColor = tone.withOpacity(0.18), .minHeight = 4})}));
  }
  // Stretch gives each row the full inner width, which lets the bar span the box.
  ui::WidgetPtr box = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration =
           ui::BoxDecoration{.color = tone.withOpacity(0.10),
                             .border = ui::Border::all(ui::BorderSide{.color = tone.withOpacity(0.35), .width = 1}),
                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child =
           ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
  // Identity is built from title and body alone, so the applying banner has the same one at 0.06
  // and at 0.5. An empty body leaves the title followed by a newline. With false, the accent tone
  // reports as info.
  return NoticeImpression::create({.reason = kReason,
                                   .severity = portToneSeverity(props.tone, false),
                                   .presentation = "banner",
                                   .identity = props.title + "\n" + props.body,
                                   .child = std::move(box)});
}

}  // namespace korvel::app
