#pragma once

// The announcement pop-up of the home screen. maybeShowAnnouncementPopup asks the
// announcements for the one that is due (Announcements::popupDue: each pop-up announcement
// once per account, recorded before it is shown) and, when there is one and the screen is
// still shown, opens the pop-up as a dialog that a tap outside closes. Completes when the
// dialog closes, or at once when nothing is due.
//
// The pop-up: the kind's icon in a tinted square and a close button; the title; the body,
// cut after 8 lines; a full-width button labelled with the announcement's own button label
// when it has an action, else "announcements_got_it"; below it, for an announcement with an
// action whose link asks for a paid alternative ("alt"), the upsell alternative button
// (upsell_alt_button.h).
//   - close: the announcement is marked dismissed, the pop-up closes;
//   - the button: the announcement is marked read; with an action, `action` runs (it closes
//     the pop-up as it goes), else the pop-up closes.
//
//   maybeShowAnnouncementPopup(context).ignore();     // after the home's announcements load

#include "app/models/announcement.h"
#include "app/pages/announcements/actions/announcement_action.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

toolkit::async::Future<void> maybeShowAnnouncementPopup(toolkit::ui::BuildContext& context,
                                                        NoticeItemAction action = runAnnouncementAction);

namespace detail {

struct AnnouncementPopupProps {
  toolkit::ui::KeyRef key;
  Announcement announcement;
  NoticeItemAction action;
};

class AnnouncementPopup final
    : public toolkit::ui::PropsWidget<AnnouncementPopup, toolkit::ui::StatelessWidget, AnnouncementPopupProps> {
 public:
  static constexpr const char* kKey = "announcement-popup";
  static constexpr const char* kCloseKey = "announcement-popup-close";
  static constexpr const char* kPrimaryKey = "announcement-popup-primary";
  static constexpr int kBodyMaxLines = 8;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace detail

}  // namespace korvel::app
