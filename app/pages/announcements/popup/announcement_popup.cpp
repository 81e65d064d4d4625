/*
 * Asks the store, opens the dialog on a screen that is still there and builds what the dialog
 * shows. The caller's context becomes a NoticeScreen before the first wait, and after a wait or a
 * press the code goes through shownScreen again, so a screen that has gone ends the work quietly.
 * The action passes from the entry point through the dialog's builder into the widget's props, and
 * the main button calls it with the pop-up's own NoticeScreen, not with that of the home.
 */
#include "app/pages/announcements/popup/announcement_popup.h"

#include <any>
#include <limits>
#include <optional>
#include <utility>

#include "app/pages/announcements/popup/upsell_alt_button.h"
#include "app/pages/announcements/sheet/notice_kind_icon.h"
#include "app/pages/announcements/sheet/notice_sheet_content.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr double kIconSquare = 40;

// Pops only while the pop-up's own screen is still there: pop() takes the top route, so an
// unchecked late call could close whatever lies beneath.
void closePopup(const NoticeScreen& popup) {
  if (ui::BuildContext* shown = shownScreen(popup)) ui::Navigator::of(*shown).pop();
}

// Both parameters are taken by value because the coroutine goes on after its caller has returned;
// references could dangle after the first co_await.
Task<void> maybeShow(NoticeScreen screen, NoticeItemAction action) {
  Future<std::optional<Announcement>> asking = Announcements::popupDue();
  std::optional<Announcement> due = co_await asking;
  if (!due) co_return;
  // Looked up after the wait, not before: the screen can go while the store is asked.
  ui::BuildContext* shown = shownScreen(screen);
  if (shown == nullptr) co_return;
  // The builder owns the announcement and the action and hands out copies, so running it again
  // gives the same pop-up.
  Future<std::any> closed = ui::showDialog(
      *shown, {.builder = [announcement = *due, action = std::move(action)](ui::BuildContext&) -> ui::WidgetPtr {
                 return detail::AnnouncementPopup::create(
                     {.key = ui::ValueKey<std::string>::make(detail::AnnouncementPopup::kKey),
                      .announcement = announcement,
                      .action = action});
               },
               .barrierDismissible = true});
  // The dialog's result is not used. Waiting here makes the returned future complete when the
  // dialog closes, whichever way that happens.
  co_await closed;
}

}  // namespace

Future<void> maybeShowAnnouncementPopup(ui::BuildContext& context, NoticeItemAction action) {
  return maybeShow(noticeScreenOf(context), std::move(action)).future();
}

namespace detail {

ui::WidgetPtr AnnouncementPopup::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const Announcement& a = props.announcement;
  // Taken from the dialog's own context, so that closing through it pops the pop-up and leaves the
  // home alone.
  const NoticeScreen popup = noticeScreenOf(context);
  const bool hasAction = a.hasAction();

  ui::WidgetPtr iconSquare = ui::Container::create(
      {.alignment = ui::Alignment::center,
       .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.16),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .width = kIconSquare,
       .height = kIconSquare,
       .child = ui::Icon::create({.icon = noticeKindIcon(a.kind()), .size = 22, .color = KorvelPalette::accent})});
  ui::WidgetPtr close = ui::IconButton::create({.key = ui::ValueKey<std::string>::make(kCloseKey),
                                                .icon = ui::Icons::close,
                                                .onPressed =
                                                    [popup, a] {
                                                      // Only this button marks the announcement dismissed;
                                                      // a tap outside closes the dialog without coming
                                                      // through here.
                                                      Announcements::markDismissed(a);
                                                      closePopup(popup);
                                                    },
                                                .color = KorvelPalette::muted,
                                                .tooltip = texts.tr("close")});
  // The lambda copies the announcement, since a press comes after build has returned and `a` is
  // only a reference into the props.
  auto primary = [popup, a, hasAction, action = props.action] {
    Announcements::markRead(a).ignore();
    // Both conditions count: an announcement with a button but an empty action falls back to
    // closing. When the action runs, closing is left to it.
    if (hasAction && action) {
      action(popup, NoticeSheetItem::of(a)).ignore();
    } else {
      closePopup(popup);
    }
  };
  ui::WidgetList children{
      ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                       .children = {std::move(iconSquare), ui::Spacer::create({}), std::move(close)}}),
      ui::SizedBox::create({.height = 12}),
      ui::Text::create({.data = a.title(),
                        .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 18, .fontWeight = ui::FontWeight::w700}}),
  };
  // An empty body adds neither its text nor the gap above it, so the title is followed directly by
  // the 20 gap.
  if (!a.body().empty()) {
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(ui::Text::create({.data = a.body(),
                                         .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 14, .height = 1.4},
                                         .maxLines = kBodyMaxLines,
                                         .overflow = ui::TextOverflow::ellipsis}));
  }
  children.push_back(ui::SizedBox::create({.height = 20}));
  children.push_back(NoticeActionButton::create({.key = ui::ValueKey<std::string>::make(kPrimaryKey),
                                                 .label = hasAction ? a.ctaLabel() : texts.tr("announcements_got_it"),
                                                 .primary = true,
                                                 .onPressed = std::move(primary)}));
  // A link that names an alternative is not enough: with alt=trial in the link but an empty button
  // label, hasAction is false and the alternative is left out.
  if (hasAction && announcementUpsellAlt(a)) {
    children.push_back(ui::SizedBox::create({.height = 10}));
    children.push_back(UpsellAltButton::create({.announcement = a}));
  }
  return ui::AlertDialog::create({.content = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                 .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                 .children = std::move(children)}),
                                  .backgroundColor = KorvelPalette::darkSurface});
}

}  // namespace detail

}  // namespace korvel::app
