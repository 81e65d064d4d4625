/*
 * Turns a gift form into the text that identifies one attempt. The form is normalized first, so "
 * Ann " and "Ann" give the same payload and a retry is not taken for a changed gift.
 */
#include "app/features/gifts/store/gift_intent_form.h"

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

GiftIntentForm GiftIntentForm::sent() const {
  GiftIntentForm out = *this;
  out.recipientName = text::trimUnicodeSpace(recipientName);
  out.message = text::trimUnicodeSpace(message);
  out.senderName = text::trimUnicodeSpace(senderName);
  if (!out.lang || out.lang->empty()) out.lang = "en";
  if (email) out.email = text::trimUnicodeSpace(*email);
  // Delivery settings mean nothing without an address; clearing them keeps a leftover moment or
  // copy flag from changing the payload.
  if (!email) {
    out.sendAt.reset();
    out.copyToMe = false;
  }
  return out;
}

std::string giftStorePayload(const GiftIntentForm& form, const GiftPayloadMarks& marks) {
  const GiftIntentForm sent = form.sent();
  json::Json payload = json::Json::array();
  payload.push_back(sent.termMonths);
  payload.push_back(sent.recipientName);
  payload.push_back(sent.message);
  payload.push_back(sent.senderName);
  payload.push_back(*sent.lang);
  payload.push_back(sent.design);
  // An absent address or moment is written as null, so the markers start at index 8 in every
  // payload.
  payload.push_back(sent.email ? json::Json(*sent.email) : json::Json());
  payload.push_back(sent.sendAt ? json::Json(time::formatIso8601(*sent.sendAt)) : json::Json());
  if (sent.copyToMe) payload.push_back("copy_to_me");
  if (marks.subscription) payload.push_back("subscription");
  if (marks.promo) payload.push_back("promo:" + marks.promo->code + ":" + marks.promo->offerId);
  json::Result<std::string> text = json::writeCompact(payload, json::Utf8Policy::ReplaceInvalid);
  // Text that cannot be written yields an empty payload, not an exception.
  return text ? *text : std::string();
}

}  // namespace korvel::app
