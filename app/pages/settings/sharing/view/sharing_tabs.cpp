/*
 * Draws the strip that switches the sharing page between shares given and shares received.
 * sharingTabs() builds the frame and calls tab() once for each direction, and tab() adds
 * countBubble() when there is something to count. Nothing is stored here: the selected side is
 * read from the overview's incoming flag, and a tap goes back to the page through selectTab(). The
 * next build then draws the new selection, and the animated background fades between the two
 * looks.
 */
#include <chrono>
#include <string>

#include "app/pages/settings/sharing/elements/sharing_elements.h"
#include "app/pages/settings/sharing/view/sharing_sections.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The fill depends on the tab behind it: translucent white on the selected tab's solid accent,
// translucent accent on the unselected tab, where the dark strip shows through. The radius of 999
// is far more than half the height, which gives fully round ends. The margin is directional, so
// the gap stays between label and bubble in right-to-left languages too.
ui::WidgetPtr countBubble(std::size_t count, bool selected) {
  return ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 7, .vertical = 2}),
       .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::white.withAlpha(0x33) : KorvelPalette::accent.withAlpha(0x40),
                                       .borderRadius = ui::BorderRadius::circular(999)},
       .margin = ui::EdgeInsetsDirectional::only({.start = 6}),
       .child = ui::Text::create({.data = std::to_string(count),
                                  .style = ui::TextStyle{.color = KorvelPalette::white,
                                                         .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                         .fontSize = 11,
                                                         .fontWeight = ui::FontWeight::w700}})});
}

ui::WidgetPtr tab(detail::SharingPageState& page, bool incoming, std::string label, std::size_t count) {
  // The flag is compared with this tab's own side, so exactly one of the two tabs is selected at
  // any time.
  const bool selected = page.overview().incoming == incoming;
  // Flexible lets the label give way with an ellipsis while the bubble keeps its full width.
  ui::WidgetList row{ui::Flexible::create({.child = ui::Text::create(
                                               {.data = std::move(label),
                                                .style = ui::TextStyle{.color = selected ? KorvelPalette::white : KorvelPalette::muted,
                                                                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                                       .fontSize = 14,
                                                                       .fontWeight = ui::FontWeight::w600},
                                                .textAlign = ui::TextAlign::center,
                                                .maxLines = 1,
                                                .overflow = ui::TextOverflow::ellipsis})})};
  // A count of zero adds no bubble, and the label alone is centred.
  if (count > 0) row.push_back(countBubble(count, selected));
  // Expanded in both tabs makes them equally wide whatever their labels. The key depends only on
  // the side, not on the selection, so the animated container is kept across builds and can run
  // its 160 ms fade. The unselected colour is the accent with alpha 0 and not some other colour,
  // so only the opacity changes during the fade.
  return ui::Expanded::create(
      {.child = pressable({.onPressed = page.guarded([incoming](detail::SharingPageState& p) { p.selectTab(incoming); }),
                           .ringRadius = 12},
                          ui::AnimatedContainer::create(
                              {.key = sharingKey(std::string("sharing-tab-") + (incoming ? "incoming" : "outgoing")),
                               .alignment = ui::AlignmentGeometry(ui::Alignment::center),
                               .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accent : KorvelPalette::accent.withAlpha(0),
                                                               .borderRadius = ui::BorderRadius::circular(12)},
                               .height = 42,
                               .duration = std::chrono::milliseconds(160),
                               .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                         .children = std::move(row)})}))});
}

}  // namespace

// The counts are the sizes of the share lists in the overview, so they follow a reload without
// extra work.
ui::WidgetPtr sharingTabs(detail::SharingPageState& page) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(page.context());
  // The 4 of padding around tabs 42 high makes the strip 50 high, and its radius of 15 lies a
  // little outside the tabs' 12, so the corners run roughly parallel.
  return ui::Container::create(
      {.key = sharingKey("sharing-tabs"),
       .padding = ui::EdgeInsets::all(4),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(15)},
       .child = ui::Row::create(
           {.children = {tab(page, false, texts.tr("sharing_tab_outgoing"), page.overview().outgoing.shares.size()),
                         ui::SizedBox::create({.width = 4}),
                         tab(page, true, texts.tr("sharing_tab_incoming"), page.overview().incomingShares.size())}})});
}

}  // namespace korvel::app
