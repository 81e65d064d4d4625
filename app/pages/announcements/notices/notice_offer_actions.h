#pragma once

// The notice sheet's buttons of a notice offer, and the notice shown with them. One button
// per offer button, in order: its label translated (the shared button with the known shared
// price when there is one), the key "notice-action-" and the goal's name; a tap runs
// openNoticeOfferButton.
//
// openNoticeOfferButton reports "notice_action_tapped" {"kind" and "goal": the goal's name,
// "template": the offer's, "source", "target"} and leads to the goal:
//   - the test-drive goals (testTrial, testShared; target "test_cart") first ask the finished
//     test drive to open its remembered cart (NopayTestCartLink, source "notice_<goal>", the
//     purchase form as its fallback); only when it does not, the purchase form opens;
//   - every other goal opens the purchase form; its target is "renewal" for an entry that
//     renews a service, else "trial_form" for a trial, else "shared_form", "free_form" or
//     "order_form" by the entry's tab.
// The purchase form is the button's purchase entry opened with the origin "notice" on the
// root navigator's screen, else on the screen the sheet was shown over while it still is.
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

// Completes when the chosen flow has been opened (or nothing could be).
toolkit::async::Future<void> openNoticeOfferButton(NoticeScreen screen, NoticeOfferButton button, NoticeOffer offer,
                                                   std::string source);

// The notice's text (kind "reminder") with the offer's buttons; completes when the sheet closes.
toolkit::async::Future<void> showNoticeOffer(toolkit::ui::BuildContext& context, time::MicroTime at, std::string body,
                                             const NoticeOffer& offer, const std::string& source, std::string title);

}  // namespace korvel::app
