#pragma once

// The notice sheet's buttons of a notice offer, and the notice shown with them. One button
// per offer button, in order: its label translated (the shared button with the known shared
// price when there is one), the key "notice-action-" and the goal's name; a tap reports
// "notice_action_tapped" and opens the button's purchase entry, reporting the source, on
// the root navigator's screen (else the screen the sheet was shown over, while it is).
//
//   co_await showNotificationText(context, body, title,
//                                 {.actions = noticeOfferActions(*offer, "announcement")});
//   co_await showNoticeOffer(context, at, body, *offer, "bell", title);

#include <string>
#include <vector>

#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/services/notifications/opening/offers/notice_offer.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

inline constexpr const char* kNoticeActionKeyPrefix = "notice-action-";

std::vector<NoticeSheetAction> noticeOfferActions(const NoticeOffer& offer, const std::string& source);

// The notice's text (kind "reminder") with the offer's buttons; completes when the sheet closes.
toolkit::async::Future<void> showNoticeOffer(toolkit::ui::BuildContext& context, time::MicroTime at, std::string body,
                                             const NoticeOffer& offer, const std::string& source, std::string title);

}  // namespace korvel::app
