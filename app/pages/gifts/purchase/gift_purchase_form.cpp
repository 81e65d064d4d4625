// The gift purchase form: intro, billing, term, the card's texts, its look, the preview, the
// e-mail delivery, the payment section, the terms note, the error and the pay button; in one
// column on narrow layouts, beside the preview from GiftPurchasePage::kWideLayout on.

#include <chrono>
#include <optional>
#include <utility>

#include "app/features/gifts/card/gift_card_view.h"
#include "app/features/gifts/ui/gift_icons.h"
#include "app/features/gifts/ui/gift_money.h"
#include "app/localization/app_language.h"
#include "app/pages/gifts/delivery/gift_delivery_moment.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/styled_text.h"
#include "platform/toolkit/ui/material/dropdown_button.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using Localizations = toolkit::l10n::Localizations;

namespace {

// Builds the form as two lists of widgets, what comes before the preview and what comes after it,
// which a layout builder joins once the width is known. The widgets show members of
// GiftPurchasePageState, and taps, switches and the dropdown write those members back inside
// setState, which builds the form anew. Callbacks hold a weak reference and check mounted() before
// they touch the page, because they can outlive it. A change of billing also renews the payment
// methods and refits the term, so these members must move together.
constexpr ui::Color kTile{0xFF18233D};
constexpr ui::Color kTileEdge{0xFF26365A};

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// A tappable tile, highlighted while selected; without an action it is drawn dimmed.
ui::WidgetPtr tile(const std::string& k, bool selected, std::function<void()> onTap, ui::WidgetPtr child) {
  // An empty std::function counts as disabled. Such a tile keeps its key, so it can still be found
  // in the tree, but it gets no gesture detector and a tap on it does nothing.
  const bool enabled = static_cast<bool>(onTap);
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 12}),
       .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accent.withOpacity(0.22) : kTile,
                                       .border = ui::Border::all({.color = selected ? KorvelPalette::accent : kTileEdge,
                                                                  .width = selected ? 2.0 : 1.0}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = std::move(child)});
  if (!enabled) return ui::Opacity::create({.key = key(k), .opacity = 0.45, .child = std::move(face)});
  return ui::GestureDetector::create({.key = key(k), .onTap = std::move(onTap), .child = std::move(face)});
}

// Shared by the form's text inputs. An empty hint and a maxLength of zero or less both become
// nullopt, so the e-mail field, which passes "" and 0, has neither a hint nor a length limit. The
// counter is hidden unless asked for; here only the message shows it. The controller belongs to
// the page state, which also disposes it, so the typed text survives each rebuild of the form.
ui::WidgetPtr field(const std::shared_ptr<ui::TextEditingController>& controller, const char* k, std::string label,
                    std::string hint, int maxLength, bool counter, int minLines = 1, int maxLines = 1,
                    ui::TextInputType keyboard = ui::TextInputType::text) {
  return ui::TextField::create({.key = key(k),
                                .controller = controller,
                                .decoration = {.labelText = std::move(label),
                                               .hintText = hint.empty() ? std::nullopt : std::optional<std::string>(hint),
                                               .fillColor = kTile,
                                               .hideCounter = !counter},
                                .style = ui::TextStyle{.color = KorvelPalette::white},
                                .minLines = minLines,
                                .maxLines = maxLines,
                                .keyboardType = keyboard,
                                .maxLength = maxLength > 0 ? std::optional<int>(maxLength) : std::nullopt});
}

// Scans the app's own languages for the code and takes the name that language uses for itself. A
// card language the app does not list is shown by its bare code, so the dropdown never gets an
// empty label from a failed lookup.
std::string nativeName(const std::string& code) {
  for (const AppLanguage& language : AppLanguage::all()) {
    if (language.code == code) return language.nativeName;
  }
  return code;
}

// Narrows a 64-bit catalog limit to the int the text field takes. Large values are capped before
// the cast, so 5000000000 gives 100000 instead of a wrapped number. Zero and small negative values
// pass through, and field() then reads them as no limit.
int limit(std::int64_t value) { return value > 100000 ? 100000 : static_cast<int>(value); }

}  // namespace

// Rebuilds _methods from _allMethods, never from the previous _methods, so that going back to a
// one-time gift restores what the subscription filter removed. The chosen method is kept if it is
// still listed, otherwise the first one takes over: with methods a and b and b chosen, a filter
// that leaves only a moves _method to a. It does not call setState itself; chooseBilling wraps it.
void GiftPurchasePageState::applyBillingMethods() {
  _methods = bySubscription() ? giftSubscriptionMethods(_allMethods, widget().props.catalog.subscription) : _allMethods;
  // With no method left, _method keeps its old id, because front() on an empty vector is
  // undefined. The pay button tests _methods itself, so the leftover id does not make a web
  // payment possible.
  if (_methods.empty()) return;
  for (const CheckoutMethod& method : _methods) {
    if (method.id == _method) return;
  }
  _method = _methods.front().id;
}

void GiftPurchasePageState::chooseBilling(GiftBilling billing) {
  // A tap on the billing already chosen must not rebuild the form or refit the term.
  if (billing == _billing) return;
  // The new billing is stored before the methods and the term are worked out again, and all three
  // changes share one setState, so no frame shows the new billing with the old methods.
  setState([&] {
    _billing = billing;
    applyBillingMethods();
    _fitTerm();
  });
}

// Asks for a day, then for a time, and stores the two as one moment. It takes a weak reference
// because the user may leave the page while a picker is open: the strong reference is dropped
// before each co_await and taken again after it, so a waiting picker does not keep the state
// alive. _sendAt is written only at the very end, so giving up on the day leaves the earlier
// choice in place.
toolkit::async::Task<> GiftPurchasePageState::_pickDate(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  const time::WallTime now = giftDeviceNow();
  // The calendar opens on the day already chosen, or 24 hours from now when there is none. The
  // allowed days run from today to 365 days ahead, which is the 31536000 seconds added below.
  const ui::CalendarDay initial = giftLocalDay(me->_sendAt.value_or(now + std::chrono::seconds(86400)));
  toolkit::async::Future<std::optional<ui::CalendarDay>> askingDay = ui::showDatePicker(
      me->context(), giftDeliveryDateOptions(ui::Localizations::of(me->context()), initial, giftLocalDay(now),
                                             giftLocalDay(now + std::chrono::seconds(31536000))));
  // The future is made while me is still held, since the options need its context, and awaited
  // only after this reset. Awaiting before it would keep a closed page's state in memory until the
  // picker ends.
  me.reset();
  const std::optional<ui::CalendarDay> day = co_await askingDay;
  me = weak.lock();
  // No day means the date picker was dismissed, so the time is not asked for at all.
  if (!me || !me->mounted() || !day) co_return;
  // This hour has two uses: the time picker opens on it when no moment was chosen before, and it
  // is also the answer when that picker is dismissed. Closing the second picker therefore keeps
  // the picked day instead of cancelling the whole choice.
  const ui::TimeOfDay nine{.hour = kGiftDeliveryDefaultHour, .minute = 0};
  toolkit::async::Future<std::optional<ui::TimeOfDay>> askingTime = ui::showTimePicker(
      me->context(),
      giftDeliveryTimeOptions(ui::Localizations::of(me->context()), me->_sendAt ? giftLocalTime(*me->_sendAt) : nine));
  me.reset();
  const ui::TimeOfDay at = (co_await askingTime).value_or(nine);
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  // Day and time are joined in the device's local time, and the result is optional because not
  // every local reading exists.
  const std::optional<time::WallTime> moment = giftLocalMoment(*day, at);
  // A reading the device's clock skips (a day's lost hour) leaves the moment as it was.
  if (!moment) co_return;
  me->setState([&] { me->_sendAt = moment; });
}

// Draws the card from the state as it is at the moment of the call: the controllers are read here,
// and nothing is cached. It follows typing because initState adds listeners to these three
// controllers that rebuild the page. The language falls back to English only while _lang is unset.
// maxWidth is an upper bound, so the card can still shrink on a narrower screen.
ui::WidgetPtr GiftPurchasePageState::preview(double maxWidth) {
  return ui::Center::create(
      {.child = ui::ConstrainedBox::create(
           {.constraints = ui::BoxConstraints{.maxWidth = maxWidth},
            .child = GiftCardView::create({.months = _term,
                                           .lang = _lang.value_or("en"),
                                           .design = _design,
                                           .recipientName = _recipientName->text(),
                                           .message = _messageText->text(),
                                           .senderName = _senderName->text(),
                                           .animate = true,
                                           .preview = true})})});
}

// Runs on every rebuild and creates the whole widget list again, so nothing that must last may
// live in a local here. The parts that do not depend on the width are built at once; the choice
// between one and two columns waits for the layout builder at the end.
ui::WidgetPtr GiftPurchasePageState::formView(ui::BuildContext& context) {
  const Localizations& t = ui::Localizations::of(context);
  const GiftCatalog& catalog = widget().props.catalog;
  Weak weak = self();
  // Wraps an action on the state into a callback without arguments. The returned lambda copies
  // weak and fn, because it is called long after formView has returned, and it does nothing once
  // the page is gone. Whatever fn captures must therefore be captured by value too.
  const auto act = [weak](auto fn) {
    return [weak, fn] {
      if (auto me = weak.lock(); me && me->mounted()) fn(*me);
    };
  };

  ui::WidgetList sections;
  // 1. Intro.
  sections.push_back(styledText(t.tr("gift_buy_headline"), KorvelPalette::white, 22, ui::FontWeight::w700, ui::TextAlign::center));
  sections.push_back(gap(6));
  sections.push_back(styledText(t.tr("gift_buy_subtitle"), KorvelPalette::caption, 14, ui::FontWeight::w400, ui::TextAlign::center));
  sections.push_back(gap(16));

  // 2. Billing, where a renewing gift can be sold.
  if (subscriptionOnRoute()) {
    // This helper may capture by reference because it is called only while the section is being
    // built. The tap action inside it lives longer and copies billing instead.
    const auto billingTile = [&](GiftBilling billing, const char* wire, const char* label, ui::IconData icon) {
      return ui::Expanded::create(
          {.child = tile(GiftPurchasePage::billingKey(wire), _billing == billing,
                         act([billing](GiftPurchasePageState& me) { me.chooseBilling(billing); }),
                         ui::Column::create({.children = {ui::Icon::create({.icon = icon, .size = 22, .color = KorvelPalette::white}),
                                                          gap(6),
                                                          styledText(t.tr(label), KorvelPalette::white, 14, ui::FontWeight::w600,
                                                               ui::TextAlign::center)}}))});
    };
    // The hint under the two tiles changes with the billing in force, so it explains the current
    // choice and not both.
    sections.push_back(GiftSection::create(
        {.key = key("gift-billing"),
         .title = t.tr("gift_billing_title"),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {ui::Row::create({.children = {billingTile(GiftBilling::once, "once", "gift_billing_once", AppIcons::cardGiftcard),
                                                         ui::SizedBox::create({.width = 10}),
                                                         billingTile(GiftBilling::subscription, "subscription",
                                                                     "gift_billing_subscription", GiftIcons::renew)}}),
                           gap(8),
                           styledText(t.tr(bySubscription() ? "gift_billing_subscription_hint" : "gift_billing_once_hint"),
                                KorvelPalette::muted, 13, ui::FontWeight::w400, ui::TextAlign::start,
                                key(GiftPurchasePage::kBillingHintKey))}})}));
    sections.push_back(gap(12));
  }

  // 3. Term.
  ui::WidgetList terms;
  for (const GiftTerm& term : availableTerms()) {
    // The spacer goes in before every tile but the first, so three terms give two gaps and none at
    // the edges.
    if (!terms.empty()) terms.push_back(ui::SizedBox::create({.width = 8}));
    // The last line depends on the billing: a renewing gift tells how often it renews, a one-time
    // gift tells the price per month, so that terms of different length can be compared.
    ui::WidgetList lines = {styledText(planDurationLabel(t, term.termMonths), KorvelPalette::white, 14, ui::FontWeight::w700,
                                 ui::TextAlign::center),
                            gap(4),
                            styledText(giftMoney(term.currency, term.price), KorvelPalette::white, 15, ui::FontWeight::w600,
                                 ui::TextAlign::center),
                            gap(2),
                            styledText(bySubscription() ? t.tr("gift_billing_every", {{"months", std::to_string(term.termMonths)}})
                                                  : t.tr("gift_per_month", {{"price", giftMoney(term.currency, term.perMonth)}}),
                                 KorvelPalette::muted, 12, ui::FontWeight::w400, ui::TextAlign::center)};
    // The badge is judged against the whole list of terms, and its key carries the month count, so
    // that badges on different tiles stay distinct.
    if (giftBestValue(term, availableTerms())) {
      lines.push_back(gap(4));
      lines.push_back(styledText(t.tr("gift_best_value"), KorvelPalette::warning, 11, ui::FontWeight::w700, ui::TextAlign::center,
                           key("gift-best-value-" + std::to_string(term.termMonths))));
    }
    // Copied out of the loop's reference, because the tap callback runs when the loop and its term
    // are gone.
    const std::int64_t months = term.termMonths;
    terms.push_back(ui::Expanded::create(
        {.child = tile(GiftPurchasePage::termKey(months), months == _term, act([months](GiftPurchasePageState& me) {
                         // Tapping the selected term again ends here, so gift_term_selected is
                         // sent only for real changes and not for every tap.
                         if (months == me._term) return;
                         me.setState([&] { me._term = months; });
                         AppActionEvents::send("gift_term_selected", {{"term_months", months}});
                       }),
                       ui::Column::create({.children = std::move(lines)}))}));
  }
  sections.push_back(GiftSection::create(
      {.title = t.tr("gift_step_term"),
       .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(terms)})}));
  sections.push_back(gap(12));

  // 4. Details.
  sections.push_back(GiftSection::create(
      {.title = t.tr("gift_step_details"),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {field(_recipientName, GiftPurchasePage::kRecipientKey, t.tr("gift_field_recipient"),
                               t.tr("gift_field_recipient_hint"), limit(catalog.maxName), false),
                         gap(10),
                         field(_messageText, GiftPurchasePage::kMessageKey, t.tr("gift_field_message"),
                               t.tr("gift_field_message_hint"), limit(catalog.maxMessage), true, 2, 4),
                         gap(10),
                         field(_senderName, GiftPurchasePage::kSenderKey, t.tr("gift_field_sender"),
                               t.tr("gift_field_sender_hint"), limit(catalog.maxName), false)}})}));
  sections.push_back(gap(12));

  // 5. Look.
  std::vector<ui::DropdownMenuItem> languages;
  // Stays empty when _lang is unset or is not a card language, and the dropdown then gets no
  // selected entry. That can happen because _lang may start from the app's language, which need
  // not be in this list.
  std::optional<int> chosenLanguage;
  // The entries must keep the order of giftCardLanguages(), since the dropdown reports only an
  // index and onChanged looks the code up in that same list. Sorting or filtering the labels here
  // alone would store a different language from the one tapped.
  for (std::size_t i = 0; i < giftCardLanguages().size(); ++i) {
    languages.push_back({.label = nativeName(giftCardLanguages()[i])});
    if (giftCardLanguages()[i] == _lang) chosenLanguage = static_cast<int>(i);
  }
  ui::WidgetList designs;
  for (std::string_view design : kGiftDesigns) {
    // The view is turned into an owned string, because it is captured by the tap callback and also
    // completes the translation key: a design named x needs a text under gift_design_x.
    const std::string id(design);
    const GiftDesignLook& look = giftDesignLook(id);
    designs.push_back(tile(
        GiftPurchasePage::designKey(id), _design == id, act([id](GiftPurchasePageState& me) { me.setState([&] { me._design = id; }); }),
        ui::Row::create(
            {.mainAxisSize = ui::MainAxisSize::min,
             .children = {ui::Container::create(
                              {.decoration = ui::BoxDecoration{.gradient = ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                                                                              .end = ui::Alignment::bottomRight,
                                                                                              .colors = {look.from, look.middle, look.to}},
                                                               .shape = ui::BoxShape::circle},
                               .width = 26,
                               .height = 26,
                               .child = ui::Center::create({.child = ui::Icon::create({.icon = look.icon, .size = 14, .color = KorvelPalette::white})})}),
                          ui::SizedBox::create({.width = 8}),
                          styledText(t.tr("gift_design_" + id), KorvelPalette::white, 13, ui::FontWeight::w600)}})));
  }
  sections.push_back(GiftSection::create(
      {.title = t.tr("gift_step_look"),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {styledText(t.tr("gift_field_card_language"), KorvelPalette::caption, 13),
                         gap(6),
                         ui::DropdownButton::create({.key = key(GiftPurchasePage::kLanguageKey),
                                                     .items = std::move(languages),
                                                     .selectedIndex = chosenLanguage,
                                                     .onChanged = [weak](int index) {
                                                       auto me = weak.lock();
                                                       if (!me || !me->mounted()) return;
                                                       // at() checks the index and throws if it is out of
                                                       // range, where plain indexing would read past the
                                                       // list.
                                                       me->setState([&] { me->_lang = giftCardLanguages().at(index); });
                                                     }}),
                         gap(12),
                         styledText(t.tr("gift_field_design"), KorvelPalette::caption, 13),
                         gap(6),
                         ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(designs)})}})}));
  sections.push_back(gap(12));

  // Gathers what follows the preview in a single column. It is kept apart from the sections above
  // so that the preview can be put between them, or left out of the column on wide layouts.
  ui::WidgetList tail;
  // 7. Delivery.
  ui::WidgetList delivery = {ui::Row::create(
      {.children = {ui::Icon::create({.icon = GiftIcons::mail, .size = 22, .color = KorvelPalette::white}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                               .children = {styledText(t.tr("gift_delivery_toggle"), KorvelPalette::white, 15,
                                                                 ui::FontWeight::w600),
                                                            styledText(t.tr("gift_delivery_toggle_hint"), KorvelPalette::muted, 12)}})}),
                    ui::Switch::create({.key = key(GiftPurchasePage::kDeliverySwitchKey),
                                        .value = _deliver,
                                        .onChanged = [weak](bool on) {
                                          if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_deliver = on; });
                                        }})}})};
  // These inputs exist only while delivery is on. Switching it off does not clear _email, _sendAt
  // or _copyToMe, so they come back as they were when it is switched on again; intentForm() leaves
  // them out in the meantime.
  if (_deliver) {
    delivery.push_back(gap(10));
    delivery.push_back(field(_email, GiftPurchasePage::kDeliveryEmailKey, t.tr("gift_field_recipient_email"), "", 0, false,
                             1, 1, ui::TextInputType::emailAddress));
    delivery.push_back(gap(10));
    // The date chip shows the chosen moment itself, or an invitation to pick one while _sendAt is
    // empty.
    const std::string when = _sendAt ? giftDeliveryMomentLabel(context, *_sendAt) : t.tr("gift_delivery_pick_date");
    // The two chips are two views of one member: an empty _sendAt means send now, a set one means
    // send at that moment, so they can never both be selected. Both ignore the bool they are
    // given. A tap on the selected date chip opens the pickers again with the stored moment, and
    // the chip changes only after _pickDate has written a new one.
    delivery.push_back(ui::Wrap::create(
        {.spacing = 8,
         .runSpacing = 8,
         .children = {ui::ChoiceChip::create({.key = key(GiftPurchasePage::kDeliveryNowKey),
                                              .label = ui::Text::create({.data = t.tr("gift_delivery_now")}),
                                              .selected = !_sendAt,
                                              .onSelected = [weak](bool) {
                                                if (auto me = weak.lock(); me && me->mounted()) {
                                                  me->setState([&] { me->_sendAt.reset(); });
                                                }
                                              }}),
                      ui::ChoiceChip::create({.key = key(GiftPurchasePage::kDeliveryDateKey),
                                              .label = ui::Text::create({.data = when}),
                                              .selected = _sendAt.has_value(),
                                              .onSelected = [weak](bool) { _pickDate(weak).ignore(); }})}}));
    delivery.push_back(gap(6));
    delivery.push_back(GiftCopyToMeTile::create({.key = key(GiftPurchasePage::kDeliveryCopyKey),
                                                 .value = _copyToMe,
                                                 .onChanged = [weak](bool on) {
                                                   if (auto me = weak.lock(); me && me->mounted()) {
                                                     me->setState([&] { me->_copyToMe = on; });
                                                   }
                                                 }}));
  }
  tail.push_back(GiftSection::create(
      {.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(delivery)})}));
  tail.push_back(gap(12));
  // 8. Payment.
  tail.push_back(paymentSection(context));
  tail.push_back(gap(12));
  // 9. Terms note.
  tail.push_back(GiftNote::create({.text = t.tr("gift_terms_note", {{"months", std::to_string(catalog.codeValidMonths)},
                                                                    {"days", std::to_string(catalog.refundAfterDays)}}),
                                   .icon = ui::Icons::info}));
  // 10. Error.
  if (_error) {
    // The error brings its own gap, so a form without one has no doubled space above the pay
    // button.
    tail.push_back(gap(12));
    tail.push_back(GiftNote::create(
        {.key = key(GiftPurchasePage::kErrorKey), .text = *_error, .icon = ui::Icons::error, .color = KorvelPalette::danger}));
  }
  // 11. Pay.
  tail.push_back(gap(16));
  // On the store route the store takes the payment: no web method is needed.
  const bool payable = selected() != nullptr && (native() || !_methods.empty());
  // While a payment is under way, or when the term or the method is missing, the button gets an
  // empty callback, so a second tap cannot start another _pay. If the term is not on offer,
  // selected() is null and the amount in the label is empty as well.
  tail.push_back(GiftPrimaryButton::create(
      {.key = key(GiftPurchasePage::kPayKey),
       .label = t.tr("gift_pay", {{"amount", payAmountLabel()}}),
       .onPressed = payable && !_busy ? std::function<void()>([weak] { _pay(weak).ignore(); }) : std::function<void()>(),
       .icon = AppIcons::cardGiftcard,
       .busy = _busy}));
  tail.push_back(gap(24));

  // From here on the lists are only read. The builder below copies them into its closure, because
  // layout runs after this method has returned.
  ui::WidgetList head = std::move(sections);
  ui::WidgetPtr previewTitle = styledText(t.tr("gift_preview_title"), KorvelPalette::caption, 14, ui::FontWeight::w600);
  // The builder can run again for a new width without a new formView call, for example when a
  // window is resized. It therefore takes the state through the weak reference and asks for the
  // preview afresh on each run.
  return ui::LayoutBuilder::create(
      {.builder = [weak, head, tail, previewTitle](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
         auto me = weak.lock();
         // A layout builder must return a widget, so a page that is gone yields an empty box.
         if (!me) return ui::SizedBox::create({});
         // The width compared is the one offered to the form, not the screen's, and a width
         // exactly at the limit counts as wide.
         const bool wide = c.maxWidth >= GiftPurchasePage::kWideLayout;
         // Works on a copy, because the captured list has to stay unchanged for the next run;
         // inserting into it directly would add the preview and the tail again at each layout.
         ui::WidgetList column = head;
         if (!wide) {
           column.push_back(previewTitle);
           column.push_back(gap(8));
           column.push_back(me->preview(360));
           column.push_back(gap(12));
         }
         column.insert(column.end(), tail.begin(), tail.end());
         // Only the form column scrolls. On wide layouts the preview sits outside this scroll
         // view, so the card stays in sight while the user fills in the fields below.
         ui::WidgetPtr formColumn = ui::SingleChildScrollView::create(
             {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 8),
              .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(column)})});
         if (!wide) {
           return ui::Align::create({.alignment = ui::Alignment::topCenter,
                                     .child = ui::ConstrainedBox::create(
                                         {.constraints = ui::BoxConstraints{.maxWidth = 560}, .child = formColumn})});
         }
         // The row is split 6 to 5 and stops growing at 1120. At that width the form gets about
         // 611 and the preview side about 509, or 477 without its padding, so the card reaches its
         // own limit of 380.
         return ui::Align::create(
             {.alignment = ui::Alignment::topCenter,
              .child = ui::ConstrainedBox::create(
                  {.constraints = ui::BoxConstraints{.maxWidth = 1120},
                   .child = ui::Row::create(
                       {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                        .children = {ui::Expanded::create({.flex = 6, .child = formColumn}),
                                     ui::Expanded::create(
                                         {.flex = 5,
                                          .child = ui::Padding::create(
                                              {.padding = ui::EdgeInsets::fromLTRB(12, 8, 20, 8),
                                               .child = ui::Column::create({.children = {previewTitle, gap(8), me->preview(380)}})})})}})})});
       }});
}

}  // namespace korvel::app
