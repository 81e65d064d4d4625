/*
 * Shows bell items that carry one extra button: open support, change the IP address, or confirm an
 * assistant's proposal. Each show function builds its button and passes it with the text to
 * showNotificationText; the button's callback runs later, on a tap, and reports the tap before
 * doing its work. Confirming is the longest path: it sends the answer, refreshes the
 * notifications, then either opens a link or shows a second notice with the reply.
 */
#include "app/pages/announcements/notices/bell_notices.h"

#include <any>
#include <optional>
#include <utility>

#include "app/pages/announcements/notices/notice_text.h"
#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/pages/support/support_page.h"
#include "app/services/assistant/agent_proposal.h"
#include "app/services/notifications/bell_action/bell_payloads.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The same word fills kind, goal and target: reportTap("support", "bell") sends "support" three
// times and "bell" as the source.
void reportTap(const std::string& what, const std::string& source) {
  AppActionEvents::send(kNoticeActionTappedEvent, {{"kind", what}, {"goal", what}, {"source", source}, {"target", what}});
}

Future<void> openSupport() {
  ui::BuildContext* root = noticeRootScreen();
  // Without a root screen there is nothing to push onto, so the tap ends quietly with a completed
  // future.
  if (root == nullptr) return toolkit::async::makeReadyFuture();
  return MyNavigator::pushToRight(*root, "support",
                                  SupportPage::create({.source = SupportSource::appSupport,
                                                       .text = "",
                                                       .category = SupportCategory::connection}))
      .then([](const std::any&) {});
}

// Whether the link parses and the launcher opened it.
Task<bool> launched(std::string link) {
  // A link that does not parse is never handed to the launcher.
  if (!text::Url::parse(link)) co_return false;
  Future<bool> opening = launchUrl(link, LaunchMode::externalApplication);
  try {
    const bool opened = co_await opening;
    co_return opened;
  } catch (...) {
    // An exception from the launcher counts as "not opened", which lets confirm fall back to
    // showing the reply as text.
    co_return false;
  }
}

// Runs as a coroutine after the tap, so it takes its strings by value: they must outlive the waits
// below.
Task<void> confirm(NoticeScreen sheetScreen, std::string body, std::string payload, std::string source) {
  reportTap("agent_confirm", source);
  Task<AgentProposalConfirmation> confirming =
      confirmAgentProposal(bellAgentConfirmProposalId(payload), bellAgentConfirmToken(payload));
  const AgentProposalConfirmation answer = co_await confirming;
  // Started once the answer has arrived, so that the list can pick up what the confirmation
  // changed. It is not waited for and its failure does not affect the notice.
  ServerNotifications::refresh(true).ignore();
  // A link that opens replaces the notice altogether. With a missing or empty link, or one that
  // fails to open, the reply is shown below instead.
  if (answer.redirectUrl && !answer.redirectUrl->empty()) {
    Task<bool> opening = launched(*answer.redirectUrl);
    if (co_await opening) co_return;
  }
  // The screen is looked up only now, after the waits, because one found earlier could have closed
  // in the meantime. The root screen is preferred, then the screen of the sheet; with neither the
  // reply is dropped.
  ui::BuildContext* at = noticeRootScreen();
  if (at == nullptr) at = shownScreen(sheetScreen);
  if (at == nullptr) co_return;
  // An empty message falls back to the text of the original item. No actions are passed, so this
  // notice does not offer the confirmation again.
  Future<void> shown = showNotificationText(*at, answer.message.empty() ? body : answer.message, answer.title,
                                            {.kind = "reminder"});
  co_await shown;
}

}  // namespace

Future<void> showSupportReplyNotice(ui::BuildContext& context, time::MicroTime at, std::string body, std::string title) {
  // The label is translated here, while `context` is at hand; the callback keeps no reference to
  // it and finds its own screen when tapped.
  NoticeSheetAction support{.label = ui::Localizations::of(context).tr("support_my_tickets"),
                            .onTap = [](NoticeScreen) {
                              reportTap("support", "bell");
                              return openSupport();
                            },
                            .key = kNoticeSupportKey};
  return showNotificationText(context, std::move(body), std::move(title),
                              {.actions = {std::move(support)}, .at = at, .kind = "reminder"});
}

Future<void> showChangeIpNotice(ui::BuildContext& context, time::MicroTime at, std::string body, std::string serviceId,
                                std::string title) {
  // `serviceId` is captured by copy because the tap comes after this function has returned.
  NoticeSheetAction changeIp{.label = ui::Localizations::of(context).tr("change_ip_button"),
                             .onTap = [serviceId](NoticeScreen) {
                               reportTap("change_ip", "bell");
                               // The change is handed to ChangeIpAction's queue; this callback
                               // shows no result itself.
                               return ChangeIpAction::enqueue(serviceId);
                             },
                             .key = kNoticeChangeIpKey};
  return showNotificationText(context, std::move(body), std::move(title),
                              {.actions = {std::move(changeIp)}, .at = at, .kind = "reminder"});
}

Future<void> showAgentConfirmNotice(ui::BuildContext& context, time::MicroTime at, std::string body,
                                    std::string payload, std::string source, std::string title) {
  // The callback copies `body` before the return statement below moves it into the notice, so
  // confirm still has the text to fall back on. Unlike the other two notices, the source is given
  // by the caller and not fixed to "bell".
  NoticeSheetAction confirmAction{.label = ui::Localizations::of(context).tr("confirm"),
                                  .onTap = [body, payload, source](NoticeScreen screen) {
                                    // confirm gets the sheet's screen as well, its second choice
                                    // for showing the reply.
                                    return confirm(std::move(screen), body, payload, source).future();
                                  },
                                  .key = kNoticeAgentConfirmKey};
  return showNotificationText(context, std::move(body), std::move(title),
                              {.actions = {std::move(confirmAction)}, .at = at, .kind = "reminder"});
}

}  // namespace korvel::app
