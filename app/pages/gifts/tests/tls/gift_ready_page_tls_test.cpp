// The gift ready page against the local HTTPS backend over real TLS: a paid gift is handed
// over by copying its code (groups of four) and link, by its QR code, by mail (the mail
// application's link) and by Signal (the text copied), each recorded once on the backend and
// one at a time; its card is e-mailed from the delivery dialog, which refuses an address that
// is no address; a refund is asked first; a renewing gift's renewal is stopped from its panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/gifts/links/gift_code.h"
#include "app/features/gifts/records/gift_models.h"
#include "app/pages/gifts/ready/gift_delivery_dialog.h"
#include "app/pages/gifts/gift_ready_page.h"
#include "app/pages/gifts/recurring/gift_recurring_panel.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/page_world_driver.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using namespace screen_testing::page_world_names;
using namespace std::chrono_literals;

class ReadyWorld : public screen_testing::PageWorldDriver<GiftReadyPage, toolkit::ui::StateBase, bool> {
 public:
  using PageWorldDriver::PageWorldDriver;
  ~ReadyWorld() { takeDown(); }
  void open(Gift gift) { openWidget(GiftReadyPage::create({.gift = std::move(gift), .justPaid = true})); }
  std::optional<std::string> clipboard() {
    return toolkit::ui::clipboardOf(toolkit::ui::WidgetsBinding::of(tester().element(find::byType<GiftReadyPage>()))).text();
  }
};

class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    if (held) return held->future();
    return toolkit::async::makeReadyFuture(answer);
  }
  std::vector<std::string> opened;
  bool answer = true;
  // While set, a launch answers only when the test completes it.
  std::optional<toolkit::async::Completer<bool>> held;
};

class GiftReadyPageTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &launcher});
  }
  void TearDown() override {
    if (active) {
      world.reset();
      KorvelOutboundLinks::setContext({});
    }
    SignedInTlsTest::TearDown();
  }

  backend::ServiceApiState& state() { return server->serviceApi().state(); }
  json::Json stored(long long id) {
    const json::Json record = backend::GiftRoutes::snapshot(state());
    for (const json::Json& gift : record["gifts"]) {
      if (gift["id"] == id) return gift;
    }
    return json::Json();
  }
  // A paid gift of this account's, read as the app reads it, on the page.
  Gift openPaid(json::Json extra = json::Json::object()) {
    extra["owner"] = kOwner;
    extra["term_months"] = 3;
    extra["status"] = "paid";
    extra["refundable"] = true;
    json::Json seeded = backend::GiftRoutes::addGift(state(), extra);
    seeded["link"] = "https://www.korvelvpn.test/gift/" + seeded["code"].get<std::string>();
    Gift gift = Gift::fromJson(seeded);
    world = std::make_unique<ReadyWorld>();
    world->open(gift);
    EXPECT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kCodeKey); }));
    return gift;
  }
  std::vector<std::string> shared(long long id) {
    std::vector<std::string> channels;
    const json::Json gift = stored(id);
    if (gift.contains("shared_channels")) {
      for (const json::Json& c : gift["shared_channels"]) channels.push_back(c);
    }
    return channels;
  }

  RecordingLauncher launcher;
  std::unique_ptr<ReadyWorld> world;
};

TEST_F(GiftReadyPageTlsTest, EveryHandOverIsRecordedOnceAndPassesTheCodeOrLink) {
  const Gift gift = openPaid();
  EXPECT_EQ(world->textOf(GiftReadyPage::kCodeKey), GiftCode::format(gift.code));
  world->screenshot("gift_ready_hand_over");

  world->tap(GiftReadyPage::kCodeCopyKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kToastKey); }));
  EXPECT_EQ(world->clipboard(), GiftCode::format(gift.code)) << "the formatted code";
  EXPECT_TRUE(world->showsText(world->tr("gift_toast_code_copied")));

  world->tap(GiftReadyPage::shareKey("copy_link"));
  ASSERT_TRUE(world->settle([&] { return world->clipboard() == gift.link; }));

  world->tap(GiftReadyPage::shareKey("signal"));
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_toast_paste_signal")); }));
  EXPECT_NE(world->clipboard()->find(gift.link), std::string::npos) << "the share text with the link";
  EXPECT_TRUE(launcher.opened.empty()) << "Signal opens no application here";

  world->tap(GiftReadyPage::shareKey("email"));
  ASSERT_TRUE(world->settle([&] { return launcher.opened.size() == 1; }));
  EXPECT_TRUE(launcher.opened[0].starts_with("mailto:?subject=")) << launcher.opened[0];

  world->tap(GiftReadyPage::shareKey("qr"));
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kQrKey); })) << "the QR sheet";
  world->screenshot("gift_ready_qr");
  world->navigator().pop();
  world->advance(500ms);

  ASSERT_TRUE(world->settle([&] { return shared(gift.id).size() == 5; }));
  std::vector<std::string> recorded = shared(gift.id);
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, (std::vector<std::string>{"copy_code", "copy_link", "email", "qr", "signal"}));

  // A messenger no application takes: the text goes to the clipboard instead.
  launcher.answer = false;
  world->tap(GiftReadyPage::shareKey("telegram"));
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_toast_text_copied")); }));
  EXPECT_TRUE(launcher.opened.back().starts_with("https://t.me/share/url?url=")) << launcher.opened.back();
  // A second tap while a hand-over still runs is ignored, not queued.
  launcher.held.emplace();
  const std::size_t launches = launcher.opened.size();
  world->tap(GiftReadyPage::shareKey("viber"));
  ASSERT_TRUE(world->settle([&] { return launcher.opened.size() == launches + 1; }));
  world->tap(GiftReadyPage::shareKey("viber"));
  world->tap(GiftReadyPage::shareKey("whatsapp"));
  world->advance(1s);
  launcher.held->complete(true);
  launcher.held.reset();
  ASSERT_TRUE(world->settle([&] { return shared(gift.id).size() >= 7; }));
  world->advance(1s);
  world->settle([] { return true; });
  EXPECT_EQ(shared(gift.id).size(), 7u) << "telegram and one viber";
  EXPECT_EQ(launcher.opened.size(), launches + 1);
}

TEST_F(GiftReadyPageTlsTest, TheCardIsEmailedFromTheDialogAndARefundIsAskedFirst) {
  const Gift gift = openPaid();
  world->tap(GiftReadyPage::kDeliveryScheduleKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(kGiftDeliveryDialogEmailKey); }));
  world->tester().enterText(find::byKey(key(kGiftDeliveryDialogEmailKey)), "leo@example");
  world->tap(kGiftDeliveryDialogOkKey);
  world->advance(300ms);
  EXPECT_TRUE(world->showsText(world->tr("gift_error_email_invalid"))) << "the dialog stays";
  EXPECT_EQ(server->requestCount("PUT", "/gifts/" + std::to_string(gift.id) + "/delivery"), 0u);
  world->tester().enterText(find::byKey(key(kGiftDeliveryDialogEmailKey)), " leo@example.test ");
  world->tap(kGiftDeliveryDialogOkKey);
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_delivery_saved")); }));
  EXPECT_EQ(stored(gift.id)["delivery"]["email"], "leo@example.test");
  EXPECT_TRUE(world->shows(GiftReadyPage::kDeliveryLineKey));
  EXPECT_NE(world->textOf(GiftReadyPage::kDeliveryLineKey).find("leo@example.test"), std::string::npos);

  world->advance(std::chrono::duration_cast<std::chrono::milliseconds>(GiftReadyPage::toastFor));
  EXPECT_FALSE(world->shows(GiftReadyPage::kToastKey)) << "the toast goes after three seconds";
  world->tap(GiftReadyPage::kRefundKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kRefundConfirmKey); }));
  world->tap(GiftReadyPage::kRefundConfirmKey);
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_refund_requested")); }));
  EXPECT_EQ(stored(gift.id)["status"], "refund_requested");
  EXPECT_FALSE(world->shows(GiftReadyPage::kRefundKey)) << "no second refund";
}

TEST_F(GiftReadyPageTlsTest, ARenewingGiftsRenewalIsStoppedFromItsPanel) {
  const Gift gift = openPaid({{"billing", "subscription"},
                              {"recurring", {{"provider", "stripe"}, {"status", "active"}, {"periods_paid", 2}, {"cancelable", true}}}});
  ASSERT_TRUE(world->shows(GiftRecurringPanel::kFullKey));
  EXPECT_TRUE(world->showsText(world->tr("gift_recurring_state_active")));
  world->tap(GiftRecurringPanel::kCancelKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftRecurringPanel::kKeepKey); }));
  world->tap(GiftRecurringPanel::kKeepKey);
  world->advance(300ms);
  EXPECT_EQ(server->requestCount("POST", "/gifts/" + std::to_string(gift.id) + "/recurring/cancel"), 0u) << "kept";
  world->tap(GiftRecurringPanel::kCancelKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftRecurringPanel::kConfirmKey); }));
  world->tap(GiftRecurringPanel::kConfirmKey);
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_recurring_state_canceled")); }));
  EXPECT_EQ(stored(gift.id)["recurring"]["status"], "canceled");
  EXPECT_FALSE(world->shows(GiftRecurringPanel::kCancelKey)) << "no longer cancelable";
}

}  // namespace
}  // namespace korvel::app
