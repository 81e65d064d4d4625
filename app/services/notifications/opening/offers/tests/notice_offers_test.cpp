// Where a notice's action leads (its notice target) and which offer buttons a server
// notification's key or an announcement's slug brings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/opening/offers/notice_offer.h"
#include "app/services/notifications/opening/offers/notice_target.h"

namespace korvel::app {
namespace {

struct TargetCase {
  const char* name;
  NoticeTargetArgs args;
  NoticeTarget target;
};

TEST(NoticeTargetTest, TheFirstRuleThatAppliesDecides) {
  const TargetCase cases[] = {
      {"local checkout reminder", {.kind = "checkout", .local = true, .target = "catalog"}, NoticeTarget::order()},
      {"local onboarding reminder", {.kind = "Onboarding", .local = true, .target = "checkout:free"},
       NoticeTarget::plans()},
      {"shared even with a service", {.target = "checkout:shared", .serviceId = "5"}, NoticeTarget::sharedPlans()},
      {"free target", {.target = " CHECKOUT:FREE "}, NoticeTarget::free()},
      {"trial target", {.target = "checkout:trial"}, NoticeTarget::trial()},
      {"order target", {.key = "free_upsell", .target = "checkout:order"}, NoticeTarget::order()},
      {"a service id", {.key = "free_upsell", .serviceId = "5"}, NoticeTarget::order()},
      {"an invoice id", {.invoiceId = "inv", .key = "trial_x"}, NoticeTarget::order()},
      {"blank ids do not count", {.invoiceId = "  ", .key = "onboarding_day3", .serviceId = " "}, NoticeTarget::plans()},
      {"checkout category", {.kind = "checkout"}, NoticeTarget::order()},
      {"order key, FREE in the title", {.key = "order_pending", .title = "Get it FREE today"}, NoticeTarget::free()},
      {"order key, free in lower case", {.key = "order_pending", .title = "Get it free today"}, NoticeTarget::order()},
      {"order key, Free in mixed case", {.key = "order_pending", .title = "Free!"}, NoticeTarget::order()},
      {"FREE inside a word", {.key = "order_pending", .title = "CAREFREE"}, NoticeTarget::order()},
      {"payment failed", {.key = "payment_failed"}, NoticeTarget::order()},
      {"rescue", {.key = "nopay_checkout_rescue"}, NoticeTarget::order()},
      {"free key", {.key = "zero_service_free_primetime"}, NoticeTarget::free()},
      {"trial key", {.key = "First_Hour_Trial"}, NoticeTarget::trial()},
      {"onboarding category", {.kind = "onboarding", .key = "welcome"}, NoticeTarget::plans()},
      {"onboarding key", {.key = "onboarding_day3"}, NoticeTarget::plans()},
      {"onboarding key without free", {.key = "onboarding_day7x"}, NoticeTarget::plans()},
      {"trial reminder key", {.key = "trial_reminder"}, NoticeTarget::trial()},
      {"anything else", {.key = "news"}, NoticeTarget::order()},
  };
  for (const TargetCase& c : cases) EXPECT_EQ(noticeTargetFor(c.args), c.target) << c.name;
}

std::vector<std::string> labels(const NoticeOffer& offer) {
  std::vector<std::string> out;
  for (const NoticeOfferButton& b : offer.buttons) out.push_back(std::string(toString(b.goal)) + ":" + b.labelKey);
  return out;
}

TEST(NoticeOfferTest, AKeyBringsItsRowOfButtons) {
  const std::optional<NoticeOffer> renewal = noticeOfferFor(std::string(" Renewal_Due_Today "), std::string("123"));
  ASSERT_TRUE(renewal.has_value());
  EXPECT_EQ(renewal->templateKey, "renewal_due_today");
  ASSERT_EQ(renewal->buttons.size(), 1u);
  EXPECT_EQ(renewal->buttons[0].labelKey, "notice_action_renew");
  EXPECT_EQ(renewal->buttons[0].entry,
            (PurchaseEntry{.tab = PurchaseTab::personal, .renew = true, .service = std::string("123")}));
  EXPECT_EQ(noticeOfferFor(std::string("renewal_due_today"), std::string("0123"))->buttons[0].entry.service, std::nullopt);
  EXPECT_EQ(noticeOfferFor(std::string("renewal_due_today"), std::string("12345678901234567890"))->buttons[0].entry.service,
            std::nullopt);

  EXPECT_EQ(labels(*noticeOfferFor(std::string("zero_service_nudge"))),
            (std::vector<std::string>{"free:notice_action_free", "trial:notice_action_trial", "shared:notice_action_shared"}));
  const NoticeOffer test = *noticeOfferFor(std::string("nopay_expired_bg"));
  EXPECT_EQ(labels(test), (std::vector<std::string>{"testTrial:notice_action_trial", "testShared:notice_action_shared"}));
  EXPECT_EQ(test.buttons[0].entry, (PurchaseEntry{.tab = PurchaseTab::personal, .trial = true}));
  EXPECT_EQ(test.buttons[1].entry, (PurchaseEntry{.tab = PurchaseTab::shared}));
  EXPECT_EQ(labels(*noticeOfferFor(std::string("winback_deleted"))), (std::vector<std::string>{"plans:notice_action_plans"}));

  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>("  "), std::optional<std::string>("unknown"),
                                                 std::optional<std::string>("renewal_due_today_x")}) {
    EXPECT_EQ(noticeOfferFor(none), std::nullopt) << none.value_or("<none>");
  }
}

TEST(NoticeOfferTest, AnAnnouncementSlugMatchesAnEntryOrItsHyphenatedLonger) {
  const std::optional<NoticeOffer> exact = noticeOfferForAnnouncement(" First-Hour-Trial-Web ");
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->templateKey, "announcement:first-hour-trial-web");
  EXPECT_EQ(labels(*exact), (std::vector<std::string>{"trial:notice_action_trial"}));

  const std::optional<NoticeOffer> longer = noticeOfferForAnnouncement("first-hour-trial-web-2026");
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(longer->templateKey, "announcement:first-hour-trial-web-2026");

  EXPECT_EQ(noticeOfferForAnnouncement("first-hour-trial-webinar"), std::nullopt);
  EXPECT_EQ(noticeOfferForAnnouncement(""), std::nullopt);
  const std::optional<NoticeOffer> restore = noticeOfferForAnnouncement("vpn-restore-suspended");
  ASSERT_TRUE(restore.has_value());
  EXPECT_EQ(restore->buttons[0].entry.service, std::nullopt) << "an announcement names no service";
}

}  // namespace
}  // namespace korvel::app
