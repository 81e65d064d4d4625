/*
 * Walks a gift code from its card to an activated service on one page, where a single step value
 * picks the content and each change of it goes through setState. Opening the page loads the public
 * card; claiming brings in sign-in when needed, then the account's own preview, then the place
 * list; activating sends the code with the chosen place and retries while the backend reports it
 * pending. The waiting work runs in static coroutines that hold the page state weakly and look it
 * up again after each wait. The code stays pending through the sign-in detour and is cleared on
 * success or when the page is left.
 */
#include "app/pages/gifts/gift_redeem_page.h"

#include <any>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/card/gift_card_view.h"
#include "app/features/gifts/records/gift_fields.h"
#include "app/features/gifts/records/gift_models.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/pages/settings/change_location/picker/location_picker.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/gifts/gift_code.h"
#include "app/services/gifts/gift_links.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/texts.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/date_skeleton.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using async::Future;
using async::Task;

// Kept as an assignable function rather than a direct call, so the refresh run after an activation
// can be replaced from outside. It is read at the moment of the call, and even an empty function
// does no harm there: calling one throws std::bad_function_call, which refresh() catches and logs.
std::function<Future<void>()> GiftRedeemPage::refreshVpnList = [] {
  return ActiveServicesCacheService::instance().requestRefresh();
};
// The pause after a pending answer in _activate. It multiplies with the number of attempts: three
// pending answers in a row keep the user on the activating view for fifteen seconds plus the time
// of the calls.
time::Duration GiftRedeemPage::pendingRetryEvery = std::chrono::seconds(5);

// Falls back to the raw text when the code can't be normalized, so a lookup still runs and its
// refusal can be shown. The load, the preview, the claim and the activation read the code through
// here and therefore send the same form of it.
std::string GiftRedeemPage::code() const { return GiftCode::normalize(props.code).value_or(props.code); }

namespace {

constexpr const char* kLogTag = "gift";
constexpr ui::Color kInfo{0xFFF5B942};
constexpr ui::Color kDone{0xFF2EBD73};

// The usual path runs left to right. Going back leads from location to card, and a failed
// activation returns to location or card depending on the error. A failed load also ends in card,
// where the missing card selects the error view.
enum class Step { loading, card, location, activating, done };

// Makes a string value key, so the widgets can be found by the names the page declares.
ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr column(ui::WidgetList children, ui::CrossAxisAlignment cross = ui::CrossAxisAlignment::stretch) {
  return ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min, .crossAxisAlignment = cross, .children = std::move(children)});
}

ui::WidgetPtr note(std::string message, ui::IconData icon, ui::Color color, ui::KeyRef k = nullptr) {
  return GiftNote::create({.key = std::move(k), .text = std::move(message), .icon = icon, .color = color});
}

// A primary control; without an action it is disabled.
ui::WidgetPtr primary(const char* k, std::string label, std::function<void()> onPressed) {
  return GiftPrimaryButton::create({.key = key(k), .label = std::move(label), .onPressed = std::move(onPressed)});
}

std::string termLabel(const toolkit::l10n::Localizations& texts, std::int64_t months) {
  return planDurationLabel(texts, months);
}

// The skeleton names the wanted fields, year, short month and day; their order and punctuation
// come from the locale.
std::string dateText(const toolkit::l10n::Localizations& texts, time::WallTime at) {
  return toolkit::l10n::formatDateSkeleton(time::toMicroTime(at), texts.locale().toString(), "yMMMd");
}

// The group or city id as the analytics events carry it: a number when it reads as one.
json::Json idValue(const std::string& id) {
  // The id "12" is sent as the number 12, while an id such as "fra" stays a string.
  if (std::optional<std::int64_t> number = gift_fields::decimalInteger(id)) return *number;
  return id;
}

// Takes the failure part that card and redeem results share, so one test serves both. The code is
// compared as an optional: a result without a code is simply not equal.
bool superseded(const detail::FailureParts& result) {
  return result.code() == std::optional<std::string>(kGiftAccountSuperseded);
}

// The card as its buyer wrote it, full size, with the paid card's note.
ui::WidgetPtr cardPicture(const GiftCard& card) {
  return GiftCardView::create({.months = card.termMonths,
                               .lang = card.lang,
                               .design = card.design,
                               .recipientName = card.recipientName,
                               .message = card.message,
                               .senderName = card.senderName,
                               .animate = true});
}

// The note a card's state calls for; none for an available card.
std::optional<std::string> stateNote(const toolkit::l10n::Localizations& texts, const std::string& state) {
  // The empty result does more than hide the note: cardStep takes it as the sign to list the
  // gift's selling points and its expiry instead.
  if (state == "available") return std::nullopt;
  if (state == "activated") return texts.tr("gift_err_gift_already_activated");
  if (state == "expired") return texts.tr("gift_err_gift_expired");
  if (state == "refunded") return texts.tr("gift_err_gift_refunded");
  if (state == "unpaid") return texts.tr("gift_err_gift_unpaid");
  // A state this build doesn't know still gets a note, so a new backend state reads as not
  // activatable rather than as available.
  return texts.tr("gift_err_cannot_activate");
}

// Holds the progress of one redeem page. The plain members below change it directly; the static
// coroutines further down change it only after checking that the state still exists and is
// mounted.
class GiftRedeemPageState final : public ui::State<GiftRedeemPage> {
 public:
  using Weak = std::weak_ptr<GiftRedeemPageState>;

  // The load starts here and not in a constructor, because self() needs a shared pointer that
  // already owns the object. The task is not awaited; its result arrives through setState.
  void initState() override { (void)_load(self()); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // One flag decides the title, the leading button and whether a pop is allowed, so the three
    // can't disagree about the place step.
    const bool placeStep = _step == Step::location;
    // Without an ambient direction the page counts as left to right. In a right-to-left layout
    // "back" points right, hence the forward arrow for the same action.
    const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
    ui::WidgetPtr leading =
        placeStep ? PrimaryIconButton::create({.icon = rtl ? AppIcons::arrowForward : ui::Icons::arrowBack,
                                               .onPressed = action(&GiftRedeemPageState::backToCard)})
                  : PrimaryIconButton::create({.icon = ui::Icons::close, .onPressed = closeAction()});
    Weak weak = self();
    // On the place step the route refuses to pop, and the system back gesture arrives in
    // popInvoked with false, which turns it into a return to the card. On the other steps the pop
    // goes through and popInvoked hears true.
    return ui::PopScope::create(
        {.canPop = !placeStep,
         .onPopInvoked = [weak](bool didPop) {
           if (auto me = weak.lock(); me && me->mounted()) me->popInvoked(didPop);
         },
         .child = PrimaryBackground::create(
             {.key = key(GiftRedeemPage::kPageKey),
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {KorvelAppBar::create(
                                    {.automaticallyImplyLeading = false,
                                     .leading = std::move(leading),
                                     .title = AppBarTitleText::create({.text = texts.tr(
                                                                           placeStep ? "gift_redeem_location_title"
                                                                                     : GiftRedeemPage::kTitleKey)})}),
                                ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                          {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
                                                           .child = body(texts)})})}})})});
  }

 private:
  // Works only while a shared pointer owns the state, which createState guarantees with
  // make_shared.
  std::shared_ptr<GiftRedeemPageState> self() {
    return std::static_pointer_cast<GiftRedeemPageState>(shared_from_this());
  }

  // Wraps a member without arguments as a button callback. Only a weak pointer is captured, so a
  // widget that keeps the callback doesn't keep the state alive, and a press that comes after the
  // page is gone does nothing.
  std::function<void()> action(void (GiftRedeemPageState::*member)()) {
    Weak weak = self();
    return [weak, member] {
      if (auto me = weak.lock(); me && me->mounted()) ((*me).*member)();
    };
  }

  // The close and later controls: the code is dropped unless the gift was activated.
  std::function<void()> closeAction() {
    // Goes past action() because _close is a static coroutine that takes the weak pointer and
    // makes the same liveness checks itself.
    Weak weak = self();
    return [weak] { (void)GiftRedeemPageState::_close(weak); };
  }

  const toolkit::l10n::Localizations& texts() { return ui::Localizations::of(context()); }
  std::string language() { return texts().languageCode(); }

  // ---- views ----

  ui::WidgetPtr body(const toolkit::l10n::Localizations& t) {
    switch (_step) {
      case Step::loading:
        return ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 80}),
                                    .child = ui::Center::create({.child = PrimaryLoading::create({.side = 30})})});
      case Step::card:
        // Both the loaded and the failed case live in the card step; whether a card is present
        // tells them apart.
        return _card ? cardStep(t) : cardError(t);
      case Step::location:
        return locationStep(t);
      case Step::activating:
        return ui::Padding::create(
            {.padding = ui::EdgeInsets::only({.top = 80}),
             .child = column({ui::Center::create({.child = PrimaryLoading::create({.side = 30})}), gap(16),
                              styledText(t.tr("gift_activating"), KorvelPalette::caption, 15, ui::FontWeight::w400,
                                   ui::TextAlign::center)})});
      case Step::done:
        return doneStep(t);
    }
    // Reached for no named step; it gives the function a result after a switch that has no
    // default, so a new step without a view shows an empty box.
    return ui::SizedBox::create({});
  }

  // The alignment matters as much as the limit: a parent that stretches its children would pass a
  // tight width and override the maximum, while Align loosens it first.
  ui::WidgetPtr limited(double maxWidth, ui::WidgetPtr child) {
    return ui::Align::create(
        {.alignment = ui::Alignment::topCenter,
         .child = ui::ConstrainedBox::create(
             {.constraints = ui::BoxConstraints{.maxWidth = maxWidth}, .child = std::move(child)})});
  }

  // Shown while no card has been loaded. Retry runs the whole load again, which clears the old
  // error before it asks.
  ui::WidgetPtr cardError(const toolkit::l10n::Localizations& t) {
    return limited(520, column({gap(40),
                                ui::Center::create({.child = ui::Icon::create({.icon = AppIcons::cardGiftcard,
                                                                               .size = 56,
                                                                               .color = KorvelPalette::muted})}),
                                gap(16),
                                styledText(_loadError.value_or(t.tr("gift_err_gift_not_found")), KorvelPalette::white, 16,
                                     ui::FontWeight::w500, ui::TextAlign::center, key(GiftRedeemPage::kErrorKey)),
                                gap(20),
                                primary(GiftRedeemPage::kRetryKey, t.tr("retry"), action(&GiftRedeemPageState::reload))}));
  }

  ui::WidgetPtr cardStep(const toolkit::l10n::Localizations& t) {
    const GiftCard& card = *_card;
    // A sender name made of spaces only is trimmed to nothing and gets the headline without a
    // name.
    const std::string sender(text::trimUnicodeSpace(card.senderName));
    ui::WidgetList lines;
    lines.push_back(styledText(sender.empty() ? t.tr("gift_redeem_headline") : t.tr("gift_redeem_headline_from", {{"name", sender}}),
                         KorvelPalette::white, 22, ui::FontWeight::w700));
    lines.push_back(gap(6));
    lines.push_back(styledText(t.tr("gift_redeem_sub", {{"term", termLabel(t, card.termMonths)}}), KorvelPalette::caption, 15));
    lines.push_back(gap(16));
    // The note replaces the selling points and the expiry line; they are never shown together.
    if (std::optional<std::string> stateText = stateNote(t, card.state)) {
      lines.push_back(note(*stateText, ui::Icons::info, kInfo));
    } else {
      for (const char* point : {"gift_redeem_point_1", "gift_redeem_point_2", "gift_redeem_point_3"}) {
        lines.push_back(ui::Padding::create(
            {.padding = ui::EdgeInsets::only({.bottom = 8}),
             .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                       .children = {ui::Icon::create({.icon = ui::Icons::check, .size = 18, .color = kDone}),
                                                    ui::SizedBox::create({.width = 8}),
                                                    ui::Expanded::create({.child = styledText(t.tr(point), KorvelPalette::white, 14)})}})}));
      }
      if (card.expiresAt) {
        lines.push_back(styledText(t.tr("gift_redeem_valid_until", {{"date", dateText(t, *card.expiresAt)}}),
                             KorvelPalette::muted, 13));
      }
    }
    // This is the claim or activation error, not the load error. It appears next to the card, so
    // the user can still read the gift and try again.
    if (_error) {
      lines.push_back(gap(12));
      lines.push_back(note(*_error, ui::Icons::error, KorvelPalette::danger, key(GiftRedeemPage::kClaimErrorKey)));
    }
    // The claim button depends on the card itself, so a card replaced by the account's preview can
    // lose the button on the next build.
    if (card.available()) {
      lines.push_back(gap(18));
      // An empty callback disables the button while a claim runs. _claim checks the same flag
      // again, which covers a press that arrives before the rebuild.
      lines.push_back(primary(GiftRedeemPage::kClaimKey, t.tr("gift_claim_button"),
                              _claiming ? std::function<void()>() : action(&GiftRedeemPageState::claim)));
      if (!MyAPI::hasAccessToken()) {
        lines.push_back(gap(8));
        lines.push_back(styledText(t.tr("gift_claim_sign_in_hint"), KorvelPalette::muted, 13, ui::FontWeight::w400,
                             ui::TextAlign::center));
      }
    }
    lines.push_back(gap(8));
    lines.push_back(ui::Center::create(
        {.child = GiftGhostButton::create({.key = key(GiftRedeemPage::kLaterKey), .label = t.tr("gift_later"),
                                           .onPressed = closeAction()})}));
    ui::WidgetPtr picture = cardPicture(card);
    ui::WidgetPtr words = column(std::move(lines));
    // The builder runs later, during layout, after this function has returned, so it captures the
    // two finished widgets by value. Only their arrangement depends on the width; the same pair is
    // used for both layouts.
    return ui::LayoutBuilder::create({.builder = [picture, words](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
      if (c.maxWidth >= GiftRedeemPage::kWideLayout) {
        return ui::Align::create(
            {.alignment = ui::Alignment::topCenter,
             .child = ui::ConstrainedBox::create(
                 {.constraints = ui::BoxConstraints{.maxWidth = 1000},
                  .child = ui::Row::create(
                      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                       .children = {ui::ConstrainedBox::create(
                                        {.constraints = ui::BoxConstraints{.maxWidth = 380}, .child = picture}),
                                    ui::SizedBox::create({.width = 32}), ui::Expanded::create({.child = words})}})})});
      }
      return column(
          {ui::Center::create({.child = ui::ConstrainedBox::create(
                                   {.constraints = ui::BoxConstraints{.maxWidth = 330}, .child = picture})}),
           gap(20),
           ui::Center::create({.child = ui::ConstrainedBox::create(
                                   {.constraints = ui::BoxConstraints{.maxWidth = 520}, .child = words})})});
    }});
  }

  // Shows one of three bodies: a spinner, a retry for a missing or empty list, or the picker. The
  // activate button below them depends on the chosen country alone, so a choice kept from an
  // earlier visit still counts.
  ui::WidgetPtr locationStep(const toolkit::l10n::Localizations& t) {
    ui::WidgetList lines;
    lines.push_back(styledText(t.tr("gift_redeem_location_hint", {{"term", _card ? termLabel(t, _card->termMonths) : ""}}),
                         KorvelPalette::caption, 15));
    lines.push_back(gap(14));
    if (_loadingCountries) {
      lines.push_back(ui::Center::create({.child = PrimaryLoading::create({.side = 30})}));
    } else if (!_countries || _countries->empty()) {
      // A failed load leaves its message in _error. An empty list that loaded without failure has
      // none, and the fallback text covers it.
      lines.push_back(styledText(_error.value_or(t.tr("gift_err_gift_location_unavailable")), KorvelPalette::white, 15,
                           ui::FontWeight::w400, ui::TextAlign::center, key(GiftRedeemPage::kErrorKey)));
      lines.push_back(gap(12));
      lines.push_back(primary(GiftRedeemPage::kRetryKey, t.tr("retry"), action(&GiftRedeemPageState::reloadCountries)));
    } else {
      Weak weak = self();
      // The picker gets the shared list and the current ids; it reports a choice through pick(),
      // which changes the state and so feeds the new ids back on the next build.
      lines.push_back(LocationPicker::create(
          {.countries = _countries,
           .selectedCountryId = _country ? std::optional<std::string>(_country->id) : std::nullopt,
           .selectedCityId = _city ? std::optional<std::string>(_city->id) : std::nullopt,
           .onPick = [weak](const VpnCountry& country, const VpnCity& city) {
             if (auto me = weak.lock(); me && me->mounted()) me->pick(country, city);
           }}));
      // With a list on screen, _error comes from an activation refused for this place or left
      // pending, or from a reload of the list that failed.
      if (_error) {
        lines.push_back(gap(12));
        lines.push_back(note(*_error, ui::Icons::error, KorvelPalette::danger, key(GiftRedeemPage::kClaimErrorKey)));
      }
    }
    lines.push_back(gap(18));
    if (_country) {
      Weak weak = self();
      lines.push_back(primary(GiftRedeemPage::kActivateKey, t.tr("gift_activate_in", {{"place", placeName()}}),
                              [weak] { (void)GiftRedeemPageState::_activate(weak); }));
    } else {
      // The empty callback keeps the button visible but disabled, and its label asks for a place.
      lines.push_back(primary(GiftRedeemPage::kActivateKey, t.tr("gift_activate_pick"), {}));
    }
    return limited(LocationPicker::kMaxWidth, column(std::move(lines)));
  }

  ui::WidgetPtr doneStep(const toolkit::l10n::Localizations& t) {
    // The backend's answer is the authority on the term. The card stands in when there is no
    // answer, and one month when there is neither.
    const std::int64_t months = _redeemed ? _redeemed->termMonths : _card ? _card->termMonths : 1;
    ui::WidgetList lines;
    lines.push_back(gap(40));
    lines.push_back(ui::Center::create({.child = ui::Icon::create({.icon = AppIcons::checkCircle, .size = 64, .color = kDone})}));
    lines.push_back(gap(16));
    lines.push_back(styledText(t.tr("gift_redeem_done_title"), KorvelPalette::white, 22, ui::FontWeight::w700,
                         ui::TextAlign::center));
    lines.push_back(gap(8));
    lines.push_back(styledText(t.tr("gift_redeem_done_body", {{"place", placeName()}, {"term", termLabel(t, months)}}),
                         KorvelPalette::caption, 15, ui::FontWeight::w400, ui::TextAlign::center));
    if (_redeemed && _redeemed->paidUntil) {
      lines.push_back(gap(6));
      lines.push_back(styledText(t.tr("gift_redeem_done_until", {{"date", dateText(t, *_redeemed->paidUntil)}}),
                           KorvelPalette::muted, 14, ui::FontWeight::w400, ui::TextAlign::center));
    }
    lines.push_back(gap(24));
    lines.push_back(primary(GiftRedeemPage::kToVpnsKey, t.tr("gift_redeem_to_vpns"), action(&GiftRedeemPageState::toHome)));
    return limited(520, ui::Container::create({.key = key(GiftRedeemPage::kSuccessKey), .child = column(std::move(lines))}));
  }

  // The place as the buttons and the confirmation name it.
  std::string placeName() {
    // The city is named only if the country offers a choice: "Germany, Berlin" when it does, plain
    // "Germany" when it does not. Without a country the result is empty.
    const std::string lang = language();
    const std::string country = _country ? _country->displayName(lang) : "";
    const std::string city = _city ? _city->displayName(lang) : "";
    if (city.empty()) return country;
    if (_country && _country->hasCityChoice()) return country + ", " + city;
    return country;
  }

  // ---- actions ----

  void reload() { (void)_load(self()); }
  void reloadCountries() { (void)_loadCountries(self()); }
  void claim() { (void)_claim(self()); }

  void backToCard() {
    // The step is checked again because a press or a back gesture may arrive after the step has
    // changed. The chosen place is kept for the next visit.
    if (_step == Step::location) setState([&] { _step = Step::card; });
  }

  // Country and city are set in one change, so the activation can't combine a new country with the
  // city of an old one. The choice also removes the error about the previous place.
  void pick(const VpnCountry& country, const VpnCity& city) {
    setState([&] {
      _country = country;
      _city = city;
      _error.reset();
    });
    AppActionEvents::send("gift_country_selected", json::Json{{"group_id", idValue(country.id)}});
  }

  void popInvoked(bool didPop) {
    if (!didPop) {
      backToCard();
      return;
    }
    // A system back doesn't pass through _close, so the pending code is dropped here as well.
    // After success it has been cleared already, and during sign-in it has to survive, since the
    // user is to come back with it.
    if (_step != Step::done && !_signingIn) (void)GiftLinks::instance().clearPending();
  }

  void toHome() {
    // Pops this page along with whatever lies between it and the first route. popInvoked then sees
    // the done step and leaves the pending code alone.
    ui::Navigator::of(context()).popUntil([](const ui::Route& route) { return route.isFirst(); });
  }

  // ---- the steps that wait ----

  static Task<> _load(Weak weak) {
    std::shared_ptr<GiftRedeemPageState> me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // Copied before the strong pointer is let go, because the widget is reachable only through the
    // state.
    const std::string code = me->widget().code();
    me->setState([&] {
      me->_step = Step::loading;
      me->_loadError.reset();
    });
    // Releasing the strong pointer before the wait lets the state be destroyed while the request
    // runs. The lock afterwards tells whether there is still a page to update.
    me.reset();
    DataOrFailure<GiftCard> card = co_await GiftApi::card(code);
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_step = Step::card;
      if (card.isSuccess()) {
        me->_card = *card.data();
      } else {
        me->_loadError = giftErrorText(me->texts(), card.code(), card.message());
      }
    });
    // The event goes out once per page, with the outcome of the first load. A retry after a
    // failure doesn't send it again. A failed load reports its error code as the state, or "error"
    // when it has none.
    if (!me->_viewedSent) {
      me->_viewedSent = true;
      const std::string state = card.isSuccess() ? card.data()->state : card.code().value_or("error");
      AppActionEvents::send("gift_card_viewed", json::Json{{"state", state}}, true);
    }
    // Not awaited, so the public card is usable at once. Cards that can't be claimed skip the
    // extra request.
    if (card.isSuccess() && card.data()->available()) (void)_preloadPreview(weak);
  }

  // The signed-in account's view of the card, shown as soon as it comes; failures keep the
  // public card.
  static Task<> _preloadPreview(Weak weak) {
    std::shared_ptr<GiftRedeemPageState> me = weak.lock();
    if (!me || !me->mounted() || !me->_card || !MyAPI::hasAccessToken()) co_return;
    const std::string code = me->widget().code();
    me.reset();
    DataOrFailure<GiftCard> preview = co_await GiftApi::redeemPreview(code);
    me = weak.lock();
    if (!me || !me->mounted() || !preview.isSuccess()) co_return;
    // Replaces the public card with the account's. From then on _claim finds a preview in place
    // and can report the click before it makes any call.
    me->setState([&] { me->_card = *preview.data(); });
  }

  // Order matters here: the token comes first, then a fresh preview for that account, then the
  // question about an own gift, and only then the place step. The preview is requested again even
  // if one was preloaded, as the card may have changed or the account may be new.
  static Task<> _claim(Weak weak) {
    std::shared_ptr<GiftRedeemPageState> me = weak.lock();
    if (!me || !me->mounted() || me->_claiming || me->_step != Step::card) co_return;
    const std::string code = me->widget().code();
    bool clickSent = false;
    // Only a preview knows whether the gift is the user's own. Without one, the click event waits
    // until the preview is there or the claim ends early, and is then sent without that field.
    if (me->_card && me->_card->isPreview()) {
      AppActionEvents::send("gift_claim_clicked", json::Json{{"own_gift", me->_card->ownGift}}, true);
      clickSent = true;
    }
    // Captures the flag by reference, which holds across the waits because both live in the same
    // coroutine frame. The flag limits the event to one per claim.
    const auto sendClick = [&clickSent](const std::optional<GiftCard>& preview) {
      if (clickSent) return;
      clickSent = true;
      AppActionEvents::send("gift_claim_clicked",
                            preview ? json::Json{{"own_gift", preview->ownGift}} : json::Json::object(), true);
    };
    // Set before the first wait, so a second press already meets the flag in the check at the top.
    me->setState([&] {
      me->_error.reset();
      me->_claiming = true;
    });
    me.reset();
    try {
      if (!MyAPI::hasAccessToken()) {
        // The code survives the sign-in detour (and a restart) without announcing a second
        // redeem page.
        co_await GiftLinks::instance().setPending(code, false);
        me = weak.lock();
        if (!me || !me->mounted()) co_return;
        // Raised before the sign-in page opens, so that popInvoked spares the pending code if this
        // page is popped during the detour.
        me->setState([&] { me->_signingIn = true; });
        // The route is pushed while the state is still held, since its context is needed; only the
        // wait for the result runs without it.
        Future<std::optional<bool>> signingIn =
            MyNavigator::pushToRight<bool>(me->context(), LoginPage::kRouteName, LoginPage::create({}));
        me.reset();
        std::optional<bool> signedIn;
        try {
          signedIn = co_await signingIn;
        } catch (...) {
          // Clears just the sign-in flag and passes the exception on; the outer handler resets
          // _claiming.
          if (auto page = weak.lock(); page && page->mounted()) page->setState([&] { page->_signingIn = false; });
          throw;
        }
        me = weak.lock();
        if (me && me->mounted()) me->setState([&] { me->_signingIn = false; });
        // A sign-in page closed without a result gives an empty optional, which also differs from
        // true. The token is checked besides the result, because the preview call below needs it.
        if (!me || !me->mounted() || signedIn != true || !MyAPI::hasAccessToken()) {
          sendClick(std::nullopt);
          if (me && me->mounted()) me->setState([&] { me->_claiming = false; });
          co_return;
        }
        me.reset();
      }

      DataOrFailure<GiftCard> preview = co_await GiftApi::redeemPreview(code);
      me = weak.lock();
      if (!me || !me->mounted()) co_return;
      if (!preview.isSuccess()) {
        sendClick(std::nullopt);
        me->setState([&] {
          me->_claiming = false;
          // An answer meant for an account that is no longer signed in says nothing.
          if (!superseded(preview)) me->_error = giftErrorText(me->texts(), preview.code(), preview.message());
        });
        co_return;
      }
      const GiftCard card = *preview.data();
      sendClick(card);
      // A refusal stays on the card step but swaps in the fresh card, so its state note and its
      // claim button match the reason shown.
      if (card.canActivate == false) {
        me->setState([&] {
          me->_claiming = false;
          me->_card = card;
          me->_error = giftErrorText(me->texts(), card.reason, me->texts().tr("gift_err_cannot_activate"));
        });
        co_return;
      }
      if (card.ownGift) {
        // These texts are used only before the wait; the reference isn't touched once the dialog
        // is open.
        const toolkit::l10n::Localizations& t = me->texts();
        Future<std::optional<bool>> asking =
            showAppConfirmDialog(me->context(), {.title = t.tr("gift_own_confirm_title"),
                                                 .message = t.tr("gift_own_confirm_body"),
                                                 .confirmText = t.tr("gift_own_confirm_ok"),
                                                 .confirmKey = key(GiftRedeemPage::kOwnOkKey),
                                                 .cancelKey = key(GiftRedeemPage::kOwnCancelKey)});
        me.reset();
        const std::optional<bool> confirmed = co_await asking;
        me = weak.lock();
        if (!me || !me->mounted()) co_return;
        // Dismissing the dialog gives no value and counts as a no.
        if (confirmed != true) {
          me->setState([&] { me->_claiming = false; });
          co_return;
        }
      }
      // The flag falls together with the step change, so a user who returns to the card can claim
      // again.
      me->setState([&] {
        me->_claiming = false;
        me->_card = card;
        me->_step = Step::location;
      });
      (void)_loadCountries(weak);
    } catch (...) {
      // Without this reset an exception would leave the claim button disabled for the rest of the
      // page's life. The rethrow keeps the failure visible to the task.
      if (auto page = weak.lock(); page && page->mounted()) page->setState([&] { page->_claiming = false; });
      throw;
    }
  }

  static Task<> _loadCountries(Weak weak) {
    std::shared_ptr<GiftRedeemPageState> me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_loadingCountries = true;
      me->_error.reset();
    });
    me.reset();
    // Lets the list loader ask whether the page is still there, without keeping it alive.
    GetFullPackageListArgs request{.isCurrent = [weak] {
      auto page = weak.lock();
      return page && page->mounted();
    }};
    Task<DataOrFailure<std::vector<VpnCountry>>> loading = getFullPackageList(std::move(request));
    DataOrFailure<std::vector<VpnCountry>> list = co_await loading;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_loadingCountries = false;
      // An earlier list is left in place on failure, so the picker stays usable with the error
      // beneath it; the retry view appears only when there was no list.
      if (!list.isSuccess()) {
        me->_error = list.message();
        return;
      }
      // The list is immutable and shared, so each load publishes a new one instead of changing the
      // one the picker may hold.
      me->_countries = std::make_shared<const std::vector<VpnCountry>>(list.data().value_or(std::vector<VpnCountry>{}));
      // Nothing chosen yet: the first recommended country with a default city, and its city.
      for (const VpnCountry& country : *me->_countries) {
        if (!country.recommended) continue;
        std::optional<VpnCity> city = country.defaultCity();
        if (!city) continue;
        // The loop goes on after a match, but these checks let only the first one through. A place
        // picked earlier also survives a reload of the list.
        if (!me->_country) me->_country = country;
        if (!me->_city) me->_city = *city;
      }
    });
  }

  static Task<> _activate(Weak weak) {
    std::shared_ptr<GiftRedeemPageState> me = weak.lock();
    // The step doubles as the guard against a second press: the first one moves it to activating
    // before any wait.
    if (!me || !me->mounted() || me->_step != Step::location || !me->_country) co_return;
    // Place and account are fixed before the first wait, and the retries reuse them. If another
    // account signs in meanwhile, the answer is the superseded code and not an activation for the
    // wrong user.
    GiftRedeemArgs args{.code = me->widget().code(),
                        .groupId = me->_country->id,
                        .cityId = me->_city ? std::optional<std::string>(me->_city->id) : std::nullopt,
                        // Every attempt is for the account that pressed activate.
                        .accountScope = captureAccountRequestScope(MyApiAccountClient::instance())};
    AppActionEvents::send("gift_redeem_submitted");
    me->setState([&] {
      me->_step = Step::activating;
      me->_error.reset();
    });
    me.reset();
    // Only a pending answer leads to another round; success and other failures leave the loop at
    // once. The delay follows the last pending answer too, before the page gives up.
    for (int attempt = 1; attempt <= GiftRedeemPage::kMaxAttempts; ++attempt) {
      DataOrFailure<GiftRedeemed> redeemed = co_await GiftApi::redeem(args);
      me = weak.lock();
      if (!me || !me->mounted()) co_return;
      if (redeemed.isSuccess()) {
        // Stored without a rebuild; the change to the done step below is what brings it on screen.
        me->_redeemed = *redeemed.data();
        me.reset();
        // The stored code is cleared before success is shown, so a spent code isn't offered again.
        // This and the refresh run without the page and finish even if it closes meanwhile.
        co_await GiftLinks::instance().clearPending();
        refresh();
        me = weak.lock();
        if (me && me->mounted()) me->setState([&] { me->_step = Step::done; });
        co_return;
      }
      if (redeemed.code() == std::optional<std::string>(kGiftActivationPending)) {
        me.reset();
        co_await async::delay(GiftRedeemPage::pendingRetryEvery);
        me = weak.lock();
        if (!me || !me->mounted()) co_return;
        me.reset();
        continue;
      }
      me->setState([&] {
        if (superseded(redeemed)) {
          // The account changed under the activation: back to the place, without a word.
          me->_step = Step::location;
          return;
        }
        // An unavailable place sends the user back to choose another one. Other errors concern the
        // gift itself and are shown on the card.
        me->_step = redeemed.code() == std::optional<std::string>(kGiftLocationUnavailable) ? Step::location : Step::card;
        me->_error = giftErrorText(me->texts(), redeemed.code(), redeemed.message());
      });
      co_return;
    }
    // The attempts ran out while the backend still reported the activation as pending. The place
    // is kept, so pressing activate again starts a new series of attempts.
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_step = Step::location;
      me->_error = me->texts().tr("gift_err_gift_activation_pending");
    });
  }

  // The home screen's service list reloads; the activation stands whatever it does.
  static void refresh() {
    try {
      GiftRedeemPage::refreshVpnList().onComplete([](const Future<void>& done) {
        if (std::exception_ptr e = done.error()) {
          log::debug(kLogTag, "services refresh after a gift activation failed: " + async::describe(e));
        }
      });
    } catch (const std::exception& e) {
      log::debug(kLogTag, std::string("services refresh after a gift activation failed: ") + e.what());
    }
  }

  // The code is cleared before the pop, while the page is still there. After success there is
  // nothing left to clear, and the page closes without a wait.
  static Task<> _close(Weak weak) {
    std::shared_ptr<GiftRedeemPageState> me = weak.lock();
    if (!me || !me->mounted()) co_return;
    if (me->_step != Step::done) {
      me.reset();
      co_await GiftLinks::instance().clearPending();
      me = weak.lock();
      if (!me || !me->mounted()) co_return;
    }
    // Asks instead of forcing, so the PopScope in build still decides.
    ui::Navigator::of(me->context()).maybePop();
  }

  Step _step = Step::loading;
  // The public card first, later the signed-in account's preview of it. Empty until a load
  // succeeds.
  std::optional<GiftCard> _card;
  // Belongs to the load and to the view without a card; _error serves the steps after it.
  std::optional<std::string> _loadError;
  // Shared by the card and the place step, so whichever is shown next displays it. Starting a
  // claim, a list load or an activation clears it, as does picking a place.
  std::optional<std::string> _error;
  // Null until the first list arrives, which is different from a list that arrived empty, though
  // both lead to the retry view.
  LocationPickerCountries _countries;
  bool _loadingCountries = false;
  // Set together with _city, by the user's choice or by the recommended default.
  std::optional<VpnCountry> _country;
  std::optional<VpnCity> _city;
  std::optional<GiftRedeemed> _redeemed;
  bool _viewedSent = false;
  // True while the sign-in page lies above this one.
  bool _signingIn = false;
  // A claim runs: a second press does nothing.
  bool _claiming = false;
};

}  // namespace

// make_shared is required: self() relies on shared ownership from the first call in initState.
std::shared_ptr<ui::StateBase> GiftRedeemPage::createState() const { return std::make_shared<GiftRedeemPageState>(); }

}  // namespace korvel::app
