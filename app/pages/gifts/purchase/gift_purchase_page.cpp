// The gift purchase page's life: what it starts with, what it derives from its state, and the
// frame around its two stages.

#include "app/pages/gifts/purchase/gift_purchase_page.h"

#include <chrono>
#include <utility>

#include "app/features/gifts/ui/gift_money.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Starts the page's state either fresh or from a gift that already exists, answers what can be
// bought and for how much, and draws the frame around the form or the waiting view. The answers
// are worked out from the members on each call instead of being stored, so a change of term,
// method or billing needs no extra update to be seen by the price, the promo check and the forms
// sent out. initState runs first and didChangeDependencies then fills only what is still empty, so
// a resumed gift's values win over the defaults.
time::Duration GiftPurchasePage::pollEvery = std::chrono::seconds(3);

// Makes the props for going on with a gift that was already created. The catalog has nothing set
// but its enabled flag, because initState takes term, texts and look from the gift. The store
// route given here is not final: native() still answers false for a gift that is not a store gift.
GiftPurchasePageProps GiftPurchasePage::resuming(Gift gift) {
  GiftCatalog catalog;
  catalog.enabled = true;
  return {.gift = std::move(gift),
          .catalog = std::move(catalog),
          .source = "resume",
          .checkout = {.route = CheckoutRoute::store, .reason = CheckoutReason::store},
          .checkoutCountry = ""};
}

std::shared_ptr<ui::StateBase> GiftPurchasePage::createState() const {
  return std::make_shared<GiftPurchasePageState>();
}

// Keeps the account revision for current() to compare with later, and picks a first term before
// looking at a gift, whose own term then replaces it. With a gift the page skips the form and
// begins in the waiting stage, already busy.
void GiftPurchasePageState::initState() {
  ui::WidgetsBinding::of(context()).addObserver(this);
  _observing = true;
  _accountRevision = MyAPI::accountRevision().value();
  _term = giftInitialTerm(availableTerms());
  const GiftPurchasePageProps& p = widget().props;
  AppActionEvents::send("gift_page_opened", {{"source", p.source},
                                             {"checkout", std::string(p.checkout.analyticsValue())},
                                             {"reason", std::string(analyticsText(p.checkout.reason))}});
  if (const std::optional<Gift>& gift = p.gift) {
    _term = gift->termMonths;
    _lang = gift->lang;
    _design = gift->design;
    _recipientName->setText(gift->recipientName);
    _messageText->setText(gift->message);
    _senderName->setText(gift->senderName);
    _created = GiftCreated{.giftId = gift->id, .paymentUrl = ""};
    _stage = Stage::waiting;
    _busy = true;
    Weak weak = self();
    // Resuming waits for the first frame, when the page has been built and can take state changes.
    // The page may be closed by then, hence the check.
    ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](ui::MonoTime) {
      if (auto me = weak.lock(); me && me->mounted()) _resume(weak).ignore();
    });
  }
  // The preview follows every keystroke of the card's texts (not of the address).
  for (const auto& field : {_recipientName, _messageText, _senderName}) {
    // The listeners are added after the gift's texts have been set above, so filling the fields
    // does not call setState from within initState.
    Weak weak = self();
    field->addListener([weak] {
      if (auto me = weak.lock(); me && me->mounted()) me->setState();
    });
  }
}

// Can run again whenever something ambient changes, such as the language. A card language that was
// already set is kept, and once there are methods they are not loaded again, so the user's choice
// of method survives.
void GiftPurchasePageState::didChangeDependencies() {
  const std::string language = ui::Localizations::of(context()).languageCode();
  if (!_lang) _lang = language;
  if (_methods.empty()) {
    _allMethods = giftWebMethods(widget().props.catalog, widget().props.checkoutCountry, language);
    _methods = _allMethods;
    if (!_methods.empty()) _method = _methods.front().id;
  }
}

// Undoes initState: the observer goes only if it was added, and the poll timer is cancelled before
// the controllers are disposed. _email is disposed here too, although it never had a listener.
void GiftPurchasePageState::dispose() {
  if (_observing) ui::WidgetsBinding::of(context()).removeObserver(this);
  _observing = false;
  _pollTimer.cancel();
  for (const auto& field : {_recipientName, _messageText, _senderName, _email}) field->dispose();
}

// Null when _term is not among the available terms: with 1, 3 and 12 on offer, a _term of 6 finds
// nothing. Callers must check, as payAmountLabel() does.
const GiftTerm* GiftPurchasePageState::selected() const {
  for (const GiftTerm& term : availableTerms()) {
    if (term.termMonths == _term) return &term;
  }
  return nullptr;
}

// A resumed gift that was not bought through the store is never native, whatever the route says.
// Otherwise it takes both a route other than the gateway and at least one store offer, so an empty
// offer list falls back to web payment.
bool GiftPurchasePageState::native() const {
  const GiftPurchasePageProps& props = widget().props;
  if (props.gift && !props.gift->isStoreGift()) return false;
  return props.checkout.route != CheckoutRoute::gateway && !nativeOffers().empty();
}

// False also when there is no store plugin, and storeName() then answers App Store, so the name
// means something only where native() is true.
bool GiftPurchasePageState::googleNative() const {
  const StorePlugin* store = storePlugin();
  return store != nullptr && store->kind() == StoreKind::googlePlay;
}

std::string GiftPurchasePageState::storeName() const { return googleNative() ? "Google Play" : "App Store"; }

// On the store route the list is cut down to what the store can sell; on the web it is the full
// list.
std::vector<GiftTerm> GiftPurchasePageState::termsOnOffer() const {
  if (!native()) return availableTerms();
  return giftStoreTerms(availableTerms(), sellingOffers());
}

// A store promo counts only while its product is the one sold for the current term. Choosing
// another term hides it without clearing it, and going back shows it again.
const StoreOffer* GiftPurchasePageState::activeGiftPromo() const {
  if (!_storeOffer) return nullptr;
  const GiftStoreOffers& offers = sellingOffers();
  const auto found = offers.find(_term);
  if (found == offers.end() || found->second.productId() != _storeOffer->productId()) return nullptr;
  return &*_storeOffer;
}

// Changes _term without calling setState, so callers such as chooseBilling wrap it.
void GiftPurchasePageState::_fitTerm() { _term = giftFitTerm(_term, termsOnOffer()); }

bool GiftPurchasePageState::subscriptionOnRoute() const {
  if (native()) {
    // The store sells a renewing gift only where it offers one and the account has none yet.
    return !resuming() && widget().props.catalog.subscription.enabled && !nativeSubOffers().empty() &&
           !storeSubscriptionTaken();
  }
  // Gets _allMethods and not _methods, which may already be narrowed by the billing, so the answer
  // does not depend on the current choice.
  return giftSubscriptionOnRoute(widget().props.catalog, resuming(), _allMethods);
}

// Term, method and billing together identify the cart, so changing any of them makes an earlier
// promo quote stop matching.
std::string GiftPurchasePageState::promoCartKey() const { return giftPromoCartKey(_term, _method, bySubscription()); }

// The typed text is trimmed and put in upper case before the comparison, so " spring10 " still
// matches SPRING10. A quote that no longer fits is ignored, not deleted, and counts again if the
// old code and cart return before it expires.
const PromoQuote* GiftPurchasePageState::validPromo() const {
  if (!_promoQuote) return nullptr;
  if (_promoQuote->code() != text::asciiUpper(text::trimUnicodeSpace(_promoText))) return nullptr;
  if (_promoQuote->cartKey() != promoCartKey() || _promoQuote->expired()) return nullptr;
  return _promoQuote.get();
}

std::string GiftPurchasePageState::payAmountLabel() const {
  const GiftTerm* term = selected();
  if (!term) return "";
  if (const PromoQuote* promo = validPromo()) {
    // The quote's checkout currency and total come first, each with its own fallback. Totals are
    // in hundredths, so 1999 is shown as 19.99.
    const std::string& currency = promo->checkoutCurrency().value_or(promo->currency());
    const std::int64_t total = promo->checkoutTotal().value_or(promo->total());
    return giftMoney(currency, static_cast<double>(total) / 100.0);
  }
  return giftMoney(term->currency, term->price);
}

// Copies the input as it stands, including the delivery fields when delivery is off; the deliver
// flag tells whether they count.
GiftForm GiftPurchasePageState::form() const {
  return {.termMonths = _term,
          .bySubscription = bySubscription(),
          // The store's own method on the store route, where no web method is chosen.
          .method = native() && _method.empty() ? std::string(googleNative() ? "google_iap" : "apple_iap") : _method,
          .recipientName = _recipientName->text(),
          .message = _messageText->text(),
          .senderName = _senderName->text(),
          .lang = _lang,
          .design = _design,
          .deliver = _deliver,
          .email = _email->text(),
          .sendAt = _sendAt,
          .copyToMe = _copyToMe,
          .promoText = _promoText};
}

GiftIntentForm GiftPurchasePageState::intentForm() const {
  GiftIntentForm out{.termMonths = _term,
                     .recipientName = _recipientName->text(),
                     .message = _messageText->text(),
                     .senderName = _senderName->text(),
                     .lang = _lang,
                     .design = _design};
  // This form has no deliver flag, so values left over from a switched-off delivery must be held
  // back here.
  if (_deliver) {
    out.email = _email->text();
    out.sendAt = _sendAt;
    out.copyToMe = _copyToMe;
  }
  return out;
}

// False once the page is gone or the account revision differs from the one kept at the start.
bool GiftPurchasePageState::current() const {
  return mounted() && MyAPI::accountRevision().value() == _accountRevision;
}

ui::WidgetPtr GiftPurchasePageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Every stage but waiting shows the form.
  ui::WidgetPtr body = _stage == Stage::waiting ? waitingView(context) : formView(context);
  return PrimaryBackground::create(
      {.key = ui::ValueKey<std::string>::make(GiftPurchasePage::kPageKey),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create(
                             {.automaticallyImplyLeading = false,
                              .leading = PrimaryIconButton::create(
                                  {.icon = ui::Icons::arrowBack,
                                   .onPressed = [weak = Weak(self())] {
                                     if (auto me = weak.lock(); me && me->mounted()) {
                                       ui::Navigator::of(me->context()).maybePop();
                                     }
                                   }}),
                              .title = AppBarTitleText::create({.text = texts.tr("gift_buy_title")})}),
                         ui::Expanded::create({.child = ui::SafeArea::create({.top = false, .child = std::move(body)})})}})});
}

}  // namespace korvel::app
