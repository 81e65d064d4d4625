/*
 * Writes the result message of a web checkout into the page state, either as a text or as a
 * gateway notice. Neither function calls rebuild, so the caller wraps them in one, as
 * web_checkout.cpp does.
 */
#include "app/pages/subscription/web_checkout/web_message.h"

#include <any>
#include <utility>

#include "app/pages/subscription/rescue/gateway_alternatives.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/promo/promo_quote.h"

namespace korvel::app {

void setWebMessage(SubscriptionPageState& page, std::optional<std::string> text, int revision,
                   WebMessageOptions options) {
  // Each new message discards the promo details of the previous one, so a caller that wants either
  // field set must do so after this call.
  page._webPromoBlock.reset();
  page._promoFailureShown = false;
  const bool stamped = text.has_value() && options.error;
  page._webMessage = std::move(text);
  page._webMessageIsInfo = options.info;
  if (stamped) {
    // The serial grows with each error, so the same text shown twice, with serials 4 and 5, still
    // counts as two notices.
    page._noticeSerial += 1;
    page._webMessageStamp = NoticeStamp{.revision = revision, .serial = page._noticeSerial};
  } else {
    page._webMessageStamp.reset();
  }
}

void applyOrderFailure(SubscriptionPageState& page, const DataOrFailure<OrderResponse>& failure, int revision) {
  if (failure.message()) {
    if (const auto* gateway = std::any_cast<GatewayUnavailable>(&failure.details())) {
      page._webMessage.reset();
      page._webMessageStamp.reset();
      page._gatewayUnavailable = *gateway;
      recordGatewayAlternativeShown(page, *gateway);
      scheduleGatewaySheet(page);
      return;
    }
  }
  setWebMessage(page, failure.message().value_or("unexpected_error"), revision);
  // Comes last because setWebMessage has just cleared this field.
  if (const auto* block = std::any_cast<PromoBlock>(&failure.details())) page._webPromoBlock = *block;
}

}  // namespace korvel::app
