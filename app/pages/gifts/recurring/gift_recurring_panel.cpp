/*
 * Shows the state of a recurring gift and lets the user cancel it, either as a compact row or as a
 * full section. A tap runs _cancel, which sends the user to the store's page when the gift carries
 * one, and otherwise asks for confirmation and calls the backend. The backend can still answer
 * that a store manages the gift, which leads to the same _openStore step. The panel does not
 * change the gift itself: the updated one goes out through onChanged, and messages go through
 * onMessage. The coroutines hold the state object weakly while suspended and check that it is
 * still mounted after each wait.
 */
#include "app/pages/gifts/recurring/gift_recurring_panel.h"

#include <any>
#include <memory>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/features/gifts/ui/gift_icons.h"
#include "app/features/gifts/ui/gift_status_look.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// A status that is not known here gets amber, in step with giftRecurringStateKey, which labels it
// as pending.
ui::Color stateColor(const GiftRecurring& r) {
  if (r.status == "active") return gift_colors::green;
  if (r.status == "canceled" || r.status == "ended") return gift_colors::muted;
  return gift_colors::amber;
}

// Every provider other than "googleplay" yields "App Store", so the name means something only for
// a store-managed gift.
std::string storeName(const GiftRecurring& r) { return r.provider == "googleplay" ? "Google Play" : "App Store"; }

class GiftRecurringPanelState final : public ui::State<GiftRecurringPanel> {
 public:
  using Weak = std::weak_ptr<GiftRecurringPanelState>;

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
    const Gift& gift = widget().props.gift;
    // A gift without a recurring record is drawn from a default one instead of failing.
    const GiftRecurring r = gift.recurring.value_or(GiftRecurring{});
    const ui::Color color = stateColor(r);
    ui::WidgetPtr chip = ui::Container::create(
        {.key = key(GiftRecurringPanel::kStateKey),
         .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
         .decoration = ui::BoxDecoration{.color = color.withOpacity(0.16), .borderRadius = ui::BorderRadius::circular(10)},
         .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .children = {ui::Icon::create({.icon = GiftIcons::renew, .size = 14, .color = color}),
                                                ui::SizedBox::create({.width = 4}),
                                                ui::Text::create({.data = t.tr(giftRecurringStateKey(r)),
                                                                  .style = ui::TextStyle{.color = color, .fontSize = 12},
                                                                  .maxLines = 1,
                                                                  .overflow = ui::TextOverflow::ellipsis})}})});
    ui::WidgetPtr periods = ui::Text::create({.key = key(GiftRecurringPanel::kPeriodsKey),
                                              .data = t.tr("gift_recurring_periods_paid", {{"count", std::to_string(r.periodsPaid)}}),
                                              .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 12}});
    // The tap handler holds a weak pointer, so a widget that keeps the handler does not keep this
    // state alive.
    Weak weak = std::static_pointer_cast<GiftRecurringPanelState>(shared_from_this());
    const auto cancel = [weak] {
      // The handler cannot wait for the coroutine, so its task is started and its result dropped.
      if (auto me = weak.lock(); me && me->mounted()) _cancel(weak).ignore();
    };
    if (widget().props.compact) {
      ui::WidgetList parts = {chip, periods};
      if (r.cancelable) {
        parts.push_back(ui::GestureDetector::create(
            {.key = key(GiftRecurringPanel::rowCancelKey(gift.id)),
             .onTap = _busy ? std::function<void()>() : std::function<void()>(cancel),
             .child = ui::Text::create({.data = t.tr("gift_recurring_cancel"),
                                        .style = ui::TextStyle{.color = gift_colors::red, .fontSize = 12}})}));
      }
      return ui::Wrap::create({.key = key(GiftRecurringPanel::kRowKey),
                               .spacing = 8,
                               .runSpacing = 4,
                               .crossAxisAlignment = ui::WrapCrossAlignment::center,
                               .children = std::move(parts)});
    }
    std::string hint;
    // Canceled and ended are tested before the store case, so a finished store gift is not told
    // how to manage itself in the store.
    if (r.status == "canceled") {
      hint = t.tr("gift_recurring_canceled_hint");
    } else if (r.status == "ended") {
      hint = t.tr("gift_recurring_ended_hint");
    } else if (r.storeManaged()) {
      hint = t.tr("gift_recurring_active_hint") + " " + t.tr("gift_recurring_store_hint", {{"store", storeName(r)}});
    } else {
      hint = t.tr("gift_recurring_active_hint");
    }
    ui::WidgetList lines = {ui::Row::create({.children = {chip, ui::SizedBox::create({.width = 8}), ui::Expanded::create({.child = periods})}}),
                            ui::SizedBox::create({.height = 8}),
                            ui::Text::create({.key = key(GiftRecurringPanel::kHintKey),
                                              .data = hint,
                                              .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 13}})};
    if (r.cancelable) {
      lines.push_back(GiftGhostButton::create({.key = key(GiftRecurringPanel::kCancelKey),
                                               .label = t.tr("gift_recurring_cancel"),
                                               .onPressed = _busy ? std::function<void()>() : std::function<void()>(cancel),
                                               .color = gift_colors::red}));
    }
    return GiftSection::create(
        {.key = key(GiftRecurringPanel::kFullKey),
         .title = t.tr("gift_recurring_title"),
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(lines)})});
  }

 private:
  // Static and given a weak pointer by value: the coroutine's frame owns that copy, and the state
  // may be destroyed during any wait.
  static async::Task<> _cancel(Weak weak) {
    auto me = weak.lock();
    // A tap can arrive before the rebuild that disables the button, so _busy is tested here as
    // well.
    if (!me || !me->mounted() || me->_busy) co_return;
    // Copied because the widget may receive other props during the waits. The id sent to the
    // backend is then the one the user was asked about.
    const Gift gift = me->widget().props.gift;
    const GiftRecurring r = gift.recurring.value_or(GiftRecurring{});
    // A store-managed gift with an address skips the dialog and the backend call. Without an
    // address it goes on below, where the backend's answer may supply one.
    if (r.storeManaged() && !r.manageUrl.empty()) {
      me.reset();
      co_await _openStore(weak, r.manageUrl);
      co_return;
    }
    const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
    async::Future<std::optional<bool>> asking = showAppConfirmDialog(
        me->context(), {.title = t.tr("gift_recurring_cancel_title"),
                        .message = t.tr("gift_recurring_cancel_body"),
                        .confirmText = t.tr("gift_recurring_cancel"),
                        .confirmKey = key(GiftRecurringPanel::kConfirmKey),
                        .cancelText = t.tr("gift_recurring_cancel_keep"),
                        .cancelKey = key(GiftRecurringPanel::kKeepKey),
                        .danger = true});
    // The strong pointer is dropped before the wait, so an open dialog does not keep a removed
    // panel alive.
    me.reset();
    const std::optional<bool> confirmed = co_await asking;
    me = weak.lock();
    // An empty result counts as a refusal, just like false; only an explicit true goes on.
    if (confirmed != true || !me || !me->mounted()) co_return;
    AppActionEvents::send("gift_recurring_cancel_clicked", {{"gift_id", gift.id}, {"provider", r.provider}});
    // Set through setState so that the rebuild takes the handler off the cancel control.
    me->setState([&] { me->_busy = true; });
    me.reset();
    DataOrFailure<Gift> done = co_await GiftApi::cancelRecurring(gift.id);
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // Cleared before the outcome is looked at, so the control works again after a refusal too.
    me->setState([&] { me->_busy = false; });
    // Looked up again because the language or the widget tree may have changed during the waits.
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(me->context());
    if (done.isSuccess()) {
      if (me->widget().props.onChanged) me->widget().props.onChanged(*done.data());
      // onChanged may make the parent remove this panel, so mounted is tested again before the
      // message. The strong pointer `me` keeps the object valid meanwhile.
      if (me->mounted() && me->widget().props.onMessage) me->widget().props.onMessage(texts.tr("gift_recurring_canceled_toast"));
      co_return;
    }
    std::string manage;
    // The pointer form of any_cast gives null for details of another type instead of throwing.
    // `manage` stays empty unless the details are an object with a string under "manage_url".
    if (const json::Json* details = std::any_cast<json::Json>(&done.details()); details && details->is_object()) {
      if (auto found = details->find("manage_url"); found != details->end() && found->is_string()) manage = found->get<std::string>();
    }
    // Both the code and an address are needed. A store-managed answer without an address falls
    // through to the error message.
    if (done.code() == std::optional<std::string>("gift_recurring_store_managed") && !manage.empty()) {
      me.reset();
      co_await _openStore(weak, manage);
      co_return;
    }
    if (me->widget().props.onMessage) me->widget().props.onMessage(giftErrorText(texts, done.code(), done.message()));
  }

  // The address is taken by value, so it outlives the caller's strings while this coroutine is
  // suspended.
  static async::Task<> _openStore(Weak weak, std::string address) {
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // Read before the launch, so the fallback message names the store of the gift that was tapped,
    // even if the props change meanwhile.
    const GiftRecurring r = me->widget().props.gift.recurring.value_or(GiftRecurring{});
    AppActionEvents::send("gift_recurring_cancel_clicked", {{"gift_id", me->widget().props.gift.id}, {"provider", r.provider}});
    me.reset();
    bool opened = false;
    const std::optional<text::Url> url = text::Url::parse(address);
    // An address without a scheme, such as "shop/page", is not launched; `opened` stays false and
    // the hint is shown instead.
    if (url && !url->scheme().empty()) {
      try {
        opened = co_await launchUrl(address, LaunchMode::externalApplication);
      } catch (const std::exception&) {
        opened = false;
      }
    }
    me = weak.lock();
    // A successful launch shows no message, and onChanged is not called on this path, since
    // nothing here learns what the user does in the store.
    if (opened || !me || !me->mounted() || !me->widget().props.onMessage) co_return;
    me->widget().props.onMessage(ui::Localizations::of(me->context()).tr("gift_recurring_store_hint", {{"store", storeName(r)}}));
  }

  // True from the confirmation until the backend answers; build and _cancel both read it.
  bool _busy = false;
};

}  // namespace

std::string giftRecurringStateKey(const GiftRecurring& recurring) {
  if (recurring.status == "active") return "gift_recurring_state_active";
  if (recurring.status == "canceled") return "gift_recurring_state_canceled";
  if (recurring.status == "ended") return "gift_recurring_state_ended";
  // Any other status, including an empty one from a default record, is shown as pending.
  return "gift_recurring_state_pending";
}

std::shared_ptr<ui::StateBase> GiftRecurringPanel::createState() const {
  return std::make_shared<GiftRecurringPanelState>();
}

}  // namespace korvel::app
