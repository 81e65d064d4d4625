// The support page's outside channels: the support e-mail address and the messenger bot,
// each opened outside the app with the category and the message as prefilled text. They
// need nobody signed in; a channel that cannot be opened says so in a snack bar.

#include <utility>

#include "app/pages/support/state/support_page_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/support/support_channels.h"
#include "app/services/support/support_tickets.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

// Each channel action builds a link from the page's current category and text, then passes it to
// one static coroutine with a short channel name for the event. That coroutine holds the page only
// weakly while the launch is pending, and reports the outcome only if the same page, account and
// route are still in front. Success sends an event, while failure shows a notice with its own
// serial.
std::string SupportPageState::_fallbackText() {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
  return SupportTickets::fallbackText(texts.tr(supportCategoryLabelKey(_category)), _message->text());
}

void SupportPageState::_email() {
  if (!mounted()) return;
  // A stale binding resets the page instead of opening the channel, so text typed under the former
  // account never reaches the link.
  if (!_pageAccountCurrent()) return _accountChanged();
  const std::string subject = ui::Localizations::of(context()).tr("support_title");
  _open(self(), supportEmailLink(supportChannelSettings().email, subject, _fallbackText()), "email").ignore();
}

void SupportPageState::_telegram() {
  if (!mounted()) return;
  if (!_pageAccountCurrent()) return _accountChanged();
  _open(self(), supportBotLink(supportChannelSettings().botLink, _fallbackText()), "telegram").ignore();
}

SupportPageState::Task SupportPageState::_open(Weak weak, std::string link, std::string channel) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  const CurrencyTest current = _captureAccount();
  ui::ModalRoute* route = ui::ModalRoute::of(me->context());
  // The counter is shared with _nextNotice, so two failures in a row get different identities,
  // such as 4 and then 5.
  const int serial = ++me->_noticeSerial;
  // The route pointers are compared before isCurrent() is called, so a page now under another
  // route fails the test first. A page with no route at all passes when it had none at the start.
  const auto owns = [&weak, &current, route]() {
    auto page = weak.lock();
    if (!page || !page->mounted() || !current()) return false;
    ui::ModalRoute* now = ui::ModalRoute::of(page->context());
    return now == route && (route == nullptr || route->isCurrent());
  };
  if (!owns()) co_return;
  const std::string sourceWire = me->_sourceWire();
  // The strong reference is dropped before the wait, so a slow launch does not keep a closed page
  // alive.
  me.reset();
  bool opened = false;
  try {
    toolkit::async::Future<bool> opening = launchUrl(std::move(link), LaunchMode::externalApplication);
    opened = co_await opening;
  } catch (...) {
    // A launch that throws counts as one that answered false, and both end in the same notice.
    opened = false;
  }
  if (!owns()) co_return;
  if (opened) {
    AppActionEvents::send("support_fallback_opened", {{"source", sourceWire}, {"channel", channel}});
    co_return;
  }
  me = weak.lock();
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(me->context());
  if (messenger == nullptr) co_return;
  const Weak pageWeak = weak;
  messenger
      ->showSnackBar(
          {.content = NoticeImpression::create(
               {.reason = "support_fallback_failed",
                .severity = "error",
                .presentation = "snackbar",
                .screen = SupportPage::kScreenName,
                .identity = std::to_string(serial),
                .isStillCurrent =
                    [pageWeak, current, route] {
                      // The snack bar can outlive this coroutine, so the test works on captured
                      // copies, unlike owns, which refers to the coroutine's locals.
                      auto page = pageWeak.lock();
                      return page && page->mounted() && current() && (route == nullptr || route->isCurrent());
                    },
                .child = ui::Text::create({.data = ui::Localizations::of(me->context()).tr("unexpected_error")})})})
      .ignore();
}

}  // namespace korvel::app::detail
