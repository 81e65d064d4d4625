/*
 * Fills the gift records from backend replies, leaning on gift_fields so that a bad value costs
 * one field and not the whole record. Nested parts have readers of their own that return none when
 * the part is unusable, and Gift::fromJson stores that none as it is. Since nothing is reported as
 * wrong, callers see only defaults such as 0, empty text or an absent date.
 */
#include "app/features/gifts/records/gift_models.h"

#include "app/features/gifts/records/gift_fields.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace f = gift_fields;

namespace {

// An empty text counts as missing, so "lang": "" gives "en" just as an absent key does.
std::string orDefault(std::string value, const char* fallback) { return value.empty() ? fallback : value; }

}  // namespace

// The match is exact, capitals included: "party" stays, while "Party" and the number 2 both give
// "jelly".
std::string giftDesignOf(const json::Json& value) {
  if (value.is_string()) {
    const std::string& design = value.get_ref<const std::string&>();
    for (std::string_view known : kGiftDesigns) {
      if (design == known) return design;
    }
  }
  return std::string(kGiftDesigns[0]);
}

std::optional<GiftRecurring> GiftRecurring::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  GiftRecurring r;
  r.provider = f::text(value, "provider");
  r.status = f::text(value, "status");
  // Both texts are needed before the rest is read; a provider without a status gives no renewing
  // part at all.
  if (r.provider.empty() || r.status.empty()) return std::nullopt;
  r.periodsPaid = f::integer(value, "periods_paid");
  r.cancelable = f::flag(value, "cancelable");
  r.manageUrl = f::text(value, "manage_url");
  return r;
}

std::optional<GiftDelivery> GiftDelivery::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  GiftDelivery d;
  d.email = f::text(value, "email");
  d.copyToMe = f::flag(value, "copy_to_me");
  d.sendAt = f::date(value, "send_at");
  d.sentAt = f::date(value, "sent_at");
  d.status = f::text(value, "status");
  return d;
}

Gift Gift::fromJson(const json::Json& o) {
  Gift g;
  const json::Json& id = f::member(o, "id");
  // Only a null or absent "id" falls back. With "id": "x" and "gift_id": 7 the result is 0, not 7,
  // because the choice is made before the value is read.
  g.id = f::integer(id.is_null() ? f::member(o, "gift_id") : id);
  // Any text but the exact "subscription" becomes "once", so the field holds just these two
  // values.
  g.billing = f::text(o, "billing") == "subscription" ? "subscription" : "once";
  g.recurring = GiftRecurring::fromJson(f::member(o, "recurring"));
  g.status = f::text(o, "status");
  g.termMonths = f::integer(o, "term_months");
  g.paymentMethod = f::text(o, "payment_method");
  g.recipientName = f::text(o, "recipient_name");
  g.message = f::text(o, "message");
  g.senderName = f::text(o, "sender_name");
  g.lang = orDefault(f::text(o, "lang"), "en");
  g.design = giftDesignOf(f::member(o, "design"));
  g.code = f::text(o, "code");
  g.link = f::text(o, "link");
  g.createdAt = f::date(o, "created_at");
  g.paidAt = f::date(o, "paid_at");
  g.expiresAt = f::date(o, "expires_at");
  g.delivery = GiftDelivery::fromJson(f::member(o, "delivery"));
  g.activatedAt = f::date(o, "activated_at");
  g.recipientMasked = f::text(o, "recipient_masked");
  g.refundable = f::flag(o, "refundable");
  const json::Json& share = f::member(o, "share_text");
  if (share.is_object()) {
    for (auto it = share.begin(); it != share.end(); ++it) {
      // Trimming comes before the empty test, so an entry of spaces alone is dropped; a number is
      // kept as its text.
      const std::string value(text::trimUnicodeSpace(f::text(it.value())));
      if (!value.empty()) g.shareText[it.key()] = value;
    }
  }
  return g;
}

GiftCreated GiftCreated::fromJson(const json::Json& o) {
  // Neither field is checked: a reply without them gives id 0 and an empty address.
  return {.giftId = f::integer(o, "gift_id"), .paymentUrl = f::text(o, "payment_url")};
}

GiftRedeemed GiftRedeemed::fromJson(const json::Json& o) {
  return {.termMonths = f::integer(o, "term_months"), .paidUntil = f::date(o, "paid_until")};
}

GiftCard GiftCard::fromJson(const json::Json& o) {
  GiftCard c;
  c.termMonths = f::integer(o, "term_months");
  c.state = orDefault(f::text(o, "state"), "available");
  c.recipientName = f::text(o, "recipient_name");
  c.message = f::text(o, "message");
  c.senderName = f::text(o, "sender_name");
  c.lang = orDefault(f::text(o, "lang"), "en");
  c.design = giftDesignOf(f::member(o, "design"));
  c.expiresAt = f::date(o, "expires_at");
  // Presence and value are separate facts: "can_activate": null still marks a preview, with
  // canActivate false. The object test guards contains(), as the reply may be of any kind.
  if (o.is_object() && o.contains("can_activate")) c.canActivate = f::flag(o, "can_activate");
  const json::Json& reason = f::member(o, "reason");
  // An empty text is kept as a present reason; only null or an absent key leaves none.
  if (!reason.is_null()) c.reason = f::text(reason);
  c.ownGift = f::flag(o, "own_gift");
  return c;
}

// Only the renewal's own status counts, not the gift's: a gift whose renewal is "active" blocks
// the provider whatever Gift::status says, and one "canceled" or "ended" does not.
bool giftStoreSubscriptionTaken(const std::vector<Gift>& gifts, std::string_view provider) {
  for (const Gift& gift : gifts) {
    if (gift.recurring && gift.recurring->provider == provider &&
        (gift.recurring->status == "active" || gift.recurring->status == "pending")) {
      return true;
    }
  }
  return false;
}

}  // namespace korvel::app
