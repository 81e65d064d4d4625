// What the renewal page shows for the offers the local backend gives over real TLS, in the
// program's look and shipped texts: the full page's sections and checkout bar in each state
// of the offer (pay, suspended with its deletion date, restoring, a subscription that renews
// it, unavailable, a forever date, no term options), the subscribe section, a referral balance
// that pays all, and the sheet a notification opens. Screens in English and Arabic, narrow
// and wide, are written under the build folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/service_renewal/tests/tls/service_renewal_world.h"
#include "app/services/locations/service_place.h"
#include "app/widgets/badges.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app::renewal_testing {
namespace {

// Adds to the TLS fixture the steps these tests share: open the page for an offer, wait until its
// load has settled, then read what is on screen by element key or by text.
class ServiceRenewalViewTlsTest : public ServiceRenewalTlsTest {
 protected:
  // Opens the page for the offer the backend gives with `patch` merged over it, and waits for it.
  void openWith(json::Json patch, bool fullPage = true, ServiceRenewalPageProps props = {}) {
    // A null patch sets nothing, so the page gets whatever offer the backend holds at that time;
    // after an earlier patch for the same service that is the patched one.
    if (!patch.is_null()) renewalRoutes().setRenewalInfo(kServiceId, std::move(patch));
    // These two win over whatever the caller put in props, so a test for another service has to
    // call world().open itself.
    props.serviceId = kServiceId;
    props.fullPage = fullPage;
    world().open(std::move(props));
    // Having _info is not enough, because it can be there while a reload is still running. A
    // failed ASSERT ends only this helper; the test that called it runs on.
    ASSERT_TRUE(world().settle([&] { return world().isOpen() && world().page()._info && !world().page()._loading; }));
  }
  // The text of the element with that key (a text itself, or the first text inside it).
  std::string textOf(const std::string& k) {
    const ui::Finder keyed = find::byKey(key(k));
    // Empty also stands for a key that is not on screen, so the checks for absence use shows()
    // instead.
    if (keyed.count() == 0) return {};
    // The key may sit on the Text itself, as the view's label() puts it, or on a widget around it.
    // The element itself is tried first, and only then what lies inside it.
    if (const auto* text = dynamic_cast<const ui::Text*>(world().tester().element(keyed.at(0)).widget().get())) {
      return text->props.data;
    }
    const ui::Finder found = find::descendant(keyed, find::byType<ui::Text>());
    if (found.count() == 0) return {};
    return world().tester().widget<ui::Text>(found.at(0)).props.data;
  }
  // Looks over the whole screen, so it proves that a text is shown but not where; textOf ties a
  // text to one element.
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }
};

// Takes a table of offers through the page, opening and closing it for each, and checks by key
// which sections are there and which are not.
TEST_F(ServiceRenewalViewTlsTest, EachStateOfTheOfferShowsItsSectionsAndBar) {
  // The two lists hold only the telling keys of a case; a key in neither of them goes unchecked.
  struct Case {
    const char* name;
    json::Json patch;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // The unpatched offer has to come first, because the backend keeps a patch once it is set.
  // "restoring" has the same status and date as "suspended" and differs only in the action, so it
  // shows that the action alone hides the deletion line.
  const std::vector<Case> cases = {
      {"pay",
       json::Json(),
       {"renewal-vpn-card", "renewal-autorenew-offer", "renewal-term-renew-1m", "renewal-term-renew-12m",
        "renewal-new-paid-until", "renewal-methods", "renewal-promo", "renewal-checkout-bar", "renewal-pay"},
       {"renewal-will-be-deleted", "renewal-checking", "renewal-unavailable", "renewal-reload", "renewal-error"}},
      {"suspended",
       {{"status", "suspended"}, {"restore_until", "2027-02-10T12:30:00Z"}},
       {"renewal-vpn-card", "renewal-will-be-deleted", "renewal-pay"},
       {"renewal-reload"}},
      {"restoring",
       {{"status", "suspended"}, {"restore_until", "2027-02-10T12:30:00Z"}, {"renewal_action", "restoring"}},
       {"renewal-vpn-card", "renewal-reload"},
       {"renewal-will-be-deleted", "renewal-checkout-bar", "renewal-methods"}},
      {"gateway",
       {{"renewal_action", "gateway"}},
       {"renewal-subscription-hint", "renewal-pay"},
       {"renewal-methods", "renewal-autorenew-offer", "renewal-term-renew-1m"}},
      {"unavailable",
       {{"renewal_action", "unavailable"}},
       {"renewal-unavailable"},
       {"renewal-checkout-bar", "renewal-methods"}},
      {"no options",
       {{"renewal_choices", {{"options", json::Json::array()}, {"current_pricing_id", nullptr}}}},
       {"renewal-term-only", "renewal-pay"},
       {"renewal-term-renew-1m"}},
  };
  for (const Case& c : cases) {
    // Puts the name of the case on each failure below, those inside openWith included.
    SCOPED_TRACE(c.name);
    openWith(c.patch);
    for (const std::string& k : c.shown) EXPECT_TRUE(world().shows(k)) << k;
    for (const std::string& k : c.hidden) EXPECT_FALSE(world().shows(k)) << k;
    // The page is closed before the next case, so that its keys cannot be found there and pass or
    // fail a check by mistake.
    world().closeTop();
  }
}

TEST_F(ServiceRenewalViewTlsTest, TheServiceCardShowsItsStatusAndDates) {
  openWith({{"status", "suspended"}, {"restore_until", "2027-02-10T12:30:00Z"}});
  EXPECT_TRUE(showsText(world().tr("renewal_suspended")));
  // Only the year is looked for, so the check does not depend on how the locale orders day and
  // month, and no time zone can move 10 February into another year.
  EXPECT_NE(textOf("renewal-will-be-deleted").find("2027"), std::string::npos) << textOf("renewal-will-be-deleted");
  EXPECT_NE(textOf("renewal-paid-until").find("2027"), std::string::npos);
  EXPECT_TRUE(showsText("VPN #" + kServiceId));
  world().closeTop();

  // The status is active here, so the restoring text can come only from the action. The date
  // 2100-01-01 has to read as the forever text and not as a date.
  openWith({{"status", "active"}, {"paid_until", "2100-01-01"}, {"renewal_action", "restoring"}});
  EXPECT_EQ(textOf("renewal-paid-until"), world().tr("service_forever")) << "no date for a forever service";
  EXPECT_TRUE(showsText(world().tr("renewal_restoring")));
  world().closeTop();

  // This is not an ISO date. Its text is cut at the space, so "05.01.2027 23:59" must show
  // 05.01.2027 and drop the time.
  openWith({{"paid_until", "05.01.2027 23:59"}});
  EXPECT_NE(textOf("renewal-paid-until").find("05.01.2027"), std::string::npos) << "its first word";
  EXPECT_EQ(textOf("renewal-paid-until").find("23:59"), std::string::npos);
}

TEST_F(ServiceRenewalViewTlsTest, ATermButtonChoosesTheTermAndTheBarFollows) {
  openWith(json::Json());
  // The checks below measure the change against the one-month term, so any other starting choice
  // has to stop the test.
  ASSERT_EQ(world().page()._pricingId(), "renew-1m");
  EXPECT_TRUE(showsText("4.99 USD"));
  // Read before the tap, since the same element holds the new date afterwards.
  const std::string paidAfterMonth = textOf("renewal-new-paid-until");
  // The press runs the callback that termButtons made for this option, which hands its id to
  // chooseRenewalTerm.
  world().tap("renewal-term-renew-12m");
  EXPECT_EQ(world().page()._pricingId(), "renew-12m");
  EXPECT_TRUE(showsText("49.99 USD")) << "the bar's total is the chosen term's";
  EXPECT_NE(textOf("renewal-new-paid-until"), paidAfterMonth) << "a year further than a month";
  EXPECT_FALSE(world().page()._method.empty()) << "the first method is chosen while building";
}

TEST_F(ServiceRenewalViewTlsTest, TheSubscribeSectionReplacesTheOneTimeCheckout) {
  // With initialSubscribe the page opens straight in the subscribe section, so no press on the
  // auto-renew offer is needed first.
  openWith(json::Json(), true, {.initialSubscribe = true});
  ASSERT_TRUE(world().page()._subscribeMode);
  EXPECT_TRUE(world().shows("renewal-autorenew-section"));
  EXPECT_TRUE(world().shows("renewal-autorenew-term-sub-1m"));
  EXPECT_TRUE(world().shows("renewal-autorenew-pay"));
  EXPECT_TRUE(world().shows("renewal-autorenew-back"));
  EXPECT_FALSE(world().shows("renewal-checkout")) << "no one-time checkout while subscribing";
  EXPECT_FALSE(world().shows("renewal-pay"));
  // Subscription terms have ids and a choice of their own: this tap sets _subPricingId, while the
  // one-time term is read through _pricingId().
  world().tap("renewal-autorenew-term-sub-12m");
  EXPECT_EQ(world().page()._subPricingId, "sub-12m");
  // Going back must bring the one-time checkout up again in the same page, without opening it
  // anew.
  world().tap("renewal-autorenew-back");
  EXPECT_FALSE(world().page()._subscribeMode);
  EXPECT_TRUE(world().shows("renewal-pay"));
  EXPECT_TRUE(world().shows("renewal-checkout"));
}

TEST_F(ServiceRenewalViewTlsTest, TheSheetOfANotificationShowsItsTitleBodyAndTheOffer) {
  // The literal is a valid instant, so both results are dereferenced without a check. Only the
  // year is compared below, which holds in any time zone: 09:00 UTC on 1 December falls within
  // 2026 everywhere.
  const time::WallTime at = *time::toWallTime(*time::parseIso8601("2026-12-01T09:00:00Z"));
  openWith(json::Json(), false, {.title = std::string("Your VPN ends soon"), .body = std::string("Renew it today."), .at = at});
  EXPECT_TRUE(world().shows("renewal-sheet"));
  EXPECT_FALSE(world().shows("renewal-page"));
  EXPECT_TRUE(showsText("Your VPN ends soon")) << "the title replaces the status heading";
  EXPECT_TRUE(showsText("Renew it today."));
  EXPECT_TRUE(showsText(world().tr("renewal_details"))) << "the status stands inside the card";
  EXPECT_NE(textOf("renewal-sheet-when").find("2026"), std::string::npos) << "the notification's date";
  EXPECT_TRUE(world().shows("renewal-method-dropdown"));
  EXPECT_TRUE(world().shows("renewal-term-renew-1m")) << "two options: the term choice";
  EXPECT_NE(textOf("renewal-sheet-price").find("/"), std::string::npos);
  EXPECT_TRUE(world().shows("renewal-pay"));
  EXPECT_FALSE(world().shows("renewal-checkout-bar")) << "the sheet has no bar";
}

// The offer says how often it charges as a person says it, in each language's plural forms.
TEST_F(ServiceRenewalViewTlsTest, TheOfferSaysHowOftenItChargesAsAPersonSaysIt) {
  // `says` is a piece of the sentence and not all of it; the test looks for it inside the text.
  struct Case {
    const char* language;
    int term;
    const char* period;
    const char* says;
  };
  // One year has to be spoken as 12 months, because the label is made from the option's months().
  // Russian uses different words after 3 and after 12, and Arabic has a dual for 2, so a single
  // plural form could not pass. Where a piece ends in a comma, it also pins the end of the period.
  const Case cases[] = {{"en", 1, "month", "4.99 USD every month,"}, {"en", 3, "month", "4.99 USD every 3 months,"},
                        {"en", 1, "year", "every 12 months"},        {"de", 1, "month", "4.99 USD jeden Monat,"},
                        {"de", 3, "month", "alle 3 Monate"},         {"ru", 3, "month", "каждые 3 месяца"},
                        {"ru", 12, "month", "каждые 12 месяцев"},    {"ar", 1, "month", "كل شهر،"},
                        {"ar", 2, "month", "كل شهرين"},              {"ar", 3, "month", "كل 3 أشهر"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.term) + " " + c.period);
    useWorld({c.language, 1}, kNarrow);
    const json::Json option{{"pricing_id", "sub-x"}, {"term", c.term}, {"period", c.period}, {"price", "4.99"}, {"currency", "USD"}};
    // The subscribe offer gets a single option, so the sentence can speak only of the term under
    // test.
    openWith({{"renewal_choices", {{"subscribe_offer", {{"options", json::Json::array({option})}}}}}});
    const std::string body = textOf("renewal-autorenew-body");
    EXPECT_NE(body.find(c.says), std::string::npos) << body;
    world().closeTop();
  }
}

// The backend's own suspended service, as the home's suspended list leads a person to it: the
// location catalogue warmed (as that list's load does), the card shows the flag of the country
// that lists the place, the country and city in the person's language, and the deletion date.
TEST_F(ServiceRenewalViewTlsTest, ASuspendedServicesCardShowsItsFlagPlaceAndDeletionDate) {
  struct Case {
    const char* language;
    const char* country;
    const char* city;
  };
  for (const Case& c : {Case{"en", "Norway", "Oslo"}, Case{"de", "Norwegen", "Oslo"}, Case{"ar", "النرويج", "أوسلو"}}) {
    SCOPED_TRACE(c.language);
    // The catalogue is one instance for the whole process and outlives useWorld. Without the reset
    // a later language would start with what an earlier one had loaded.
    ServicePlaceCatalog::instance().resetForTesting();
    useWorld({c.language, 1}, kNarrow);
    // Taken before warm(): if the load ended before this was read, the wait below would have no
    // increase left to see.
    const int loads = ServicePlaceCatalog::instance().revision().value();
    // The future is let go, because the wait watches the revision instead.
    ServicePlaceCatalog::instance().warm().ignore();
    ASSERT_TRUE(world().settle([&] { return ServicePlaceCatalog::instance().revision().value() > loads; }));
    // Opened directly, since openWith would put kServiceId in place of this service.
    world().open({.serviceId = "1101", .fullPage = true});
    ASSERT_TRUE(world().settle([&] { return world().isOpen() && world().page()._info && !world().page()._loading; }));
    const ui::Finder card = find::byKey(key("renewal-vpn-card"));
    const ui::Finder flag = find::descendant(card, find::byType<ServicePlaceFlag>());
    ASSERT_EQ(flag.count(), 1u);
    // The country code stays "no" in each language, while the country's name beside it is
    // translated.
    EXPECT_EQ(world().tester().widget<ServicePlaceFlag>(flag.at(0)).props.countryCode, std::optional<std::string>("no"));
    EXPECT_TRUE(find::descendant(card, find::text(c.country)).exists());
    EXPECT_TRUE(find::descendant(card, find::text(c.city, true)).exists()) << "the city in the detail line";
    EXPECT_FALSE(textOf("renewal-will-be-deleted").empty()) << "the restore deadline the suspended list gives";
    EXPECT_FALSE(world().screenshot("renewal_page_backend_suspended").empty());
    world().closeTop();
  }
  // Leaves no loaded catalogue behind for whichever test runs next in this process.
  ServicePlaceCatalog::instance().resetForTesting();
}

TEST_F(ServiceRenewalViewTlsTest, ScreensInEnglishAndArabic) {
  struct Look {
    const char* language;
    ui::Size size;
  };
  // Each offer in full: the backend keeps the last one set for the service.
  const json::Json pay{{"renewal_action", "pay"}, {"status", "active"}, {"restore_until", ""}};
  const json::Json suspended{{"renewal_action", "pay"}, {"status", "suspended"}, {"restore_until", "2027-02-10T12:30:00Z"}};
  const json::Json gateway{{"renewal_action", "gateway"}, {"status", "active"}, {"restore_until", ""}};
  // Two languages by two widths give four looks; with five screens each, the test takes twenty
  // pictures.
  for (const Look& look : {Look{"en", kNarrow}, Look{"en", kWide}, Look{"ar", kNarrow}, Look{"ar", kWide}}) {
    // The word is worked out from the width, so a failure tells which of the four looks it belongs
    // to.
    SCOPED_TRACE(std::string(look.language) + (look.size.width > kNarrow.width ? " wide" : " narrow"));
    useWorld({look.language, 1}, look.size);
    openWith(pay);
    // A picture counts as taken when the call returns something that is not empty; what it shows
    // is not compared with anything.
    EXPECT_FALSE(world().screenshot("renewal_page").empty());
    world().closeTop();
    openWith(pay, true, {.initialSubscribe = true});
    EXPECT_FALSE(world().screenshot("renewal_page_subscribe").empty());
    world().closeTop();
    openWith(suspended);
    EXPECT_FALSE(world().screenshot("renewal_page_suspended").empty());
    world().closeTop();
    openWith(gateway);
    EXPECT_FALSE(world().screenshot("renewal_page_gateway").empty());
    world().closeTop();
    openWith(pay, false,
             {.title = std::string("Renewal"), .body = std::string("Your VPN ends soon.")});
    EXPECT_FALSE(world().screenshot("renewal_sheet").empty());
    world().closeTop();
  }
}

}  // namespace
}  // namespace korvel::app::renewal_testing
