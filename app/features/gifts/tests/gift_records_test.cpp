// The gift records and the gift catalogue read from the backend's JSON: values of the wrong
// kind become defaults, only a list that is no list fails, and the store products are taken
// only where the app's own tables name them.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/features/gifts/records/gift_fields.h"
#include "app/features/gifts/records/gift_models.h"
#include "app/features/gifts/records/gift_store_products.h"
#include "lib/json/reader.h"
#include "lib/time/rfc3339.h"

namespace korvel::app {
namespace {

// Malformed text is recorded as a failure with the text itself, but the test goes on with a null
// Json. ASSERT_TRUE cannot be used here, because it returns without a value and this function has
// to return one.
json::Json parse(const char* text) {
  auto read = json::parse(text);
  EXPECT_TRUE(read.ok()) << text;
  return read.ok() ? *read : json::Json();
}

// Each row sends one JSON value through all four readers, so a value that one reader accepts and
// another refuses shows up side by side.
TEST(GiftFieldsTest, LenientReadersTurnWrongKindsIntoDefaults) {
  struct Case {
    const char* json;
    std::string text;
    std::int64_t integer;
    double real;
    bool flag;
  };
  // The integer reader takes whole numbers and plain signed decimal text: 3, "12" and "+7" pass,
  // while 12.0, "12.5", "0x1A" and " 5" give 0. The flag reader takes only the JSON literal true,
  // so "true" and 1 are false. The text reader answers null with empty text and writes lists and
  // objects as compact JSON. 99999999999999999999 does not fit 64 bits: the integer becomes 0
  // instead of a clamped limit, while the real keeps 1e20.
  const std::vector<Case> cases = {
      {"null", "", 0, 0, false},
      {"3", "3", 3, 3, false},
      {"12.0", "12.0", 0, 12, false},
      {R"("12")", "12", 12, 12, false},
      {R"("12.5")", "12.5", 0, 12.5, false},
      {R"("-7")", "-7", -7, -7, false},
      {R"("+7")", "+7", 7, 7, false},
      {R"("0x1A")", "0x1A", 0, 0, false},
      {R"(" 5")", " 5", 0, 0, false},
      {"true", "true", 0, 0, true},
      {R"("true")", "true", 0, 0, false},
      {"1", "1", 1, 1, false},
      {"[1]", "[1]", 0, 0, false},
      {R"({"a":1})", R"({"a":1})", 0, 0, false},
      {"99999999999999999999", "99999999999999999999", 0, 1e20, false},
  };
  for (const Case& c : cases) {
    const json::Json v = parse(c.json);
    EXPECT_EQ(gift_fields::text(v), c.text) << c.json;
    EXPECT_EQ(gift_fields::integer(v), c.integer) << c.json;
    EXPECT_DOUBLE_EQ(gift_fields::real(v), c.real) << c.json;
    EXPECT_EQ(gift_fields::flag(v), c.flag) << c.json;
  }
}

TEST(GiftFieldsTest, DatesReadIso8601WithOrWithoutZoneAndRefuseTheRest) {
  EXPECT_EQ(gift_fields::date(parse(R"("2026-03-01T10:00:00Z")")), time::parseRfc3339("2026-03-01T10:00:00Z"));
  // Noon at +02:00 is 10:00 UTC, so the two spellings must yield the same moment; an ignored
  // offset would leave them two hours apart.
  EXPECT_EQ(gift_fields::date(parse(R"("2026-03-01T12:00:00+02:00")")), time::parseRfc3339("2026-03-01T10:00:00Z"));
  // Only presence is checked, because the moment meant by a text without a zone depends on the
  // time zone of the machine that runs the test.
  EXPECT_TRUE(gift_fields::date(parse(R"("2026-03-01T10:00:00")")).has_value()) << "local time";
  // Covers text that is no date, a month 13, three kinds that are not text, and empty text. Each
  // must give nullopt without throwing.
  for (const char* bad : {R"("tomorrow")", R"("2026-13-01")", "null", "17", "[]", R"("")"}) {
    EXPECT_EQ(gift_fields::date(parse(bad)), std::nullopt) << bad;
  }
  // With a key as second argument the reader looks inside the object, and a missing key counts as
  // no date.
  EXPECT_EQ(gift_fields::date(parse("{}"), "expires_at"), std::nullopt) << "absent";
}

// One full reply is read in a single pass. It mixes in lenient values on purpose, such as the term
// as text and share texts that are blank, null or numeric, so the defaults are seen next to
// well-formed fields.
TEST(GiftRecordsTest, AGiftReadsEveryFieldAndItsGetters) {
  const Gift g = Gift::fromJson(parse(R"({
    "id": 7, "gift_id": 9, "billing": "subscription", "status": "paid", "term_months": "12",
    "payment_method": "apple_iap", "recipient_name": "Ana", "message": "Hi", "sender_name": "Bo",
    "lang": "de", "design": "winter", "code": "ABCDEFGHIJKLMNOP", "link": "https://x.test/gift/A",
    "created_at": "2026-01-02T03:04:05Z", "paid_at": "2026-01-02T03:05:00Z", "expires_at": "2027-01-02T00:00:00Z",
    "delivery": {"email": "a@b.test", "copy_to_me": true, "send_at": "2026-02-01T09:00:00Z", "status": "scheduled"},
    "activated_at": null, "recipient_masked": "a***@b.test", "refundable": true,
    "recurring": {"provider": "apple", "status": "active", "periods_paid": 2, "cancelable": true, "manage_url": "u"},
    "share_text": {"en": "  Hello  ", "de": "   ", "fr": null, "ru": 5}
  })"));
  EXPECT_EQ(g.id, 7) << "\"id\" wins over \"gift_id\"";
  EXPECT_EQ(g.billing, "subscription");
  EXPECT_EQ(g.termMonths, 12);
  EXPECT_EQ(g.lang, "de");
  EXPECT_EQ(g.design, "winter");
  EXPECT_TRUE(g.isStoreGift());
  EXPECT_TRUE(g.isShareable());
  EXPECT_FALSE(g.isPending());
  ASSERT_TRUE(g.delivery.has_value());
  EXPECT_TRUE(g.delivery->copyToMe);
  EXPECT_EQ(g.delivery->sendAt, time::parseRfc3339("2026-02-01T09:00:00Z"));
  // The delivery has no sent_at key; that gives the same nullopt as the explicit null of
  // activated_at further down.
  EXPECT_EQ(g.delivery->sentAt, std::nullopt);
  ASSERT_TRUE(g.recurring.has_value());
  EXPECT_TRUE(g.recurring->storeManaged());
  EXPECT_EQ(g.recurring->periodsPaid, 2);
  EXPECT_EQ(g.activatedAt, std::nullopt);
  EXPECT_TRUE(g.refundable);
  // Share texts are trimmed, and entries with nothing left are dropped: "  Hello  " becomes
  // "Hello", the blank "de" and the null "fr" vanish, and the number 5 under "ru" is kept as "5".
  EXPECT_EQ(g.shareText, (std::map<std::string, std::string>{{"en", "Hello"}, {"ru", "5"}}));
}

// No row may throw: a gift with one bad value must still be readable, with only that value
// replaced by its default.
TEST(GiftRecordsTest, HostileGiftValuesBecomeDefaults) {
  struct Case {
    const char* name;
    const char* json;
    // Each row looks at different fields, so it carries its own expectations instead of one shared
    // expected value.
    std::function<void(const Gift&)> check;
  };
  // A null id falls through to gift_id just as an absent one does. Fixed words are matched by
  // exact case: "Party" is no design and becomes "jelly", and "Subscription" is no billing and
  // becomes "once". A term of 12.0 becomes 0, as the integer reader answers for any real. A
  // recurring object counts only with a non-empty status.
  const std::vector<Case> cases = {
      {"gift_id as text when id is absent", R"({"gift_id": "42"})", [](const Gift& g) { EXPECT_EQ(g.id, 42); }},
      {"gift_id when id is null", R"({"id": null, "gift_id": 5})", [](const Gift& g) { EXPECT_EQ(g.id, 5); }},
      {"design with a capital", R"({"design": "Party"})", [](const Gift& g) { EXPECT_EQ(g.design, "jelly"); }},
      {"design as a number", R"({"design": 2})", [](const Gift& g) { EXPECT_EQ(g.design, "jelly"); }},
      {"term as a real", R"({"term_months": 12.0})", [](const Gift& g) { EXPECT_EQ(g.termMonths, 0); }},
      {"refundable as text", R"({"refundable": "true"})", [](const Gift& g) { EXPECT_FALSE(g.refundable); }},
      {"billing other than subscription", R"({"billing": "Subscription"})",
       [](const Gift& g) { EXPECT_EQ(g.billing, "once"); }},
      {"empty lang", R"({"lang": ""})", [](const Gift& g) { EXPECT_EQ(g.lang, "en"); }},
      {"recurring without a status", R"({"recurring": {"provider": "apple", "status": ""}})",
       [](const Gift& g) { EXPECT_FALSE(g.recurring.has_value()); }},
      {"recurring as a list", R"({"recurring": [1]})", [](const Gift& g) { EXPECT_FALSE(g.recurring.has_value()); }},
      {"delivery as text", R"({"delivery": "x"})", [](const Gift& g) { EXPECT_FALSE(g.delivery.has_value()); }},
      {"share_text as a list", R"({"share_text": ["a"]})", [](const Gift& g) { EXPECT_TRUE(g.shareText.empty()); }},
      {"an unreadable date", R"({"expires_at": "soon", "paid_at": 12})", [](const Gift& g) {
         EXPECT_EQ(g.expiresAt, std::nullopt);
         EXPECT_EQ(g.paidAt, std::nullopt);
       }},
      {"code as a number", R"({"status": "paid", "code": 123})", [](const Gift& g) {
         // A numeric code is turned into text and then counts as a real code, so the paid gift
         // stays shareable.
         EXPECT_EQ(g.code, "123");
         EXPECT_TRUE(g.isShareable());
       }},
      {"not an object at all", "[1,2]", [](const Gift& g) {
         // A list at the top level reads like an object without keys: id 0 and an empty status,
         // not an exception.
         EXPECT_EQ(g.id, 0);
         EXPECT_EQ(g.status, "");
       }},
  };
  for (const Case& c : cases) {
    // The expectations sit in the table's lambdas, so a failure points there; the trace adds the
    // name of the row.
    SCOPED_TRACE(c.name);
    c.check(Gift::fromJson(parse(c.json)));
  }
}

// canActivate has three states. It is nullopt when the key is absent, which marks the public card,
// and otherwise true or false. Code that folds nullopt into false would lose the difference
// between a card and a preview.
TEST(GiftRecordsTest, CardsTellAPreviewFromThePublicCard) {
  const GiftCard open = GiftCard::fromJson(parse(R"({"term_months": 3, "sender_name": "Bo"})"));
  EXPECT_EQ(open.state, "available");
  EXPECT_TRUE(open.available());
  EXPECT_FALSE(open.isPreview()) << "no can_activate: the public card";
  EXPECT_EQ(open.reason, std::nullopt);

  const GiftCard nulled = GiftCard::fromJson(parse(R"({"can_activate": null, "reason": null})"));
  EXPECT_EQ(nulled.canActivate, std::optional<bool>(false)) << "present and null is false";
  EXPECT_EQ(nulled.reason, std::nullopt);

  const GiftCard refused = GiftCard::fromJson(
      parse(R"({"state": "activated", "can_activate": "true", "reason": "gift_already_activated", "own_gift": true})"));
  // The text "true" is not the literal, so the answer is false, yet the key was present and the
  // optional is therefore set.
  EXPECT_EQ(refused.canActivate, std::optional<bool>(false)) << "only the literal true";
  EXPECT_EQ(refused.reason, std::optional<std::string>("gift_already_activated"));
  EXPECT_TRUE(refused.ownGift);
  EXPECT_FALSE(refused.available());

  EXPECT_EQ(GiftCard::fromJson(parse(R"({"state": "", "design": "heart"})")).design, "heart");
  // An empty state is treated like a missing one and becomes "available", as for the first card
  // above.
  EXPECT_EQ(GiftCard::fromJson(parse(R"({"state": ""})")).state, "available");
}

TEST(GiftRecordsTest, CreationAndRedemptionReplies) {
  // The gift id arrives as text here and must still become the number 77.
  const GiftCreated created = GiftCreated::fromJson(parse(R"({"gift_id": "77", "payment_url": "https://pay.test/1"})"));
  EXPECT_EQ(created.giftId, 77);
  EXPECT_EQ(created.paymentUrl, "https://pay.test/1");
  const GiftRedeemed redeemed = GiftRedeemed::fromJson(parse(R"({"term_months": 3, "paid_until": "2026-06-01T00:00:00Z"})"));
  EXPECT_EQ(redeemed.termMonths, 3);
  EXPECT_EQ(redeemed.paidUntil, time::parseRfc3339("2026-06-01T00:00:00Z"));
  // A value that is no date leaves the field empty; the redemption itself still reads.
  EXPECT_EQ(GiftRedeemed::fromJson(parse(R"({"paid_until": false})")).paidUntil, std::nullopt);
}

// A subscription blocks a new one only if its provider matches the store asked about and its
// status is still running; here "active" and "pending" count as running, "canceled" and "ended" do
// not.
TEST(GiftRecordsTest, AStoreSubscriptionIsTakenOnlyWhileItRuns) {
  // Builds a gift from nothing but its recurring part. The status must not be empty, because the
  // gift would then have no recurring part at all.
  const auto gift = [](const char* provider, const char* status) {
    return Gift::fromJson(json::Json{{"recurring", {{"provider", provider}, {"status", status}}}});
  };
  // The active Google Play gift does not count for "apple"; the pending one beside it does, so the
  // whole list has to be searched.
  EXPECT_TRUE(giftStoreSubscriptionTaken({gift("googleplay", "active"), gift("apple", "pending")}, "apple"));
  EXPECT_TRUE(giftStoreSubscriptionTaken({gift("apple", "active")}, "apple"));
  EXPECT_FALSE(giftStoreSubscriptionTaken({gift("apple", "canceled"), gift("apple", "ended")}, "apple"));
  EXPECT_FALSE(giftStoreSubscriptionTaken({gift("googleplay", "active")}, "apple"));
  // A gift without a recurring part is passed over.
  EXPECT_FALSE(giftStoreSubscriptionTaken({Gift::fromJson(json::Json::object())}, "apple"));
}

// These values hold when the backend sends nothing, so changing a default in the reader has to be
// matched here.
TEST(GiftCatalogTest, AnEmptyCatalogueHasItsDefaults) {
  const GiftCatalog c = GiftCatalog::fromJson(json::Json::object());
  EXPECT_FALSE(c.enabled);
  EXPECT_TRUE(c.terms.empty());
  EXPECT_TRUE(c.methods.empty());
  EXPECT_EQ(c.maxName, 40);
  EXPECT_EQ(c.maxMessage, 300);
  EXPECT_EQ(c.codeValidMonths, 12);
  EXPECT_EQ(c.refundAfterDays, 15);
  EXPECT_FALSE(c.subscription.enabled);
  EXPECT_TRUE(c.appleProducts.empty());
  EXPECT_TRUE(c.googleProducts.empty());
  EXPECT_FALSE(c.appleStorePromo);
  EXPECT_FALSE(c.googleStorePromo);
  // With no billing list sent, both kinds are allowed, even though the promo itself is off. An
  // explicit empty list means something else and stays empty, as the store product test shows.
  const std::set<GiftBilling> both{GiftBilling::once, GiftBilling::subscription};
  EXPECT_EQ(c.appleStorePromoBilling, both);
  EXPECT_EQ(c.googleStorePromoBilling, both);
}

TEST(GiftCatalogTest, TermsLimitsAndMethodsAreReadLeniently) {
  // The limits accept numeric text but must be positive: "60" gives 60, while -3 and 0 fall back
  // to 300 and 12. Of the three terms only the last survives, since the first has no months and
  // the second is no object.
  const GiftCatalog c = GiftCatalog::fromJson(parse(R"({
    "enabled": true, "max_name": "60", "max_message": -3, "code_valid_months": 0, "refund_after_days": 30,
    "terms": [{"term_months": 0, "price": 1}, "junk", {"term_months": 6, "price": "19.5", "currency": "",
              "per_month": 3.25, "pricing_id": "906"}],
    "methods": ["stripe_card", 7]
  })"));
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.maxName, 60);
  EXPECT_EQ(c.maxMessage, 300);
  EXPECT_EQ(c.codeValidMonths, 12);
  EXPECT_EQ(c.refundAfterDays, 30);
  // Stops the test here if the count is wrong, because the lines below index the first term.
  ASSERT_EQ(c.terms.size(), 1u);
  EXPECT_EQ(c.terms[0].termMonths, 6);
  EXPECT_DOUBLE_EQ(c.terms[0].price, 19.5);
  // The empty currency is replaced by "USD"; it does not cause the term to be dropped.
  EXPECT_EQ(c.terms[0].currency, "USD");
  EXPECT_DOUBLE_EQ(c.terms[0].perMonth, 3.25);
  EXPECT_EQ(c.terms[0].pricingId, 906);
  // A method that is a number is turned into text, unlike the "junk" term, which is left out.
  EXPECT_EQ(c.methods, (std::vector<std::string>{"stripe_card", "7"}));
  EXPECT_FALSE(GiftCatalog::fromJson(parse(R"({"enabled": "true"})")).enabled);
}

// A list of the wrong shape is the one thing not softened into a default. The rule also covers the
// methods inside an enabled subscription offer.
TEST(GiftCatalogTest, AListThatIsNoListFailsTheWholeCatalogue) {
  for (const char* text : {R"({"terms": {}})", R"({"methods": {"a": 1}})", R"({"methods": "stripe_card"})",
                           R"({"subscription": {"enabled": true, "methods": 5}})"}) {
    EXPECT_THROW(GiftCatalog::fromJson(parse(text)), GiftCatalogError) << text;
  }
  // A disabled subscription offer is not read at all.
  EXPECT_NO_THROW(GiftCatalog::fromJson(parse(R"({"subscription": {"enabled": false, "methods": 5}})")));
  // Null stands for an absent list and is accepted; only a value of another kind fails.
  EXPECT_NO_THROW(GiftCatalog::fromJson(parse(R"({"terms": null, "methods": null})")));
}

TEST(GiftCatalogTest, StoreProductsAreOnlyTheAppsOwn) {
  // Each product map holds entries to be refused next to good ones. A product id must be known to
  // the app and also stand under its own term: the one-month id under "12", "6" or "3" is dropped,
  // as are the unknown id and the key "x", which is no number.
  const GiftCatalog c = GiftCatalog::fromJson(parse(R"({
    "native_apple": {"enabled": true, "store_promo": true, "store_promo_billing": ["subscription", "nonsense"],
      "products": {"1": "app.korvelvpn.gift.1month.q1", "3": "app.other.gift", "12": "app.korvelvpn.gift.1month.q1"}},
    "native_google": {"enabled": false, "store_promo": true, "store_promo_billing": [],
      "products": {"1": "app.korvelvpn.gift.1month.q1"}},
    "subscription": {"enabled": true, "methods": ["stripe_card"],
      "native_apple": {"enabled": true, "products": {"12": "app.korvelvpn.gift.sub.12months", "6": "app.korvelvpn.gift.sub.1month",
                                                     "x": "app.korvelvpn.gift.sub.1month", "3": "app.korvelvpn.gift.sub.1month"}},
      "native_google": {"enabled": true, "products": []}}
  })"));
  EXPECT_EQ(c.appleProducts, (GiftStoreProductMap{{1, "app.korvelvpn.gift.1month.q1"}}));
  EXPECT_TRUE(c.googleProducts.empty()) << "a node that is not enabled";
  EXPECT_TRUE(c.appleStorePromo);
  // The promo is switched on in the reply, but its node is not enabled, so the flag does not take
  // effect.
  EXPECT_FALSE(c.googleStorePromo);
  // The unknown word is skipped and the known one kept, so a billing kind added by the backend
  // does not spoil the list.
  EXPECT_EQ(c.appleStorePromoBilling, (std::set<GiftBilling>{GiftBilling::subscription}));
  EXPECT_TRUE(c.googleStorePromoBilling.empty());
  EXPECT_TRUE(c.subscription.enabled);
  EXPECT_EQ(c.subscription.appleProducts, (GiftStoreProductMap{{12, "app.korvelvpn.gift.sub.12months"}}));
  // An empty list in place of the product map means no products and does not throw, unlike a terms
  // value of the wrong shape.
  EXPECT_TRUE(c.subscription.googleProducts.empty());

  EXPECT_EQ(giftStoreProductFor(giftStoreProducts(), 12), std::optional<std::string_view>("app.korvelvpn.gift.12months.q1"));
  EXPECT_EQ(giftStoreProductFor(giftSubscriptionStoreProducts(), 3),
            std::optional<std::string_view>("app.korvelvpn.gift.sub.3months"));
  // The one-off table has no six-month product, so the lookup answers nullopt instead of a
  // neighbouring term.
  EXPECT_EQ(giftStoreProductFor(giftStoreProducts(), 6), std::nullopt);
}

TEST(GiftApiBodiesTest, RedeemAndDeliveryBodiesAreWrittenAsTheBackendReadsThem) {
  // Ids made of digits are written as JSON numbers and others as text: "12" becomes 12, "ams"
  // stays a string. Comparing the dump fixes the order of the keys as well.
  EXPECT_EQ(GiftApi::redeemBody({.code = "C", .groupId = "12", .cityId = "ams"}).dump(),
            R"({"code":"C","group_id":12,"city_id":"ams"})");
  // An empty city is left out of the body altogether; it is not sent as an empty string.
  EXPECT_EQ(GiftApi::redeemBody({.code = "C", .groupId = "de", .cityId = ""}).dump(), R"({"code":"C","group_id":"de"})");
  EXPECT_EQ(GiftApi::redeemBody({.code = "C", .groupId = "de", .cityId = "7"}).dump(),
            R"({"code":"C","group_id":"de","city_id":7})");
  // Without a moment send_at is still written, as null.
  EXPECT_EQ(GiftApi::deliveryBody({.giftId = 1, .copyToMe = true, .email = "a@b.test", .lang = "en"}).dump(),
            R"({"email":"a@b.test","send_at":null,"lang":"en","copy_to_me":true})");
  const auto at = time::parseRfc3339("2026-02-01T09:00:00.250+01:00");
  ASSERT_TRUE(at.has_value());
  // The moment is sent in UTC with its milliseconds: 09:00:00.250 at +01:00 becomes 08:00:00.250Z.
  EXPECT_EQ(GiftApi::deliveryBody({.giftId = 1, .email = "a@b.test", .lang = "de", .sendAt = *at})["send_at"],
            "2026-02-01T08:00:00.250Z");
}

TEST(GiftApiBodiesTest, TheListReaderSkipsNonObjectsAndRefusesANonList) {
  // Of the four entries the 2 and the null are skipped, which leaves two gifts.
  EXPECT_EQ(GiftApi::readList(parse(R"({"gifts": [{"id": 1}, 2, null, {"id": 3}]})")).size(), 2u);
  EXPECT_TRUE(GiftApi::readList(parse("{}")).empty());
  // A missing list is empty, but an object where the list belongs is an error, so a changed reply
  // is not mistaken for an account without gifts.
  EXPECT_THROW(GiftApi::readList(parse(R"({"gifts": {"id": 1}})")), std::exception);
}

}  // namespace
}  // namespace korvel::app
