#pragma once

// runAnnouncementAction: what the button of an announcement does in the notice sheet and in
// the announcement pop-up. The click is reported for a real announcement (id not 0); then,
// by the button's link:
//   - a buy-more link or a purchase link of the product (purchaseEntryFromUri): the sheet
//     closes and the purchase flow for the link's entry opens on the root navigator's
//     screen (source "announcement", the link as the promotion link);
//   - a change-IP link of the website: the sheet closes and the change-of-IP flow opens for
//     the link's target; when that flow takes the link, nothing else happens;
//   - any other link that parses: it opens outside the app (launchUrl, an outside
//     application), and the sheet closes;
//   - no link: the sheet closes.
//
//   .itemAction = runAnnouncementAction        // a NoticeItemAction of the sheet

#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/pages/announcements/sheet/notice_sheet_item.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr const char* kAnnouncementPurchaseSource = "announcement";

// `sheet`: the sheet or pop-up the button is in (closed as the action goes).
toolkit::async::Future<void> runAnnouncementAction(NoticeScreen sheet, NoticeSheetItem item);

}  // namespace korvel::app
