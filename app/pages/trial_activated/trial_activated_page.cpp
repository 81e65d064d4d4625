/*
 * Lays out the confirmation as a single column built from the localised texts and the optional
 * offer in the props. The same offer feeds the note and the manage button, so what the note says
 * about cancelling and where the button leads rest on one value. The page holds no state of its
 * own: the start button asks the navigator to pop, and the manage button hands over to the shared
 * trial code without waiting for the result.
 */
#include "app/pages/trial_activated/trial_activated_page.h"

#include <utility>

#include "app/services/checkout/trial/trial_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/trial/trial_buttons.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Upper limit for the column only. A 360 wide screen leaves 312 after the padding of 24 on each
// side, while a 1000 wide one leaves 952 and the column stops at 480.
constexpr double kMaxWidth = 480;

// The column stretches its children to full width, so the text has to be centred inside its own
// box. The key may be null for texts that nobody needs to find.
ui::WidgetPtr centred(ui::KeyRef key, std::string text, ui::TextStyle style) {
  return ui::Text::create(
      {.key = std::move(key), .data = std::move(text), .style = std::move(style), .textAlign = ui::TextAlign::center});
}

}  // namespace

ui::WidgetPtr TrialActivatedPage::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The start handler runs long after build has returned, so it captures a pointer to the context,
  // which holds while the page is mounted. The texts reference is used during build only and is
  // not captured.
  ui::BuildContext* page = &context;
  // A copy, which the manage handler copies again into its closure, so a later tap does not depend
  // on this widget object still existing.
  const std::optional<TrialOffer> offer = props.offer;
  // The check mark sits in a Center because the stretching column would otherwise force the 88 by
  // 88 circle to the full width.
  ui::WidgetList column{
      ui::Center::create({.child = ui::Container::create(
                              {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                               .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.16),
                                                               .border = ui::Border::all({.color = KorvelPalette::accent, .width = 2}),
                                                               .shape = ui::BoxShape::circle},
                               .width = 88,
                               .height = 88,
                               .child = ui::Icon::create({.icon = ui::Icons::check, .size = 48, .color = KorvelPalette::accent})})}),
      ui::SizedBox::create({.height = 24}),
      centred(nullptr, texts.tr("trial_welcome_success"), partText(KorvelPalette::white, 24, ui::FontWeight::w700)),
      ui::SizedBox::create({.height = 12}),
      centred(nullptr, texts.tr("trial_welcome_success_body"), partText(KorvelPalette::muted, 15)),
      ui::SizedBox::create({.height = 28}),
      trialPrimaryButton(kStartKey, texts.tr("trial_welcome_start"), [page] { ui::Navigator::of(*page).maybePop(); }),
      ui::SizedBox::create({.height = 8}),
      ui::TextButton::create({.key = ui::ValueKey<std::string>::make(kManageKey),
                              .onPressed = [offer] { manageTrialSubscription(offer).ignore(); },
                              .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::accent},
                              .child = ui::Text::create({.data = texts.tr("store_manage_subscription"),
                                                         .style = partText(KorvelPalette::accent, 15, ui::FontWeight::w600)})}),
      ui::SizedBox::create({.height = 12}),
      centred(ui::ValueKey<std::string>::make(kNoteKey), trialCancelText(texts, offer), partText(KorvelPalette::muted, 12))};
  // The nesting order matters. The colour lies outside the safe area, so the background also fills
  // the screen's insets. The outer Center places short content in the middle, and the scroll view
  // takes over when it is too tall. The inner Center loosens the width so that the limit can
  // apply, and the column takes its minimum height because a scroll view gives it no bound.
  return ui::Container::create(
      {.key = props.key,
       .color = KorvelPalette::base,
       .child = ui::SafeArea::create(
           {.child = ui::Center::create({.child = ui::SingleChildScrollView::create(
                                             {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(24)),
                                              .child = ui::Center::create({.child = ui::ConstrainedBox::create(
                                                                               {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
                                                                                .child = ui::Column::create(
                                                                                    {.mainAxisSize = ui::MainAxisSize::min,
                                                                                     .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                                     .children = std::move(column)})})})})})})});
}

}  // namespace korvel::app
