// The payment section of the gift purchase page: the web payment methods and the promo code
// field, whose quote counts only for the cart (term, method, billing) it was made for.

#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Builds one of three sections, tested in this order: the store promo button, the notice that
// there are no methods, or the web method grid with its promo field. The store branch has to come
// first, because it returns without looking at _methods.
ui::WidgetPtr GiftPurchasePageState::paymentSection(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
  if (native() && storePromoOnRoute()) {
    // On the store route a promo code is the store's: its field opens in a dialog.
    std::string label = t.tr("promo_label");
    // The suffix needs both an applied label and an offer that still fits the selected term. Once
    // activeGiftPromo() returns null, the button shows the bare label again, even while
    // _storePromoLabel is still set.
    if (activeGiftPromo() && _storePromoLabel) label += ": " + *_storePromoLabel;
    Weak weak = self();
    // While a payment is busy the button gets an empty function, so no second flow can start from
    // here. The task's result is ignored because the dialog flow reports back through the page's
    // state.
    return GiftSection::create(
        {.title = t.tr("gift_step_payment"),
         .child = GiftGhostButton::create({.key = ui::ValueKey<std::string>::make("gift-open-store-promo"),
                                           .label = std::move(label),
                                           .onPressed = _busy ? std::function<void()>()
                                                              : std::function<void()>([weak] { _openGiftStorePromo(weak).ignore(); })})});
  }
  if (_methods.empty()) {
    return GiftSection::create(
        {.title = t.tr("gift_step_payment"),
         .child = ui::Text::create({.key = ui::ValueKey<std::string>::make("gift-no-methods"),
                                    .data = t.tr("gift_no_methods"),
                                    .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 14}})});
  }
  // The callbacks below hold the state weakly, so a widget or a pending request that outlives the
  // page does not keep it alive. Each callback has to lock the pointer and check it before
  // touching a field.
  Weak weak = self();
  ui::WidgetList content;
  content.push_back(CheckoutMethodGrid::create({.methods = _methods,
                                                .selected = _method,
                                                .onSelected = [weak](const std::string& id) {
                                                  auto me = weak.lock();
                                                  // _busy is read again at the time of the tap, since
                                                  // the grid's own busy flag dates from the last
                                                  // build. A change of method during a payment would
                                                  // otherwise alter the form under the running
                                                  // request.
                                                  if (!me || !me->mounted() || me->_busy) return;
                                                  me->setState([&] { me->_method = id; });
                                                },
                                                .busy = _busy}));
  // Without a selected term there is no pricing id to quote against, so the grid stands alone.
  if (selected()) {
    // Copied out as a number, so that the quote callback does not hold on to the pointer
    // selected() returns.
    const std::int64_t pricingId = selected()->pricingId;
    const std::string applyFirst = t.tr("promo_apply_first");
    content.push_back(ui::SizedBox::create({.height = 12}));
    // The field sees a quote only through validPromo(). After a change of term, method or billing,
    // _promoQuote may still hold the old quote, but the field is given null and the code has to be
    // applied again.
    content.push_back(PromoCodeField::create(
        {.code = _promoText,
         .cartKey = promoCartKey(),
         .quote = validPromo() ? _promoQuote : nullptr,
         .onCodeChanged = [weak, applyFirst](const std::string& code) {
           auto me = weak.lock();
           if (!me || !me->mounted()) return;
           me->setState([&] {
             me->_promoText = code;
             // Errors are told apart by their translated text: only the "apply first" message goes
             // when the code is edited, while a payment or form error stays visible. applyFirst is
             // captured so that the comparison needs no build context.
             if (me->_error == applyFirst) me->_error.reset();
           });
         },
         .onQuote = [weak, applyFirst](PromoQuotePtr quote) {
           auto me = weak.lock();
           if (!me || !me->current()) return;
           me->setState([&] {
             // The quote is tested before std::move empties it on the next line. A null quote
             // clears the stored one and leaves the error standing.
             if (quote && me->_error == applyFirst) me->_error.reset();
             me->_promoQuote = std::move(quote);
           });
         },
         .quoteRequest =
             [weak, pricingId](const std::string& code) -> toolkit::async::Future<DataOrFailure<PromoQuote>> {
           auto me = weak.lock();
           if (!me || !me->mounted()) {
             // With the page gone the field still gets a finished future, an expected failure
             // marked as superseded, and no request is sent.
             return toolkit::async::makeReadyFuture(DataOrFailure<PromoQuote>::expected(MyAPI::tr("promo_account_changed"),
                                                                                        kGiftAccountSuperseded));
           }
           // Billing, cart key, method and term are read when the code is applied, not when the
           // section was built. The cart key travels with the request, so the quote can later be
           // matched to the cart it was made for.
           return GiftApi::quotePromo({.billing = me->bySubscription() ? GiftBilling::subscription : GiftBilling::once,
                                       .promoCartKey = me->promoCartKey(),
                                       .isCurrent = [weak] {
                                         auto page = weak.lock();
                                         return page && page->current();
                                       },
                                       .paymentMethod = me->_method,
                                       .pricingId = pricingId,
                                       .promoCode = code,
                                       .termMonths = me->_term})
               .future();
         },
         .locked = _busy,
         .isCurrent = [weak] {
           auto me = weak.lock();
           return me && me->current();
         },
         .promoKind = "manual"}));
  }
  return GiftSection::create(
      {.title = t.tr("gift_step_payment"),
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(content)})});
}

}  // namespace korvel::app
