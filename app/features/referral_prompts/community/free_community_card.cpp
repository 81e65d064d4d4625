/*
 * Shows a community panel to the user of an active free service and handles its three actions. On
 * start _check goes once through account, service, connection and stored marks, records the
 * showing and only then makes the card visible. Inviting and dismissing run as static coroutines
 * that keep the state alive by a shared pointer. The account or service can change during an
 * await, so they ask current() again before acting on what they waited for.
 */
#include "app/features/referral_prompts/community/free_community_card.h"

#include <optional>

#include "app/features/referral_prompts/community/community_card_marks.h"
#include "app/features/referral_prompts/community/community_links.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/checkout/components/free_community_panel.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

std::int64_t nowMs() { return time::toUnixMillis(toolkit::async::Executor::current()->clock().wallNow()); }

class FreeCommunityCardState final : public ui::State<FreeCommunityCard> {
 public:
  void initState() override {
    // Captured before _check starts, because its first test, current(), fails without a scope.
    // Later tests compare against the account captured here.
    _scope.emplace(captureAccountRequestScope(MyApiAccountClient::instance()));
    _check(self()).ignore();
  }

  // The card may act: shown, its account still signed in, and its free service the one the
  // connection controller started or restored last.
  bool current() const {
    if (!mounted() || !_scope || !_scope->isCurrent()) return false;
    const std::string& id = widget().props.serviceId;
    return id.starts_with("free:") && MyVPN::state().activeServiceId == id;
  }
  // The key uses the captured owner, so a dismissal by one account does not hide the card for
  // another.
  std::string preference() const { return CommunityCardMarks::dismissKey(_scope ? _scope->owner() : std::string()); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    // current() is asked on each build as well, so a rebuild after a change of account or service
    // hides a card that was already visible.
    if (!_visible || !current()) return ui::SizedBox::shrink();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Takes a plain function pointer, to which lambdas without captures convert, and wraps it so
    // that the panel holds the state weakly. A press after the state is gone does nothing.
    auto act = [weak](void (*run)(std::shared_ptr<FreeCommunityCardState>)) {
      return [weak, run] {
        if (auto self = std::static_pointer_cast<FreeCommunityCardState>(weak.lock())) run(std::move(self));
      };
    };
    return FreeCommunityPanel::create({.onOpenChat = act(&openChannel),
                                       .onInvite = act([](std::shared_ptr<FreeCommunityCardState> s) {
                                         _invite(std::move(s)).ignore();
                                       }),
                                       .onDismiss = act([](std::shared_ptr<FreeCommunityCardState> s) {
                                         _dismiss(std::move(s)).ignore();
                                       })});
  }

 private:
  std::shared_ptr<FreeCommunityCardState> self() {
    return std::static_pointer_cast<FreeCommunityCardState>(shared_from_this());
  }
  // Handed to calls that may run for a while: the test holds the state weakly and answers false
  // once it is gone.
  CurrencyTest currencyTest() {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return [weak] {
      auto self = std::static_pointer_cast<FreeCommunityCardState>(weak.lock());
      return self && self->current();
    };
  }

  static void openChannel(std::shared_ptr<FreeCommunityCardState>) {
    FreeAnalytics::track("free_community_click", {{"target", "telegram"}});
    launchUrl(kCommunityChannelUrl, LaunchMode::externalApplication).ignore();
  }

  // Whether the card turns up: once, when it starts.
  static Task<void> _check(std::shared_ptr<FreeCommunityCardState> card) {
    if (!card->current()) co_return;
    const CurrencyTest current = card->currencyTest();
    VpnStatusOptions options{.isCurrent = [current]() -> std::optional<bool> { return current(); },
                             .preserveUnknown = true};
    toolkit::async::Future<ConnectionStatus> asking = MyVPN::status(std::move(options));
    const ConnectionStatus status = co_await asking;
    // Any status but connected ends the check, and as _check runs once, the card then stays hidden
    // for the life of this state.
    if (!card->current() || status != ConnectionStatus::connected) co_return;
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (!card->current()) co_return;
    const std::string key = card->preference();
    const CommunityCardMarks marks{.hiddenUntil = prefs->getInt(key).value_or(0),
                                   .lastShown = prefs->getInt(CommunityCardMarks::shownKey(card->_scope->owner())).value_or(0)};
    // One clock reading serves both the test and the mark, so the week counts from the very moment
    // that was tested.
    const std::int64_t now = nowMs();
    if (!communityCardDue(now, marks)) co_return;
    // Marked before the card appears, without waiting for the write. The showing counts towards
    // the 7 days even if the user never touches the card.
    prefs->setInt(CommunityCardMarks::shownKey(card->_scope->owner()), now).ignore();
    if (card->current()) card->setState([&] { card->_visible = true; });
  }

  // Copies the account's own referral link.
  static Task<void> _invite(std::shared_ptr<FreeCommunityCardState> card) {
    if (!card->current()) co_return;
    FreeAnalytics::track("free_community_click", {{"target", "invite"}});
    Task<DataOrFailure<ReferralSummary>> loading =
        getReferralSummary({.accountScope = card->_scope, .isCurrent = card->currencyTest()});
    const DataOrFailure<ReferralSummary> summary = co_await loading;
    if (!card->current() || !summary.isSuccess() || !summary.data()) co_return;
    const std::string link = summary.data()->link;
    // The link comes from the loaded summary, so it has to pass the test for the product's own
    // links before it reaches the clipboard.
    if (!isOwnReferralLink(link)) co_return;
    ui::clipboardOf(ui::WidgetsBinding::of(card->context())).setText(link);
    if (!card->current()) co_return;
    // The link is already copied at this point; without a messenger above the card just the notice
    // is left out.
    if (ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(card->context())) {
      const std::string copied = ui::Localizations::of(card->context()).tr("free_community_link_copied");
      messenger->showSnackBar({.content = ui::Text::create({.data = copied})}).ignore();
    }
  }

  // Puts the card away for 30 days for the account owner.
  static Task<void> _dismiss(std::shared_ptr<FreeCommunityCardState> card) {
    if (!card->current()) co_return;
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (!card->current()) co_return;
    // Stores the end of the pause, not its start: a dismissal at 1,000 ms gives 2,592,001,000, the
    // first moment at which communityCardDue can pass again.
    prefs->setInt(card->preference(), nowMs() + CommunityCardMarks::kAwayMs).ignore();
    // Asks for mounted() alone, so the card is hidden even when the account or service has just
    // changed.
    if (card->mounted()) card->setState([&] { card->_visible = false; });
  }

  std::optional<AccountRequestScope> _scope;
  bool _visible = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> FreeCommunityCard::createState() const { return std::make_shared<FreeCommunityCardState>(); }

}  // namespace korvel::app
