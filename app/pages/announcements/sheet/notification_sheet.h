#pragma once

// The notice sheet: the bottom sheet in which every opened notice, announcement and renewal
// prompt is shown. NotificationSheet is its frame (at most 90 % of the screen height, a
// drag handle, the content scrolling clear of the system's bottom inset); the content shows,
// top to bottom, the icon of the item's kind with its date, the title, the body, and the
// buttons:
//   1. with both an action label and onAction: a filled button with that label (key
//      "notice-sheet-action");
//   2. each NoticeSheetAction in order, full width, with its key: the first filled, the
//      others outlined;
//   3. when no action of the list is given and the item has its own button (a label and a
//      link): a filled button with the item's label (key "notice-sheet-item-action") that
//      runs itemAction with the sheet itself, which closes the sheet as it goes.
// Pressing a button of 1 or 2 closes the sheet, then runs its action with the screen the
// sheet was shown over. The sheet may grow to the full height, is drawn over a transparent
// route background, and its future completes when it closes.
//
//   co_await showNoticeSheet(context, {.item = NoticeSheetItem::of(announcement),
//                                      .actions = offerButtons,
//                                      .itemAction = runAnnouncementAction});

#include <functional>
#include <string>
#include <vector>

#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/pages/announcements/sheet/notice_sheet_item.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NotificationSheetProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class NotificationSheet final
    : public toolkit::ui::PropsWidget<NotificationSheet, toolkit::ui::StatelessWidget, NotificationSheetProps> {
 public:
  static constexpr double kMaxHeightFraction = 0.9;
  static constexpr const char* kKey = "notice-sheet";
  static constexpr const char* kHandleKey = "notice-sheet-handle";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// What an item's own button does: given the sheet (or pop-up) it was pressed in and the item.
using NoticeItemAction = std::function<toolkit::async::Future<void>(NoticeScreen sheet, NoticeSheetItem item)>;

struct NoticeSheetRequest {
  NoticeSheetItem item;
  std::string actionLabel;
  std::function<toolkit::async::Future<void>(NoticeScreen screen)> onAction;
  std::vector<NoticeSheetAction> actions;
  NoticeItemAction itemAction;
};

inline constexpr const char* kNoticeSheetActionKey = "notice-sheet-action";
inline constexpr const char* kNoticeSheetItemActionKey = "notice-sheet-item-action";

// Shows the sheet over `context`; completes when it closes.
toolkit::async::Future<void> showNoticeSheet(toolkit::ui::BuildContext& context, NoticeSheetRequest request);

}  // namespace korvel::app
