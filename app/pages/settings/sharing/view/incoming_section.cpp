// The shares-received tab of the sharing page.

#include <string>

#include "app/pages/settings/sharing/state/sharing_texts.h"
#include "app/pages/settings/sharing/elements/sharing_elements.h"
#include "app/pages/settings/sharing/view/sharing_sections.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using detail::SharingPageState;
using Texts = toolkit::l10n::Localizations;

namespace {

// The received share's card shows this many service chips at most.
constexpr std::size_t kShownServices = 6;

// The inbox glyph of the icon font.
const ui::IconData kInbox{0xe156};

// The weight defaults to w500; only the owner's address on the card asks for a heavier one.
ui::TextStyle cardText(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// The radius of 999 is far beyond half the chip's height, which gives fully rounded ends at any
// text size. The text is held to one line.
ui::WidgetPtr chip(const std::string& text) {
  return ui::Container::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 5}),
                                .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                                                .border = ui::Border::all({.color = KorvelPalette::muted.withAlpha(0x40)}),
                                                                .borderRadius = ui::BorderRadius::circular(999)},
                                .child = ui::Text::create({.data = text, .style = cardText(12, KorvelPalette::caption), .maxLines = 1})});
}

// Builds one card from top to bottom: owner and scope, speed lines, service chips, then the leave
// button or a spinner. It only reads the page's state; leaving goes through the page's own method.
// The share id is part of the card, button and spinner keys, which keeps them apart when several
// cards are shown.
ui::WidgetPtr incomingCard(SharingPageState& page, const Texts& texts, const IncomingShare& share) {
  SharingOverview& overview = page.overview();
  const std::string id = std::to_string(share.id);
  // The emptiness check must come first, since `front()` on an empty list is undefined. With
  // several services only the first one's location goes into the scope line; with none, the badge
  // text takes its place.
  const std::string location = share.services.empty() ? texts.tr("shared_badge") : share.services.front().location;
  ui::WidgetList lines{ui::Text::create({.data = share.ownerEmail,
                                         .style = cardText(15, KorvelPalette::white, ui::FontWeight::w600),
                                         .maxLines = 1,
                                         .overflow = ui::TextOverflow::ellipsis}),
                       vgap(2),
                       ui::Text::create({.data = sharing_texts::scopeLabel(texts, share.scope, location),
                                         .style = cardText(12.5, KorvelPalette::muted),
                                         .maxLines = 1,
                                         .overflow = ui::TextOverflow::ellipsis})};
  // The expanded column gets the width left by the avatar, the gaps and the pill, so a long
  // address is cut with an ellipsis and does not push the pill out. The pill counts all services,
  // even those beyond the chip limit. `lines` is moved from here and must not be used afterwards.
  ui::WidgetList children{ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {sharingAvatar(share.ownerEmail), ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(lines)})}),
                    ui::SizedBox::create({.width = 8}),
                    statusPill(texts.tr("sharing_services_count", {{"count", std::to_string(share.services.size())}}),
                               sharing_colors::purple)}})};
  // The gap is added inside the loop, so a share without limits leaves no blank space. The keys
  // come ready made with the texts.
  for (const sharing_texts::KeyedText& speed : sharing_texts::incomingSpeedLines(texts, share)) {
    children.push_back(vgap(8));
    children.push_back(ui::Row::create(
        {.key = sharingKey(speed.key),
         .children = {ui::Icon::create({.icon = AppIcons::speed, .size = 16, .color = sharing_colors::amber}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = ui::Text::create({.data = speed.text, .style = cardText(12.5, sharing_colors::amber)})})}}));
  }
  // Without services both the gap and the wrap are left out.
  if (!share.services.empty()) {
    ui::WidgetList chips;
    // Stops at the shorter of the list and the limit: nine services give chips for indexes 0 to 5,
    // while the pill above still says 9.
    for (std::size_t i = 0; i < share.services.size() && i < kShownServices; ++i) chips.push_back(chip(share.services[i].location));
    children.push_back(vgap(10));
    children.push_back(ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)}));
  }
  children.push_back(vgap(12));
  // Three states: this share is busy and shows a spinner in place of the button; another share is
  // busy and the button stays but gets an empty callback, so a press starts no second action;
  // nothing is busy and the button leaves the share.
  if (overview.busyId == share.id) {
    children.push_back(smallSpinner("sharing-busy-" + id));
  } else {
    // The callback captures the share by value because it runs after this function has returned,
    // when the list that `share` refers to may have changed. The page arrives as the argument `p`
    // and is not captured.
    children.push_back(ui::Wrap::create(
        {.children = {smallButton({.danger = true,
                                   .key = "sharing-leave-" + id,
                                   .label = texts.tr("sharing_leave"),
                                   .onPressed = overview.busyId ? std::function<void()>()
                                                                : page.guarded([share](SharingPageState& p) { p.leave(share); })})}}));
  }
  return sharingCard("sharing-incoming-" + id, std::move(children));
}

}  // namespace

// Returns the tab's blocks in display order. The button for entering a code comes last whether or
// not there are shares, so an empty tab still offers a way to add one.
ui::WidgetList incomingSection(SharingPageState& page) {
  const Texts& texts = ui::Localizations::of(page.context());
  ui::WidgetList blocks;
  if (page.overview().incomingShares.empty()) {
    blocks.push_back(emptyBlock(kInbox, texts.tr("sharing_empty_incoming"), "sharing-empty-incoming"));
  }
  // Cards keep the order of the overview's list; with an empty list the loop adds nothing and the
  // empty block above stands alone.
  for (const IncomingShare& share : page.overview().incomingShares) blocks.push_back(incomingCard(page, texts, share));
  blocks.push_back(vgap(6));
  blocks.push_back(wideButton(AppIcons::contentPaste, "sharing-paste-code", texts.tr("sharing_enter_code"),
                              page.guarded([](SharingPageState& p) { p.pasteCode(); })));
  return blocks;
}

}  // namespace korvel::app
