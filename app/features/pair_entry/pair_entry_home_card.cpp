/*
 * Builds the home screen's card for one pairing notice from the properties it is given, keeping no
 * state of its own. The words, the icon and the accent colour come from helpers that go by the
 * notice, and the accent then tints the icon's circle, the border, the background and the progress
 * bar. The build works from the inside out: the words go into a row with the icon, the row is
 * stacked with an optional progress bar and button, and the stack is framed. The finished card is
 * wrapped in an impression widget, which carries the details for reporting that the notice was
 * seen.
 */
#include "app/features/pair_entry/pair_entry_home_card.h"

#include <string>

#include "app/features/pair_entry/pair_entry_notice_texts.h"
#include "app/features/pair_entry/pair_entry_pill_button.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const char* key) { return ui::ValueKey<std::string>::make(key); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// Only these three notices describe work still under way; any other gets no bar. A new notice that
// stands for ongoing work has to be added here as well.
bool showsProgress(PairEntryNotice notice) {
  return notice == PairEntryNotice::switching || notice == PairEntryNotice::provisioning ||
         notice == PairEntryNotice::freeSwitching;
}

}  // namespace

ui::WidgetPtr PairEntryHomeCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const PairEntryNoticeTexts said = pairEntryNoticeTexts(props.notice, props.options, props.time, texts);
  const ui::Color accent = pairEntryNoticeAccent(props.notice);
  const double gap = props.compact ? 8 : 10;
  const double padding = props.compact ? 8 : 12;

  // The title is there in both layouts, while the body is left out of the compact one. Both are
  // cut with an ellipsis after three lines, so a long translation cannot make the card grow
  // without limit.
  ui::WidgetList words{ui::Text::create({.key = keyed(kTitleKey),
                                         .data = said.title,
                                         .style = style(KorvelPalette::white, 15, ui::FontWeight::w700),
                                         .maxLines = 3,
                                         .overflow = ui::TextOverflow::ellipsis})};
  if (!props.compact) {
    words.push_back(ui::SizedBox::create({.height = 4}));
    words.push_back(ui::Text::create({.data = said.body,
                                      .style = style(KorvelPalette::caption, 13, ui::FontWeight::w500),
                                      .maxLines = 3,
                                      .overflow = ui::TextOverflow::ellipsis}));
  }
  // The icon's circle has a fixed size and the words take the width that is left, so long texts
  // wrap instead of pushing the close button out of the row. Alpha 0x33 is 51 of 255, a tint of 20
  // percent behind the icon in full accent colour.
  ui::WidgetList row{
      ui::Container::create({.alignment = ui::Alignment::center,
                             .decoration = ui::BoxDecoration{.color = accent.withAlpha(0x33), .shape = ui::BoxShape::circle},
                             .width = 36,
                             .height = 36,
                             .child = ui::Icon::create({.icon = pairEntryNoticeIcon(props.notice), .size = 20, .color = accent})}),
      ui::SizedBox::create({.width = gap}),
      ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                         .children = std::move(words)})})};
  // Without a close callback there is no button at all, so a notice that must stay is simply given
  // none.
  if (props.onClose) {
    row.push_back(CardCloseButton::create({.key = keyed(kCloseKey), .onPressed = props.onClose, .side = 32}));
  }

  // The row is moved from here, so anything that belongs in it has to be added above this point.
  ui::WidgetList parts{ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(row)})};
  if (showsProgress(props.notice)) {
    // A switch shows full once it is past being prepared; otherwise the bar runs without end.
    std::optional<double> value;
    // An empty value makes the bar run without end. A switching notice whose switch is still
    // preparing keeps it empty, any other state of the switch gives 1.0, and the two other notices
    // with a bar never get a value. The switch may be absent, so it is tested before its state is
    // read.
    if (props.notice == PairEntryNotice::switching && props.options.entrySwitch &&
        props.options.entrySwitch->state != EntrySwitchState::preparing) {
      value = 1.0;
    }
    parts.push_back(ui::SizedBox::create({.height = gap}));
    parts.push_back(ui::LinearProgressIndicator::create({.key = keyed(kProgressKey),
                                                         .value = value,
                                                         .color = accent,
                                                         .backgroundColor = accent.withAlpha(0x26),
                                                         .minHeight = 3}));
  }
  // The texts decide whether there is a button: the label is optional and is read only inside this
  // check.
  if (said.button) {
    parts.push_back(ui::SizedBox::create({.height = gap}));
    // The column below stretches its children to the full width, which would override the 220 of
    // the box. Centring loosens that constraint, so the button keeps its width.
    parts.push_back(ui::Center::create(
        {.child = ui::SizedBox::create({.width = 220,
                                        .child = PairEntryPillButton::create({.key = keyed(kButtonKey),
                                                                              .label = *said.button,
                                                                              .onPressed = props.onAction,
                                                                              .height = props.compact ? 32.0 : 44.0})})}));
  }

  // The card fills narrow screens and stops growing at the maximum width. Its column takes only
  // the height of its parts, so leaving out the body, bar or button makes the card shorter.
  ui::WidgetPtr card = ui::ConstrainedBox::create(
      {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
       .child = ui::Container::create(
           {.key = keyed(kKey),
            .padding = ui::EdgeInsets::all(padding),
            .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = accent.withAlpha(0x80)}),
                                            .borderRadius = ui::BorderRadius::circular(16),
                                            .gradient = ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                                                           .end = ui::Alignment::bottomRight,
                                                                           .colors = {accent.withAlpha(0x40),
                                                                                      KorvelPalette::darkSurface}}},
            .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = std::move(parts)})})});
  // The reason also serves as the identity, so rebuilding the card, or changing between compact
  // and full, still counts as the same notice. A different notice gives a different identity.
  // Renaming a member of the notice type may change the reported reason, since it is built from
  // memberName.
  const std::string reason = "pair_entry_" + std::string(memberName(props.notice));
  return NoticeImpression::create({.reason = reason,
                                   .severity = "info",
                                   .presentation = "banner",
                                   .screen = "HomePage",
                                   .identity = reason,
                                   .serviceId = std::to_string(props.options.exitServiceId),
                                   .child = std::move(card)});
}

}  // namespace korvel::app
