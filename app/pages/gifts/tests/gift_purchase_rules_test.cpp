// The rules behind the gift purchase form and the hand-over: terms and their fitting, the
// best-value marks, the payment methods a catalogue allows, the form check, the creation
// body, and the share texts and channel links.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/gifts/purchase/gift_purchase_rules.h"
#include "app/pages/gifts/ready/gift_share.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// Each pair is a term's length and its monthly price; the total is worked out from them, so {12,
// 3} becomes a price of 36 with perMonth 3 and the two can't disagree.
std::vector<GiftTerm> terms(std::vector<std::pair<std::int64_t, double>> perMonth) {
  std::vector<GiftTerm> out;
  for (auto [months, price] : perMonth) out.push_back({.termMonths = months, .price = price * months, .perMonth = price});
  return out;
}

TEST(GiftPurchaseRulesTest, TheFormStartsOnThreeMonthsAndKeepsAnOfferedTerm) {
  struct Case {
    const char* name;
    std::vector<GiftTerm> offered;
    std::int64_t initial;
    std::int64_t current;
    std::int64_t fitted;
  };
  // The initial term is 3 where it is offered; {1, 6, 12} starts on 1, and so does an empty list.
  // Fitting keeps a current term that is still offered (12 stays 12) and otherwise takes the
  // initial one (3 is not in {1, 6, 12}, so it becomes 1). With no terms at all the current 6 is
  // left alone.
  const std::vector<Case> cases = {
      {"1, 3, 12", terms({{1, 5}, {3, 4}, {12, 3}}), 3, 12, 12},
      {"1, 6, 12", terms({{1, 5}, {6, 4}, {12, 3}}), 1, 3, 1},
      {"3 missing after a switch", terms({{3, 4}, {12, 3}}), 3, 1, 3},
      {"no terms", {}, 1, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(giftInitialTerm(c.offered), c.initial);
    EXPECT_EQ(giftFitTerm(c.current, c.offered), c.fitted);
  }
}

TEST(GiftPurchaseRulesTest, EveryTermAtTheLowestMonthlyPriceIsTheBestValueOnceThereIsAChoice) {
  // The totals here are 5, 18 and 36, so the mark goes by the monthly price: the one-month term is
  // the cheapest to buy and still does not get it.
  const std::vector<GiftTerm> tied = terms({{1, 5}, {6, 3}, {12, 3}});
  EXPECT_FALSE(giftBestValue(tied[0], tied));
  EXPECT_TRUE(giftBestValue(tied[1], tied));
  EXPECT_TRUE(giftBestValue(tied[2], tied)) << "two tied terms both carry it";
  const std::vector<GiftTerm> single = terms({{3, 4}});
  EXPECT_FALSE(giftBestValue(single[0], single)) << "no badge without a choice";
}

TEST(GiftPurchaseRulesTest, OnlyTheCataloguesKnownWebMethodsAreOfferedAndSubscriptionsNeedOneOfTheirs) {
  GiftCatalog catalog;
  // The catalogue names paypal before stripe_card and the expected list has them the other way
  // round, which proves that the order is not taken from the catalogue.
  catalog.methods = {"paypal", "stripe_applepay", "bank_wire", "stripe_card"};
  const std::vector<CheckoutMethod> all = giftWebMethods(catalog, "DE", "de");
  std::vector<std::string> ids;
  for (const CheckoutMethod& m : all) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"stripe_card", "paypal"})) << "table order; unknown ids and Apple Pay dropped";

  // A catalogue can leave nothing to offer, so callers must cope with an empty list.
  catalog.methods = {"stripe_applepay"};
  EXPECT_TRUE(giftWebMethods(catalog, "", "en").empty());

  // The methods on offer stay those computed above (stripe_card and paypal); the later change to
  // the first catalogue does not touch them. A subscription needs to be enabled and to share at
  // least one method with that list.
  GiftCatalog sells = GiftCatalog{};
  sells.subscription.enabled = true;
  sells.subscription.methods = {"paypal"};
  EXPECT_TRUE(giftSubscriptionOnRoute(sells, false, all));
  EXPECT_FALSE(giftSubscriptionOnRoute(sells, true, all)) << "never while a gift is resumed";
  sells.subscription.methods = {"cryptomus"};
  EXPECT_FALSE(giftSubscriptionOnRoute(sells, false, all)) << "none of its methods is offered";
  sells.subscription.methods = {"paypal"};
  // Two methods are on offer and the subscription takes one of them, so the overlap has size 1.
  EXPECT_EQ(giftSubscriptionMethods(all, sells.subscription).size(), 1u);
}

TEST(GiftPurchaseRulesTest, AnAddressNeedsANameADomainADotAndAnEnding) {
  struct Case {
    const char* email;
    bool valid;
  };
  // Blanks around an address are ignored, but one inside it is refused. The domain's dot needs
  // text on both sides, which rules out both "@.test" and "@example.".
  const std::vector<Case> cases = {
      {"leo@example.test", true}, {"  leo@mail.example.org ", true}, {"leo@example", false},
      {"leo@@example.test", false}, {"le o@example.test", false},  {"@example.test", false},
      {"leo@.test", false},          {"leo@example.", false},       {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(giftEmailValid(c.email), c.valid) << c.email;
}

TEST(GiftPurchaseRulesTest, TheFormCheckNamesTheFirstProblem) {
  GiftCatalog catalog;
  // The limits are tiny so that short literals can cross them: 5 units for a name, 8 for the
  // message.
  catalog.maxName = 5;
  catalog.maxMessage = 8;
  const GiftForm ok{.termMonths = 3, .method = "stripe_card", .recipientName = "  Leo  ", .message = "Hi"};
  struct Case {
    const char* name;
    GiftForm form;
    bool validPromo;
    std::optional<std::string> problem;
  };
  GiftForm longName = ok;
  longName.senderName = "Alexandra";
  GiftForm emoji = ok;
  // Each of these characters lies outside the basic plane and takes a surrogate pair, so five of
  // them make 10 units, over the limit of 8, although a count of characters would let them pass.
  emoji.message = "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600";  // 10 UTF-16 units
  GiftForm trimmedFits = ok;
  // Raw, this name is 10 units long; trimmed it is 4 and fits the limit of 5.
  trimmedFits.recipientName = "   Maya   ";
  GiftForm badMail = ok;
  badMail.deliver = true;
  badMail.email = "leo@example";
  // A copy of the form with the bad address, differing only in the delivery switch, so the two
  // cases show that the address is judged only while delivery is on.
  GiftForm mailOff = badMail;
  mailOff.deliver = false;
  GiftForm noMethod = ok;
  noMethod.method.clear();
  GiftForm typedCode = ok;
  typedCode.promoText = " spring ";
  const std::vector<Case> cases = {
      {"fine", ok, false, std::nullopt},
      {"a sender name over the limit", longName, false, "gift_error_text_too_long"},
      {"a message counted in UTF-16 units", emoji, false, "gift_error_text_too_long"},
      {"blanks around a name do not count", trimmedFits, false, std::nullopt},
      {"delivery to no address", badMail, false, "gift_error_email_invalid"},
      {"an address kept while delivery is off", mailOff, false, std::nullopt},
      {"no payment method", noMethod, false, "gift_error_no_method"},
      {"a typed code not applied", typedCode, false, "promo_apply_first"},
      {"a typed code with its quote", typedCode, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(giftFormProblem(c.form, catalog, c.validPromo), c.problem) << c.name;
}

TEST(GiftPurchaseRulesTest, TheCreationBodyCarriesDeliveryAndPromoOnlyWhenTheyApply) {
  const GiftForm once{.termMonths = 3, .method = "stripe_card", .recipientName = " Leo ", .message = " Hi ", .senderName = "Maya"};
  const json::Json plain = giftCreateBody(once, nullptr);
  // Comparing the dumped text pins the order of the keys as well as their values. It also shows
  // the names and the message trimmed, the billing, delivery and promo keys absent, and "en" and
  // "jelly" filled in although the form sets neither.
  EXPECT_EQ(plain.dump(),
            R"({"term_months":3,"payment_method":"stripe_card","recipient_name":"Leo","message":"Hi","sender_name":"Maya","lang":"en","design":"jelly"})");

  GiftForm renewing = once;
  renewing.bySubscription = true;
  renewing.deliver = true;
  renewing.email = " leo@example.test ";
  renewing.lang = "de";
  const json::Json subscription = giftCreateBody(renewing, nullptr);
  EXPECT_EQ(subscription.begin().key(), "billing");
  EXPECT_EQ(subscription["billing"], "subscription");
  EXPECT_EQ(subscription["lang"], "de");
  // The whole object is compared, so a stray send_at or copy_to_me set to false would fail here.
  EXPECT_EQ(subscription["delivery"], (json::Json{{"email", "leo@example.test"}})) << "sent at once, no copy";

  renewing.copyToMe = true;
  // The moment is given as a UTC instant and must come back as the same instant, written with
  // milliseconds.
  renewing.sendAt = time::toWallTime(*time::parseIso8601("2026-12-18T07:00:00Z"));
  const json::Json later = giftCreateBody(renewing, nullptr)["delivery"];
  EXPECT_EQ(later["send_at"], "2026-12-18T07:00:00.000Z");
  EXPECT_EQ(later["copy_to_me"], true);

  // The code and the quote id arrive with blanks and, for the code, in lower case; the body must
  // carry "SPRING" and "q-7". The cart key ties the quote to term, method and billing, here the
  // same ones that the form holds.
  const PromoQuote quote = PromoQuote::fromJson(
      {{"code", " spring "}, {"quote_id", " q-7 "}, {"original_minor", 1299}, {"discount_minor", 300}, {"total_minor", 999}},
      giftPromoCartKey(3, "stripe_card", false));
  const json::Json promo = giftCreateBody(once, &quote);
  EXPECT_EQ(promo["promo_code"], "SPRING");
  EXPECT_EQ(promo["promo_quote_id"], "q-7");
  EXPECT_EQ(giftPromoCartKey(3, "stripe_card", false), "gift:3:stripe_card:once");
}

// Pass an empty link for a gift that has none to share.
Gift giftWith(std::map<std::string, std::string> texts, std::string link = "https://www.korvelvpn.test/gift/ABCD2345EFGH6789") {
  Gift gift;
  gift.shareText = std::move(texts);
  gift.link = std::move(link);
  return gift;
}

TEST(GiftShareTest, TheBackendsTextIsUsedForTheLanguageOrWhenItIsTheOnlyOne) {
  const std::string link = "https://www.korvelvpn.test/gift/ABCD2345EFGH6789";
  // The link is appended after a single blank.
  EXPECT_EQ(giftBackendShareText(giftWith({{"de", "Für dich"}}), "de"), "Für dich " + link);
  EXPECT_EQ(giftBackendShareText(giftWith({{"de", "Für dich"}}), "fr"), "Für dich " + link) << "the only text";
  EXPECT_EQ(giftBackendShareText(giftWith({{"de", "Für dich"}, {"ru", "Тебе"}}), "fr"), std::nullopt) << "two foreign texts";
  EXPECT_EQ(giftBackendShareText(giftWith({{"en", "Open " + link + " now"}}), "en"), "Open " + link + " now")
      << "a text that has the link is kept";
  EXPECT_EQ(giftBackendShareText(giftWith({{"en", "Hello"}}, ""), "en"), "Hello") << "no link to add";
}

TEST(GiftShareTest, ChannelLinksEncodeTheirValuesAndTelegramCarriesTheLinkOnce) {
  const std::string link = "https://www.korvelvpn.test/gift/ABCD";
  const std::string text = "A gift & more: " + link;
  // The link has its own url parameter, so it is cut from the end of the text together with the
  // blank before it. The ampersand has to become %26, or it would end the text parameter early.
  EXPECT_EQ(giftShareUri(GiftShareChannel::telegram, link, "Subject", text),
            "https://t.me/share/url?url=https%3A%2F%2Fwww.korvelvpn.test%2Fgift%2FABCD&text=A%20gift%20%26%20more%3A");
  EXPECT_EQ(giftShareUri(GiftShareChannel::whatsapp, link, "Subject", "hi there"), "https://wa.me/?text=hi%20there");
  EXPECT_EQ(giftShareUri(GiftShareChannel::viber, link, "Subject", "hi"), "viber://forward?text=hi");
  EXPECT_EQ(giftShareUri(GiftShareChannel::email, link, "A gift", "hi"), "mailto:?subject=A%20gift&body=hi");
  // These channels have no link to open and yield nullopt, so a caller has to serve them in
  // another way.
  for (GiftShareChannel none : {GiftShareChannel::signal, GiftShareChannel::copyLink, GiftShareChannel::copyCode,
                                GiftShareChannel::qr, GiftShareChannel::system}) {
    EXPECT_EQ(giftShareUri(none, link, "s", "t"), std::nullopt) << giftShareWire(none);
  }
  EXPECT_EQ(giftShareWire(GiftShareChannel::copyLink), "copy_link");
  EXPECT_EQ(giftShareWire(GiftShareChannel::copyCode), "copy_code");
}

}  // namespace
}  // namespace korvel::app
