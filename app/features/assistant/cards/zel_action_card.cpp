/*
 * Builds one assistant action as a card and runs what its buttons start. Each build takes the
 * controller's current form of the action, so nothing about the action is kept in the state beyond
 * the expiry its timer was armed for. Two things trigger rebuilds from inside: the controller's
 * listener, and a timer set while the action is pending. A press goes through _pressOf into the
 * coroutine _press, which picks the device, navigation, checkout or server path by the action's
 * kind. Callbacks that can run later hold the state weakly and check that it is still mounted.
 */
#include "app/features/assistant/cards/zel_action_card.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/features/assistant/cards/zel_card_labels.h"
#include "app/features/assistant/cards/zel_card_look.h"
#include "app/features/assistant/cards/zel_review_details.h"
#include "app/features/assistant/device/zel_device_performs.h"
#include "app/features/assistant/models/zel_parameters.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/caches/active_services_cache.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
namespace look = zel_card_look;

namespace {

ui::KeyRef partKey(const char* part, const std::string& id) {
  return ui::ValueKey<std::string>::make(std::string(part) + "_" + id);
}

// rfind from position 0 can match only at the very start, so "order_new" passes for "order_" and
// "reorder_new" does not, without searching the rest of the text.
bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

ui::WidgetPtr line(std::string text, ui::Color color, double size = 13, ui::KeyRef key = nullptr) {
  return ui::Text::create({.key = std::move(key),
                           .data = std::move(text),
                           .style = ui::TextStyle{.color = color, .fontSize = size}});
}

ui::WidgetPtr label(std::string text) { return ui::Text::create({.data = std::move(text)}); }

class ZelActionCardState final : public ui::State<ZelActionCard> {
 public:
  using Weak = std::weak_ptr<ZelActionCardState>;

  void initState() override { _listen(); }
  void didUpdateWidget(const ZelActionCard& old) override {
    // Only a changed controller needs a new subscription; build reads all other props afresh from
    // widget().
    if (old.props.controller != widget().props.controller) _listen();
  }
  void dispose() override {
    // Ends both sources of later rebuilds, since setState must not run on a disposed state.
    _changes.reset();
    _expiryTimer.cancel();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const ZelActionCardProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ZelController* zel = p.controller;
    // Without a controller the card falls back to the action as the message carries it. The
    // pointer is dereferenced right after, so the action must not be null.
    const ZelActionPtr action = zel != nullptr ? zel->shownAction(p.action) : p.action;
    const ZelAction& a = *action;

    ui::WidgetList children;
    children.push_back(ui::Text::create(
        {.data = zelCardTitle(texts, a),
         .style = ui::TextStyle{.color = look::text, .fontSize = 15, .fontWeight = ui::FontWeight::w700}}));
    const std::string description = zelCardDescription(texts, a);
    if (!description.empty()) {
      children.push_back(ui::SizedBox::create({.height = 4}));
      children.push_back(line(description, look::secondaryText));
    }
    children.push_back(ui::SizedBox::create({.height = 6}));
    children.push_back(ZelReviewDetails::create({.parameters = a.parameters, .kind = a.kind}));

    if (std::optional<text::Url> link = _paymentLink(a)) {
      std::function<void()> pay;
      // An empty function leaves the button visible but disabled. The link is copied into the
      // closure because the local optional is gone by the time of the press.
      if (!p.paying && p.onPay) pay = [onPay = p.onPay, url = *link] { onPay(url); };
      children.push_back(ui::Wrap::create({.children = {ui::TextButton::create(
                                               {.key = partKey(ZelActionCard::kPayKey, a.id),
                                                .onPressed = std::move(pay),
                                                .child = label(zelPayLabel(texts, a))})}}));
    }
    children.push_back(ui::SizedBox::create({.height = 6}));
    children.push_back(_statusArea(texts, action));

    return ui::Container::create(
        {.key = partKey(ZelActionCard::kCardKey, a.id),
         .padding = ui::EdgeInsets::all(12),
         .decoration = ui::BoxDecoration{.color = look::cardSurface,
                                         .border = ui::Border::all({.color = look::cardBorder, .width = 1}),
                                         .borderRadius = ui::BorderRadius::circular(12)},
         .margin = ui::EdgeInsets::symmetric({.vertical = 4}),
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = std::move(children)})});
  }

 private:
  // shared_from_this needs a state already owned by a shared_ptr, which createState provides
  // through make_shared.
  std::shared_ptr<ZelActionCardState> self() {
    return std::static_pointer_cast<ZelActionCardState>(shared_from_this());
  }

  void _listen() {
    // The old subscription goes first, so a switch to a null controller leaves the card listening
    // to nothing.
    _changes.reset();
    ZelController* zel = widget().props.controller;
    if (zel == nullptr) return;
    // A strong pointer here would make a cycle: the state owns the handle, and the listener would
    // own the state.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _changes = zel->addScopedListener([weak] {
      auto me = std::static_pointer_cast<ZelActionCardState>(weak.lock());
      // The empty setState only asks for a rebuild; the new data is read from the controller in
      // build.
      if (me && me->mounted()) me->setState([] {});
    });
  }

  // The payment link of the action's confirmed result, else of its own result.
  std::optional<text::Url> _paymentLink(const ZelAction& a) const {
    // Points at JSON owned by the action or by the controller's map, and is used only within this
    // call.
    const json::Json* result = &a.result;
    if (ZelController* zel = widget().props.controller) {
      auto it = zel->actionResults().find(a.id);
      // A confirmed result replaces the action's own completely: if it has no "payment_url", the
      // card shows no pay button even when a.result has one.
      if (it != zel->actionResults().end()) result = &it->second;
    }
    if (!result->is_object()) return std::nullopt;
    auto url = result->find("payment_url");
    if (url == result->end()) return std::nullopt;
    return zelPaymentUri(*url);
  }

  ui::WidgetPtr _statusArea(const toolkit::l10n::Localizations& texts, const ZelActionPtr& action) {
    const ZelActionCardProps& p = widget().props;
    ZelController* zel = p.controller;
    const ZelAction& a = *action;
    // A missing controller counts as busy. This also keeps the cancel closure below from being
    // made with a null pointer.
    const bool busy = zel == nullptr || zel->busy();

    // Tested before the pending state: while the outcome of the action is uncertain, the card must
    // not offer main, cancel or retry buttons that would send it again.
    if (zel != nullptr && zel->uncertainActionIds().contains(a.id)) return _uncertainNotice(texts, a);

    if (a.isPending(zelNow())) {
      // Being pending depends on the clock, so building the buttons also arms the rebuild that
      // takes them away.
      _rebuildAtExpiry(a);
      ui::WidgetList buttons;
      buttons.push_back(ui::FilledButton::create({.key = partKey(ZelActionCard::kMainKey, a.id),
                                                  .onPressed = busy ? nullptr : _pressOf(action),
                                                  .child = label(texts.tr(zelCardMainKey(a)))}));
      if (a.requiresConfirmation) {
        std::function<void()> cancel;
        // The closure shares ownership of the action, so it stays valid if the message list
        // changes. The result is ignored here; the card follows the controller's notifications
        // instead.
        if (!busy) cancel = [zel, action] { zel->act(action, {.cancel = true}).future().ignore(); };
        buttons.push_back(ui::TextButton::create({.key = partKey(ZelActionCard::kCancelKey, a.id),
                                                  .onPressed = std::move(cancel),
                                                  .child = label(texts.tr("zel_cancel"))}));
      }
      return ui::Wrap::create({.spacing = 8, .runSpacing = 4, .children = std::move(buttons)});
    }

    // An action whose status is still pending also gets here once isPending turns false; its text
    // is then the expired one.
    const std::string status = zelCardStatusText(texts, a);
    // Only the three device kinds can be retried from the card. Any other failed action ends as a
    // plain status line.
    const bool retryable = a.status == zel_status::failed &&
                           (a.kind == zel_kind::appVpnConnect || a.kind == zel_kind::appVpnDisconnect ||
                            a.kind == zel_kind::appSetProtocol);
    if (!retryable) return line(status, look::secondaryText, 13, partKey(ZelActionCard::kStatusKey, a.id));

    ui::WidgetList buttons;
    buttons.push_back(ui::FilledButton::create({.key = partKey(ZelActionCard::kRetryKey, a.id),
                                                .onPressed = busy ? nullptr : _pressOf(action),
                                                .child = label(texts.tr("retry"))}));
    // A failed disconnect gets "retry" alone, as the help request is about getting connected.
    if (a.kind != zel_kind::appVpnDisconnect) {
      std::function<void()> help;
      if (!busy && !p.checkingConnection && p.onHelpWithConnection) help = p.onHelpWithConnection;
      buttons.push_back(ui::TextButton::create({.key = partKey(ZelActionCard::kHelpKey, a.id),
                                                .onPressed = std::move(help),
                                                .child = label(texts.tr("zel_prompt_help"))}));
    }
    // The live region lets assistive technology announce the failure when it appears, without the
    // user moving to it.
    return ui::Column::create(
        {.mainAxisSize = ui::MainAxisSize::min,
         .crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {ui::Semantics::create({.liveRegion = true,
                                             .child = line(status, look::alert, 13,
                                                           partKey(ZelActionCard::kStatusKey, a.id))}),
                      ui::SizedBox::create({.height = 6}),
                      ui::Wrap::create({.spacing = 8, .runSpacing = 4, .children = std::move(buttons)})}});
  }

  // "zel_check_status", reported once seen as the uncertain-action notice of this card.
  ui::WidgetPtr _uncertainNotice(const toolkit::l10n::Localizations& texts, const ZelAction& a) {
    // Not checked for null: _statusArea calls this only after finding the action in the
    // controller's uncertain ids.
    ZelController* zel = widget().props.controller;
    std::optional<int> revision;
    if (auto it = zel->uncertainRevisions().find(a.id); it != zel->uncertainRevisions().end()) revision = it->second;
    ZelNoticeIds* ids = widget().props.noticeIds;
    // ZelNoticeIds hands out numbers from 1, so 0 stands for a panel without ids and never equals
    // a real one.
    const int identity = ids != nullptr ? ids->identityFor(a.id) : 0;
    const int generation = zel->generation();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetPtr text =
        line(texts.tr("zel_check_status"), look::warning, 13, partKey(ZelActionCard::kCheckStatusKey, a.id));
    // The identity joins revision, generation and notice number: 7, 3 and 2 give "7:3:2", and a
    // missing revision gives "none:3:2". A change in any part makes a different notice.
    return NoticeImpression::create(
        {.reason = "zel_action_uncertain",
         .severity = "warning",
         .presentation = "inline",
         .screen = "ZelWorkspace",
         .identity = (revision ? std::to_string(*revision) : std::string("none")) + ":" + std::to_string(generation) +
                     ":" + std::to_string(identity),
         .isStillCurrent =
             [weak, zel, revision, generation] {
               // The card is checked first, so the controller is read only while the card is
               // mounted. With no recorded revision the notice never counts as current.
               auto me = weak.lock();
               return me && me->mounted() && revision && *revision == MyAPI::accountRevision().value() &&
                      zel->generation() == generation;
             },
         .child = std::move(text)});
  }

  // A pending card loses its buttons when its action runs out of time, without waiting for
  // the conversation to change.
  void _rebuildAtExpiry(const ZelAction& a) {
    // Builds can come often; a timer already running for the same expiry is left alone, while a
    // changed expiry arms a new one.
    if (_expiryTimer.isActive() && _expiryAt == a.expiresAt) return;
    _expiryAt = a.expiresAt;
    const auto left = a.expiresAt - time::toMicroTime(zelNow());
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // duration_cast drops any fraction the target unit cannot hold. The added millisecond puts the
    // wake-up past the expiry, so the rebuild does not find the action still pending: 2 s left
    // waits 2.001 s.
    const auto wait = std::chrono::duration_cast<async::Duration>(left) + std::chrono::milliseconds(1);
    _expiryTimer = async::Timer(wait, [weak] {
      auto me = std::static_pointer_cast<ZelActionCardState>(weak.lock());
      if (me && me->mounted()) me->setState([] {});
    });
  }

  std::function<void()> _pressOf(const ZelActionPtr& action) {
    // The press acts on the action form shown when the button was built, but does not keep the
    // card alive.
    Weak weak = self();
    return [weak, action] { _press(weak, action).ignore(); };
  }

  // The main button and "retry".
  static async::Task<> _press(Weak weak, ZelActionPtr action) {
    // The function is static and takes its arguments by value, so the coroutine's frame owns all
    // it needs if the card goes away during a wait.
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // A copy, because the widget and its props may be replaced while the coroutine is suspended.
    ZelActionCardProps p = me->widget().props;
    if (p.controller == nullptr) co_return;
    ZelController& zel = *p.controller;
    // Releases the state before the first co_await; otherwise a long device action would keep a
    // removed card alive. From here on only the weak pointer is used, through present.
    me.reset();
    auto present = [weak] {
      auto card = weak.lock();
      return card != nullptr && card->mounted();
    };

    if (action->kind == zel_kind::appVpnConnect || action->kind == zel_kind::appVpnDisconnect ||
        action->kind == zel_kind::appSetProtocol) {
      const bool done = action->kind == zel_kind::appSetProtocol ? co_await runZelProtocolAction(zel, action, present)
                                                                 : co_await runZelVpnAction(zel, action, present);
      // Success alone is not enough: a card removed during the wait must not make the panel step
      // aside.
      if (done && present() && p.onDeviceDone) p.onDeviceDone();
      co_return;
    }
    if (action->kind == zel_kind::appOpenScreen) {
      if (p.onOpenScreen) p.onOpenScreen(action);
      co_return;
    }
    // Orders leave here without a call to act; the panel's checkout decides how to go on with
    // them.
    if (startsWith(action->kind, "order_")) {
      if (p.onCheckout) p.onCheckout(action);
      co_return;
    }
    // Generation and account scope are taken before the wait, so they describe the conversation
    // and account in which the press was made.
    const int generation = zel.generation();
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    std::optional<json::Json> result = co_await zel.act(action);
    // No result means nothing to refresh for. A generation that moved during the wait also skips
    // the refresh, because the answer belongs to an earlier state of the controller.
    if (result && startsWith(action->kind, "service_") && zel.generation() == generation) {
      ActiveServicesCacheService::RefreshOptions refresh;
      refresh.accountScope = scope;
      async::Future<void> refreshed = ActiveServicesCacheService::instance().requestRefresh(std::move(refresh));
      co_await refreshed;
    }
  }

  // Holds the subscription to the controller; resetting it ends the listening.
  async::ListenerHandle _changes;
  async::Timer _expiryTimer;
  // The expiry _expiryTimer was last armed for; it is compared only while that timer is active.
  time::MicroTime _expiryAt{};
};

}  // namespace

std::shared_ptr<ui::StateBase> ZelActionCard::createState() const { return std::make_shared<ZelActionCardState>(); }

}  // namespace korvel::app
