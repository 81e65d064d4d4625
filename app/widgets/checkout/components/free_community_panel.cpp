/*
 * Builds the community card as a column of title, text and a wrapping row of buttons. The panel
 * keeps no state: a tap goes straight to the caller's handler, so hiding the card after a
 * dismissal is up to the caller. All three buttons come from one helper, which derives their look
 * from whether a handler was given.
 */
#include "app/widgets/checkout/components/free_community_panel.h"

#include <string>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// An empty onPressed is passed on as it is and makes the button disabled. The ring and the button
// use the same radius of 10, so the focus outline follows the button's corners.
ui::WidgetPtr panelButton(const char* key, std::string label, std::function<void()> onPressed) {
  // Must be worked out before onPressed is moved into the button below, since a moved-from
  // function can no longer tell whether there was a handler.
  const ui::Color color = onPressed ? KorvelPalette::caption : KorvelPalette::dimCaption;
  return TvFocusRing::create(
      {.borderRadius = 10,
       .child = ui::TextButton::create({.key = ui::ValueKey<std::string>::make(key),
                                        .onPressed = std::move(onPressed),
                                        .style = ui::ButtonStyle{.foregroundColor = color, .cornerRadius = 10},
                                        .child = ui::Text::create({.data = std::move(label),
                                                                   .style = partText(color, 14, ui::FontWeight::w600)})})});
}

}  // namespace

// The handlers are copied out of props, not moved, because build is const and may run again for
// the same widget. The column takes its minimum height, so the card is only as tall as its
// content, while stretch gives the texts the full width.
ui::WidgetPtr FreeCommunityPanel::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return ui::Container::create(
      {
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::white.withOpacity(0.08)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Text::create({.data = texts.tr("free_community_title"),
                                           .style = partText(KorvelPalette::white, 16, ui::FontWeight::w700)}),
                         ui::SizedBox::create({.height = 6}),
                         ui::Text::create({.data = texts.tr("free_community_text"),
                                           .style = partText(KorvelPalette::muted, 13, ui::FontWeight::w400, 1.35)}),
                         ui::SizedBox::create({.height = 8}),
                         ui::Wrap::create(
                             {.spacing = 8,
                              .runSpacing = 4,
                              .children = {panelButton(kChatKey, kChatLabel, props.onOpenChat),
                                           panelButton(kInviteKey, texts.tr("free_community_invite"), props.onInvite),
                                           panelButton(kDismissKey, texts.tr("free_community_dismiss"), props.onDismiss)}})}})});
}

}  // namespace korvel::app
