/*
 * Builds the purchase page's card from the shared checkout context: the order plan gives the
 * route, and the engine's current view adds fallback names, prices and the test's end. Building
 * first reduces both to a plain row, then stacks the optional parts below it. A choice that
 * changes the order is stored as the context's action just before the page is popped, and keeping
 * only the exit passes through a confirm dialog first. The state also listens to the context's
 * home-direct value, so that the row is rebuilt when the switch in the note below it changes.
 */
#include "app/features/nopay/checkout/card/nopay_checkout_card.h"

#include <optional>
#include <string>
#include <utility>

#include "app/features/nopay/checkout/card/nopay_chosen_pair_note.h"
#include "app/features/nopay/checkout/card/nopay_direct_note.h"
#include "app/features/nopay/checkout/card/nopay_shared_exit_card.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/localization/catalog_names.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons/location_tile.h"
#include "app/widgets/checkout/page_parts/checkout_card.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/ascii_case.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The plan wins over the view, which supplies only a missing country name and the end time. Empty
// plan texts become absent optionals rather than empty ones, so the card can leave out a line by
// testing the optional. An entry city in a plan that is not a pair is ignored.
NopayCheckoutRow nopayCheckoutRow(const NopayOrderPlan& plan, const NopayHomeView& view,
                                  const time::UtcOffsetAt& offset) {
  NopayCheckoutRow row;
  row.title = plan.countryName.empty() ? view.exit.countryName : plan.countryName;
  if (!plan.cityName.empty()) row.city = plan.cityName;
  if (plan.pair && !plan.entryCityName.empty()) row.entryCity = plan.entryCityName;
  // A country of "DE" gives the flag "de"; a code of any other length, the empty one included,
  // gives no flag.
  if (plan.country.size() == 2) row.flag = text::asciiLower(plan.country);
  // With an offset of three hours, an end at 10:05 UTC reads "13:05".
  if (view.endsAt) row.until = time::localClockText(*view.endsAt, offset);
  return row;
}

NopayCheckoutRow nopayCheckoutRow(const NopayOrderPlan& plan, const NopayHomeView& view) {
  return nopayCheckoutRow(plan, view, time::processUtcOffset);
}

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The user asked the route quiz (flows B and C) for an entry in their own country.
bool quizChoseEntry(const NopayHomeView& view) {
  // Both the quiz view and its answers may be absent; either counts as not having asked, and the
  // general wording is used.
  return view.bcView && view.bcView->answers && view.bcView->answers->entry == NopayQuizEntry::yes;
}

// What keeping only the exit costs the user, as the exit-only question says it.
std::string exitOnlyWarning(const NopayHomeView& view, const toolkit::l10n::Localizations& texts) {
  // The quiz answer is tested before entryHome: a user who asked for the entry gets the text that
  // names the one-route price, wherever the entry lies.
  if (quizChoseEntry(view)) {
    const std::optional<std::string> one = view.prices ? view.prices->inputs.onePrice() : std::nullopt;
    return texts.tr("nopay.a4.only_one_warning_chosen", {{"price", one.value_or("")}});
  }
  return texts.tr(view.entryHome ? "nopay.a4.only_one_warning" : "nopay.a4.only_one_warning_near");
}

// The page closes with the chosen action; the keep flow reads it when the page's route ends.
void closeWith(ui::BuildContext& context, const std::shared_ptr<NopayCheckoutContext>& checkout,
               NopayCheckoutAction action) {
  // The action must be stored before the pop, because the pop is what ends the route and lets the
  // waiting flow read it.
  checkout->action = action;
  MyNavigator::pop(context);
}

ui::WidgetPtr link(const char* keyName, std::string label, std::function<void()> onPressed) {
  // Zero side padding and zero minimum width keep the label flush with the other texts of the
  // card; the minimum height keeps a short label tappable.
  return ui::TextButton::create(
      {.key = key(keyName),
       .onPressed = std::move(onPressed),
       .style = {.foregroundColor = KorvelPalette::caption,
                 .padding = ui::EdgeInsets::symmetric({.horizontal = 0}),
                 .minWidth = 0,
                 .minHeight = 32},
       .child = ui::Text::create({.data = std::move(label),
                                  .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                         .fontFamily = KorvelPalette::kFontFamily,
                                                         .fontSize = 14,
                                                         .decoration = ui::TextDecoration::underline}})});
}

// The country whose traffic may go direct: the engine's home country name, else the plan's
// direct country in the page language, else its code.
std::string directCountryName(const NopayOrderPlan& plan, const NopayHomeView& view, std::string_view language) {
  // An empty result is possible, when neither the engine nor the plan knows a country; build()
  // then leaves the direct note out.
  if (!view.homeCountryName.empty()) return view.homeCountryName;
  if (!plan.direct) return {};
  if (std::optional<std::string> name = countryNameForCode(plan.direct->country, language)) return *name;
  return plan.direct->country;
}

// Holds no copy of the order: build() reads the plan and the home-direct value from the context
// every time. The state itself keeps just the subscription that triggers those rebuilds.
class NopayCheckoutCardState final : public ui::State<NopayCheckoutCard> {
 public:
  void initState() override { listen(); }
  void didUpdateWidget(const NopayCheckoutCard& old) override {
    // A rebuild with the same context keeps its subscription. For another context the old listener
    // has to go first, since listen() overwrites both the notifier and the id needed to remove it.
    if (old.props.context == widget().props.context) return;
    stopListening();
    listen();
  }
  void dispose() override { stopListening(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const NopayCheckoutCardProps& p = widget().props;
    const std::shared_ptr<NopayCheckoutContext>& checkout = p.context;
    // Past this point the plan is known to exist, and the reference to it below relies on the
    // context keeping it.
    if (!checkout || !checkout->plan) return nullptr;
    const NopayOrderPlan& plan = *checkout->plan;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Without an engine a hidden view stands in, so the code below reads the view without testing
    // for an engine.
    const NopayHomeView view = checkout->engine ? checkout->engine->view() : NopayHomeView::hidden();
    // The tap callbacks hold the state weakly and the context strongly. They do not keep a removed
    // card alive, and the mounted() test drops a tap that arrives after the card has left the
    // tree.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();

    ui::WidgetList column;
    column.push_back(ui::Row::create(
        {.children = {ui::Expanded::create({.child = ui::Text::create(
                                                {.data = texts.tr("nopay.a4.from_test"),
                                                 .style = partText(KorvelPalette::white, 16, ui::FontWeight::w700)})}),
                      link(NopayCheckoutCard::kChangeKey, texts.tr("nopay.a4.change"), [weak, checkout] {
                        if (auto self = weak.lock(); self && self->mounted())
                          closeWith(self->context(), checkout, NopayCheckoutAction::change);
                      })}}));
    column.push_back(gap(8));

    const NopayCheckoutRow row = nopayCheckoutRow(plan, view);
    std::optional<std::string> entryLine;
    if (row.entryCity) entryLine = texts.tr("nopay.a.row_entry", {{"city", *row.entryCity}});
    std::optional<std::string> until;
    if (row.until) until = texts.tr("nopay.a.row_until", {{"time", *row.until}});
    // homeDirectOn() is read at build time, so the row's split-tunnelling mark is right only
    // because the listener rebuilds the card on each change.
    column.push_back(LocationTile::create({.key = key(NopayCheckoutCard::kRowKey),
                                           .title = row.title,
                                           .city = row.city,
                                           .entryLine = entryLine,
                                           .countryCode = row.flag,
                                           .splitTunneling = checkout->homeDirectOn(),
                                           .statusText = until}));

    if (plan.direct) {
      const std::string country = directCountryName(plan, view, texts.languageCode());
      // The note's sentence is built around the country name, so a plan with a direct setting but
      // no name to show gets no note.
      if (!country.empty()) {
        column.push_back(gap(8));
        column.push_back(detail::DirectNote::create({.context = checkout, .countryName = country}));
      }
    }

    // Whether the exit can be had as a shared seat, and with which text, is decided entirely by
    // nopaySharedExitOffer; no result means no card. The plan is lent by pointer and stays owned
    // by the context.
    std::optional<NopaySharedExitOfferLine> offer = nopaySharedExitOffer({.plan = &plan,
                                                                           .shared = checkout->shared,
                                                                           .offerSharedExit = p.offerSharedExit,
                                                                           .sharedExitPricing = p.sharedExitPricing,
                                                                           .exitPricing = checkout->exitPricing,
                                                                           .catalogPrice = p.catalogPrice});
    if (offer) {
      // The offer carries a text key with raw name and value pairs, which become translation
      // arguments here, where the page language is known.
      toolkit::l10n::Args args;
      for (const auto& [name, value] : offer->args) args.set(name, value);
      column.push_back(gap(10));
      column.push_back(detail::NopaySharedExitCard::create(
          {.line = texts.tr(offer->key, args), .onTap = [weak, checkout] {
             if (auto self = weak.lock(); self && self->mounted())
               closeWith(self->context(), checkout, NopayCheckoutAction::sharedExitOnly);
           }}));
    }

    if (plan.pair) {
      column.push_back(gap(10));
      const std::optional<std::string> one = view.prices ? view.prices->inputs.onePrice() : std::nullopt;
      const std::optional<std::string> pair = view.prices ? view.prices->inputs.pairPrice() : std::nullopt;
      std::string exitOnly = texts.tr("nopay.a4.only_one");
      // The price comparison needs the quiz answer and both prices. With "4.99 USD" and "8.99 USD"
      // the note shows the two, and the link below names 4.99 USD; if either price is missing,
      // both fall back to wording without prices.
      if (quizChoseEntry(view) && one && pair) {
        column.push_back(detail::ChosenPairNote::create({.one = *one, .pair = pair}));
        exitOnly = texts.tr("nopay.a4.only_one_chosen", {{"price", *one}});
      } else {
        // kPairKey has the same text as ChosenPairNote::kKey, so the pair explanation is found
        // under one key whichever branch built it.
        column.push_back(ui::Text::create({.key = key(NopayCheckoutCard::kPairKey),
                                           .data = texts.tr(view.entryHome ? "nopay.a4.pair_two" : "nopay.a4.pair_two_near"),
                                           .style = partText(KorvelPalette::muted, 14)}));
      }
      column.push_back(link(NopayCheckoutCard::kExitOnlyKey, std::move(exitOnly), [weak, checkout] {
        // The downcast holds because the weak pointer was taken from this very state in build().
        if (auto self = weak.lock(); self && self->mounted())
          static_cast<NopayCheckoutCardState*>(self.get())->askExitOnly(checkout);
      }));
    }

    if (p.showCurrencyNote) {
      column.push_back(gap(8));
      column.push_back(ui::Text::create({.key = key(NopayCheckoutCard::kRubNoteKey),
                                         .data = texts.tr("nopay.a1.price_currency_note"),
                                         .style = partText(KorvelPalette::muted, 13)}));
    }
    return checkoutCard(key(NopayCheckoutCard::kCardKey), std::move(column));
  }

 private:
  // Without a notifier nothing is subscribed and _notifier stays empty, which stopListening()
  // accepts. The callback's setState has an empty body because the new value lives in the context
  // and build() reads it there.
  void listen() {
    const std::shared_ptr<NopayCheckoutContext>& checkout = widget().props.context;
    if (!checkout || !checkout->homeDirect) return;
    _notifier = checkout->homeDirect;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = _notifier->addListener([weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState([] {});
    });
  }
  void stopListening() {
    if (_notifier) _notifier->removeListener(_listener);
    _notifier.reset();
  }

  // Asks whether to keep only the exit; on yes the page closes and the keep flow reopens it
  // with the exit-only plan.
  void askExitOnly(std::shared_ptr<NopayCheckoutContext> checkout) {
    // Texts and view are fetched again at the tap, so the question shows the engine's prices of
    // that moment and not those of the last build.
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
    const NopayHomeView view = checkout->engine ? checkout->engine->view() : NopayHomeView::hidden();
    toolkit::async::Future<std::optional<bool>> answer = showAppConfirmDialog(
        context(),
        {.title = texts.tr("nopay.a4.only_one"),
         .message = exitOnlyWarning(view, texts),
         .confirmText = texts.tr("nopay.a4.take_one"),
         .confirmKey = key(NopayCheckoutCard::kExitOnlyConfirmKey),
         .cancelText = texts.tr("nopay.a4.keep_two"),
         .cancelKey = key(NopayCheckoutCard::kExitOnlyKeepKey)});
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The context is captured by value so that it outlives the wait for the answer, while the
    // state may go away in the meantime.
    answer.then([weak, checkout](std::optional<bool> taken) {
      // The answer is an optional: both "no" and a dialog closed without an answer differ from
      // true, and leave the page open with the pair.
      if (taken != true) return;
      if (auto self = weak.lock(); self && self->mounted())
        closeWith(self->context(), checkout, NopayCheckoutAction::exitOnly);
    });
  }

  // The notifier actually subscribed to, kept apart from the widget's props: in didUpdateWidget
  // the props already point to the new context while the listener still sits on the old one.
  std::shared_ptr<toolkit::async::ValueNotifier<bool>> _notifier;
  // Meaningful only while _notifier is set.
  toolkit::async::ChangeNotifier::ListenerId _listener{};
};

}  // namespace

std::shared_ptr<ui::StateBase> NopayCheckoutCard::createState() const {
  return std::make_shared<NopayCheckoutCardState>();
}

// The context's card is the checkout card (declared with the context, which cannot include the
// card's folder).
toolkit::ui::WidgetPtr NopayCheckoutContext::card(const std::shared_ptr<NopayCheckoutContext>& context,
                                                  bool offerSharedExit, bool showCurrencyNote,
                                                  std::optional<std::vector<Pricing>> sharedExitPricing,
                                                  std::function<std::string(std::string_view)> catalogPrice) {
  // The same test as in build(), made earlier so that the page gets no widget at all instead of a
  // card that builds to nothing.
  if (!context || !context->plan) return nullptr;
  return NopayCheckoutCard::create({.context = context,
                                    .showCurrencyNote = showCurrencyNote,
                                    .offerSharedExit = offerSharedExit,
                                    .sharedExitPricing = std::move(sharedExitPricing),
                                    .catalogPrice = std::move(catalogPrice)});
}

}  // namespace korvel::app
