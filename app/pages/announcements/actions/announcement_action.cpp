/*
 * Runs an announcement button as one coroutine: it reports the click, then tries the link as a
 * purchase, as a change of IP and as an ordinary URL, in that order. The first two close the sheet
 * before they open their flow; the last closes it after the launch attempt. The click is matched
 * against the loaded announcements.
 */
#include "app/pages/announcements/actions/announcement_action.h"

#include <optional>
#include <string>
#include <utility>

#include "app/pages/announcements/actions/buy_more_link.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/purchase_entry_uri.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/pending_actions/change_ip_link_action.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Does nothing when the sheet is no longer shown, so no other screen is popped in its place.
void closeSheet(const NoticeScreen& sheet) {
  if (ui::BuildContext* shown = shownScreen(sheet)) ui::Navigator::of(*shown).pop();
}

// An id missing from the loaded list reports nothing.
void reportClick(std::int64_t id) {
  for (const Announcement& a : Announcements::items().value()) {
    if (a.id() == id) {
      Announcements::markClicked(a);
      return;
    }
  }
}

Task<void> run(NoticeScreen sheet, NoticeSheetItem item) {
  if (item.id != 0) reportClick(item.id);
  const std::string link(text::trim(item.buttonLink));

  std::optional<PurchaseEntry> entry = purchaseEntryFromUri(std::string_view(link));
  if (isBuyMoreLink(link) || entry) {
    closeSheet(sheet);
    if (ui::BuildContext* root = noticeRootScreen()) {
      // A buy-more link that yields no entry still opens the flow, with checkUnpaid set.
      Future<void> opening = openPurchaseEntry(*root, entry.value_or(PurchaseEntry{.checkUnpaid = true}),
                                               kAnnouncementPurchaseSource, link);
      co_await opening;
    }
    co_return;
  }

  const std::optional<std::string> changeIp = change_ip_target::changeIpLinkTarget(link);
  if (changeIp) {
    closeSheet(sheet);
    Future<bool> handling = openChangeIpFromLink(*changeIp);
    const bool handled = co_await handling;
    if (handled) co_return;
  }
  // Also reached by a change-IP link its flow declined, which then opens outside the app.
  if (!link.empty() && text::Url::parse(link)) {
    Future<bool> launching = launchUrl(link, LaunchMode::externalApplication);
    try {
      co_await launching;
    } catch (...) {
      // A link the platform cannot open is left alone; the sheet still closes.
    }
  }
  // The change-IP branch has already closed the sheet.
  if (!changeIp) closeSheet(sheet);
}

}  // namespace

Future<void> runAnnouncementAction(NoticeScreen sheet, NoticeSheetItem item) {
  return run(std::move(sheet), std::move(item)).future();
}

}  // namespace korvel::app
