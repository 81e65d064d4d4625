// The gift ready page against the local HTTPS backend over real TLS: a paid gift is handed
// over by copying its code (groups of four) and link, by its QR code, by mail (the mail
// application's link) and by Signal (the text copied), each recorded once on the backend and
// one at a time; its card is e-mailed from the delivery dialog, which refuses an address that
// is no address, at once or at a later moment chosen with the date and time pickers (sent in
// UTC); a refund is asked first; a renewing gift's renewal is stopped from its panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/gifts/gift_code.h"
#include "app/features/gifts/records/gift_models.h"
#include "app/pages/gifts/tests/tls/local_calendar.h"
#include "app/pages/gifts/ready/gift_delivery_dialog.h"
#include "app/pages/gifts/gift_ready_page.h"
#include "app/pages/gifts/recurring/gift_recurring_panel.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/page_world_driver.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/pickers/date_picker_dialog.h"
#include "platform/toolkit/ui/widgets/pickers/time_picker_dialog.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using namespace screen_testing::page_world_names;
using namespace std::chrono_literals;

// Drives one GiftReadyPage for the fixture below: open() mounts the page for a gift, the inherited
// helpers tap, wait and read texts, and clipboard() reads back what a hand-over copied. One
// instance stands for one page in one look, so a test that needs another look builds another world
// instead of reopening this one.
class ReadyWorld : public screen_testing::PageWorldDriver<GiftReadyPage, toolkit::ui::StateBase, bool> {
 public:
  using PageWorldDriver::PageWorldDriver;
  ~ReadyWorld() { takeDown(); }
  // The gift is taken by value, so the caller keeps its own copy to compare the page with. The
  // page is opened as it is right after the payment.
  void open(Gift gift) { openWidget(GiftReadyPage::create({.gift = std::move(gift), .justPaid = true})); }
  // The clipboard is reached through the binding of the mounted page's element, so this works
  // while the GiftReadyPage is in the tree, also with a sheet or dialog above it.
  std::optional<std::string> clipboard() {
    return toolkit::ui::clipboardOf(toolkit::ui::WidgetsBinding::of(tester().element(find::byType<GiftReadyPage>()))).text();
  }
};

// Stands in for the platform's URL launcher. It notes each address before it answers, so a test
// can wait for the launch itself, then decide whether it succeeds, fails or stays open.
class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  // Answers yes even when answer is false, so a missing application shows up as a launch that
  // returns false and not as a refusal beforehand.
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    // Noted ahead of the answer: with held set, opened grows by one while the page is still
    // waiting for the result.
    opened.push_back(std::move(url));
    // A held launch takes precedence over answer, which counts again once held is reset.
    if (held) return held->future();
    return toolkit::async::makeReadyFuture(answer);
  }
  std::vector<std::string> opened;
  // What a launch that is not held reports; false plays a device where no application takes the
  // link.
  bool answer = true;
  // While set, a launch answers only when the test completes it.
  std::optional<toolkit::async::Completer<bool>> held;
};

// Runs the page against the backend of the base fixture and looks at both ends: the world shows
// what the user sees, while stored(), shared() and deliveryBody() show what reached the server.
// Gifts are seeded straight into the backend's state by openPaid(), so no test has to buy one
// first.
class GiftReadyPageTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base decides whether the test runs at all. Without active no launcher is installed, and
    // TearDown checks the same flag so that it undoes just what was done here.
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &launcher});
  }
  void TearDown() override {
    if (active) {
      // The page goes first, while the launcher it may call and the base fixture's server are
      // still there.
      world.reset();
      // The context holds a bare pointer to the launcher member, so it has to be emptied before
      // this fixture is destroyed.
      KorvelOutboundLinks::setContext({});
    }
    SignedInTlsTest::TearDown();
  }

  backend::ServiceApiState& state() { return server->serviceApi().state(); }
  // Looks the gift up by id in a fresh snapshot, so each call sees the backend as it is at that
  // moment, which lets it serve as a condition to wait on. An unknown id gives a default Json.
  json::Json stored(long long id) {
    const json::Json record = backend::GiftRoutes::snapshot(state());
    for (const json::Json& gift : record["gifts"]) {
      if (gift["id"] == id) return gift;
    }
    return json::Json();
  }
  // A paid gift of this account's, read as the app reads it, on the page (in this look).
  Gift openPaid(json::Json extra = json::Json::object(), const screen_testing::ScreenLook& look = {"en", 1}) {
    // These four fields are written over whatever the caller passed. Extras are therefore for
    // other fields, such as billing and recurring in the renewal test.
    extra["owner"] = kOwner;
    extra["term_months"] = 3;
    extra["status"] = "paid";
    extra["refundable"] = true;
    json::Json seeded = backend::GiftRoutes::addGift(state(), extra);
    // The link is put together here from the seeded code and added to the copy the page is given.
    // The tests compare the clipboard with this same value through gift.link.
    seeded["link"] = "https://www.korvelvpn.test/gift/" + seeded["code"].get<std::string>();
    Gift gift = Gift::fromJson(seeded);
    // The old world has to be gone before the next is built. Assigning the new one directly would
    // construct it first and leave two pages alive for a moment, which matters where a test calls
    // openPaid once per look.
    world.reset();
    world = std::make_unique<ReadyWorld>(look);
    world->open(gift);
    // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used in a
    // function that returns a Gift.
    EXPECT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kCodeKey); }));
    return gift;
  }
  // The channels the backend has recorded, in its order and with repeats kept, so that a hand-over
  // recorded twice changes the size. A gift not shared yet may lack the field and gives an empty
  // list.
  std::vector<std::string> shared(long long id) {
    std::vector<std::string> channels;
    const json::Json gift = stored(id);
    if (gift.contains("shared_channels")) {
      for (const json::Json& c : gift["shared_channels"]) channels.push_back(c);
    }
    return channels;
  }

  // The body of the last delivery call the backend received for the gift.
  json::Json deliveryBody(long long id) {
    const std::vector<backend::ReceivedRequest> seen = server->requests();
    // Searched from the newest request back, because one test sends two deliveries for the same
    // gift and wants the second body after the second one.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->method == "PUT" && it->route == "/gifts/" + std::to_string(id) + "/delivery") {
        // Reads at most 65536 bytes (1 << 16). A body that is too long or cannot be parsed becomes
        // a default Json, as does a gift without a delivery call.
        return json::readBounded(it->body, 1 << 16).value_or(json::Json());
      }
    }
    return json::Json();
  }
  // Counts from the world's own clock, the one the dialog is driven by, and not from the clock of
  // the machine that runs the test.
  time::WallTime localMoment(int daysAhead, int hour, int minute) {
    return testing::localMoment(world->tester().clock().wallNow(), daysAhead, hour, minute);
  }
  // The reference belongs to the widget found at this moment. The callers read one field at once
  // and look the widget up again after the next action.
  const ui::SemanticsProps& semanticsOf(const std::string& k) {
    return world->tester().widget<ui::Semantics>(find::byKey(key(k))).props;
  }
  bool chipSelected(const std::string& k) { return world->tester().widget<ui::ChoiceChip>(find::byKey(key(k))).props.selected; }
  void press(ui::LogicalKey k) {
    world->tester().sendKeyEvent(k);
    // Gives a dialog opened or closed by the key time to finish its transition. The checks right
    // after an escape depend on this, as they look once and do not wait.
    world->advance(300ms);
  }

  RecordingLauncher launcher;
  // Declared after launcher and so destroyed before it, should the world still exist when the
  // fixture goes.
  std::unique_ptr<ReadyWorld> world;
};

TEST_F(GiftReadyPageTlsTest, EveryHandOverIsRecordedOnceAndPassesTheCodeOrLink) {
  const Gift gift = openPaid();
  EXPECT_EQ(world->textOf(GiftReadyPage::kCodeKey), GiftCode::format(gift.code));
  world->screenshot("gift_ready_hand_over");

  world->tap(GiftReadyPage::kCodeCopyKey);
  // The toast marks the end of the hand-over, so the clipboard is read after the copy and not
  // while it is under way.
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kToastKey); }));
  EXPECT_EQ(world->clipboard(), GiftCode::format(gift.code)) << "the formatted code";
  EXPECT_TRUE(world->showsText(world->tr("gift_toast_code_copied")));

  world->tap(GiftReadyPage::shareKey("copy_link"));
  ASSERT_TRUE(world->settle([&] { return world->clipboard() == gift.link; }));

  world->tap(GiftReadyPage::shareKey("signal"));
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_toast_paste_signal")); }));
  EXPECT_NE(world->clipboard()->find(gift.link), std::string::npos) << "the share text with the link";
  // Still empty after two copies and Signal, so the single launch awaited next can only come from
  // the mail button.
  EXPECT_TRUE(launcher.opened.empty()) << "Signal opens no application here";

  world->tap(GiftReadyPage::shareKey("email"));
  ASSERT_TRUE(world->settle([&] { return launcher.opened.size() == 1; }));
  EXPECT_TRUE(launcher.opened[0].starts_with("mailto:?subject=")) << launcher.opened[0];

  world->tap(GiftReadyPage::shareKey("qr"));
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kQrKey); })) << "the QR sheet";
  world->screenshot("gift_ready_qr");
  // The QR sheet is a route of its own. It is popped and given half a second to leave, so that it
  // no longer covers the page when the next button is tapped.
  world->navigator().pop();
  world->advance(500ms);

  // Recording is a call to the backend that may finish after the visible effect, so the test waits
  // for all five entries before it compares them.
  ASSERT_TRUE(world->settle([&] { return shared(gift.id).size() == 5; }));
  std::vector<std::string> recorded = shared(gift.id);
  // Sorted because the order in which the records arrive is not part of the rule; the expected
  // list is alphabetical for the same reason.
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, (std::vector<std::string>{"copy_code", "copy_link", "email", "qr", "signal"}));

  // A messenger no application takes: the text goes to the clipboard instead.
  launcher.answer = false;
  world->tap(GiftReadyPage::shareKey("telegram"));
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_toast_text_copied")); }));
  // The launch was tried and its address noted before the refusal, so the fallback follows a real
  // attempt.
  EXPECT_TRUE(launcher.opened.back().starts_with("https://t.me/share/url?url=")) << launcher.opened.back();
  // A second tap while a hand-over still runs is ignored, not queued.
  launcher.held.emplace();
  // The launches so far are the baseline; the viber tap may add one, and the two taps after it
  // none.
  const std::size_t launches = launcher.opened.size();
  world->tap(GiftReadyPage::shareKey("viber"));
  ASSERT_TRUE(world->settle([&] { return launcher.opened.size() == launches + 1; }));
  // Both taps come while the first viber launch is unanswered: one on the same channel and one on
  // another, as the page runs one hand-over at a time whatever the channel.
  world->tap(GiftReadyPage::shareKey("viber"));
  world->tap(GiftReadyPage::shareKey("whatsapp"));
  // Leaves time for a wrongly started second launch to appear before the first is released.
  world->advance(1s);
  // Completed first and reset afterwards, because reset destroys the completer. The page already
  // holds the future and gets its answer through it.
  launcher.held->complete(true);
  launcher.held.reset();
  // Five earlier records, telegram and one viber make seven. Waiting for at least seven and
  // checking for exactly seven a second later catches a queued tap, which would arrive as an
  // eighth.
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
  // The domain has no dot. The dialog refuses the address itself, which the request count of zero
  // below confirms.
  world->tester().enterText(find::byKey(key(kGiftDeliveryDialogEmailKey)), "leo@example");
  world->tap(kGiftDeliveryDialogOkKey);
  world->advance(300ms);
  EXPECT_TRUE(world->showsText(world->tr("gift_error_email_invalid"))) << "the dialog stays";
  EXPECT_EQ(server->requestCount("PUT", "/gifts/" + std::to_string(gift.id) + "/delivery"), 0u);
  // The spaces around the address are intended: the backend must end up with the trimmed form.
  world->tester().enterText(find::byKey(key(kGiftDeliveryDialogEmailKey)), " leo@example.test ");
  world->tap(kGiftDeliveryDialogOkKey);
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_delivery_saved")); }));
  EXPECT_EQ(stored(gift.id)["delivery"]["email"], "leo@example.test");
  EXPECT_TRUE(world->shows(GiftReadyPage::kDeliveryLineKey));
  EXPECT_NE(world->textOf(GiftReadyPage::kDeliveryLineKey).find("leo@example.test"), std::string::npos);

  // Waits for the page's own toast duration, so the check falls right at the moment the toast is
  // due to go.
  world->advance(std::chrono::duration_cast<std::chrono::milliseconds>(GiftReadyPage::toastFor));
  EXPECT_FALSE(world->shows(GiftReadyPage::kToastKey)) << "the toast goes after three seconds";
  // This tap opens the question; the request to the backend follows from the confirm button.
  world->tap(GiftReadyPage::kRefundKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kRefundConfirmKey); }));
  world->tap(GiftReadyPage::kRefundConfirmKey);
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_refund_requested")); }));
  EXPECT_EQ(stored(gift.id)["status"], "refund_requested");
  EXPECT_FALSE(world->shows(GiftReadyPage::kRefundKey)) << "no second refund";
}

TEST_F(GiftReadyPageTlsTest, ALaterMomentIsChosenWithTheDateAndTimePickersAndSentInUtc) {
  const Gift gift = openPaid();
  world->tap(GiftReadyPage::kDeliveryScheduleKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(kGiftDeliveryDialogDateKey); }));
  // A valid address is entered first, so that the refusal further down can only concern the
  // moment. It stays in the field while the pickers open and close above the dialog.
  world->tester().enterText(find::byKey(key(kGiftDeliveryDialogEmailKey)), "mia@example.test");
  EXPECT_TRUE(chipSelected(kGiftDeliveryDialogNowKey)) << "now, until a moment is chosen";
  EXPECT_TRUE(world->showsText(world->tr("gift_delivery_pick_date")));

  // The date picker runs from today to a year ahead and starts at tomorrow; dismissing it
  // changes nothing.
  const ui::CalendarDay today = testing::localDay(world->tester().clock().wallNow());
  world->tap(kGiftDeliveryDialogDateKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kDatePickerKey); }));
  const ui::CalendarDay tomorrow = ui::addDays(today, 1);
  // The preselected day is the starting point for the arrow key used later.
  EXPECT_TRUE(semanticsOf(ui::datePickerDayKey(tomorrow)).selected);
  // The page is tomorrow's month: today and yesterday are on it unless a month begins.
  if (today.month() == tomorrow.month()) {
    EXPECT_EQ(semanticsOf(ui::datePickerDayKey(today)).enabled, std::optional<bool>(true));
    // On the first of a month yesterday belongs to the page before. With today the 15th both
    // checks run, on the 1st just the one for today, and on the last day of a month neither.
    if (today.day() > std::chrono::day(1)) {
      EXPECT_EQ(semanticsOf(ui::datePickerDayKey(ui::addDays(today, -1))).enabled, std::optional<bool>(false));
    }
  }
  // Escape leaves the date picker without a day, so the time picker that follows a chosen day must
  // not open.
  press(ui::LogicalKey::escape);
  ASSERT_FALSE(world->shows(ui::kDatePickerKey));
  EXPECT_TRUE(chipSelected(kGiftDeliveryDialogNowKey));
  EXPECT_FALSE(world->shows(ui::kTimePickerKey)) << "no time without a day";

  // Today at a time gone by is refused, and nothing goes out.
  world->tap(kGiftDeliveryDialogDateKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kDatePickerKey); }));
  // Moves the selection from tomorrow, where the picker starts, back to today; enter then confirms
  // it.
  press(ui::LogicalKey::arrowLeft);
  press(ui::LogicalKey::enter);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kTimePickerKey); }));
  // Typed digit by digit, hour before minutes. Midnight is the earliest moment of today, so the
  // test does not depend on the hour its clock shows.
  for (char c : std::string("0000")) press(ui::LogicalKey::character(static_cast<char32_t>(c)));
  press(ui::LogicalKey::enter);
  ASSERT_TRUE(world->settle([&] { return !world->shows(ui::kTimePickerKey); }));
  world->tap(kGiftDeliveryDialogOkKey);
  world->advance(300ms);
  EXPECT_TRUE(world->shows(kGiftDeliveryDialogErrorKey));
  EXPECT_TRUE(world->showsText(world->tr("gift_error_delivery_past"))) << "the dialog stays";
  EXPECT_EQ(server->requestCount("PUT", "/gifts/" + std::to_string(gift.id) + "/delivery"), 0u);

  // A day next month, then the time picker at 09:00: dismissing it keeps 09:00.
  world->tap(kGiftDeliveryDialogDateKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kDatePickerKey); }));
  world->tap(ui::kDatePickerNextKey);
  // The picker opens at the day last chosen (today), so "next" shows the month after today's.
  const ui::CalendarDay chosen = ui::addMonths(today, 1).year() / ui::addMonths(today, 1).month() / std::chrono::day(14);
  // The 14th exists in every month and, being in the month after today's, lies ahead. Year and
  // month both come from addMonths, so the turn of the year works: 31 December 2026 leads to 14
  // January 2027.
  world->tap(ui::datePickerDayKey(chosen));
  world->tap(ui::kDatePickerConfirmKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kTimePickerKey); }));
  // The picker offers 09:00 although 00:00 was chosen a moment ago, so the refused time is not
  // carried over.
  EXPECT_EQ(semanticsOf(ui::kTimePickerHourKey).value, "09");
  EXPECT_EQ(semanticsOf(ui::kTimePickerMinuteKey).value, "00");
  // Escape means something else here than in the date picker: the day is already confirmed and is
  // kept with the offered time.
  press(ui::LogicalKey::escape);
  ASSERT_FALSE(world->shows(ui::kTimePickerKey));
  EXPECT_TRUE(chipSelected(kGiftDeliveryDialogDateKey));
  EXPECT_FALSE(chipSelected(kGiftDeliveryDialogNowKey));
  EXPECT_FALSE(world->showsText(world->tr("gift_delivery_pick_date")));
  EXPECT_TRUE(find::text("09:00", true).count() > 0) << "the chip shows the moment";
  EXPECT_FALSE(world->shows(kGiftDeliveryDialogErrorKey)) << "a new moment clears the refusal";
  // Counted in calendar days, so a change to summer time in between does not shift it: from 20
  // March to 14 April is 25. localMoment() takes the number below to rebuild the same day.
  const int daysToChosen = static_cast<int>((std::chrono::sys_days(chosen) - std::chrono::sys_days(today)).count());

  // Again: the picker opens at the chosen day; this time 18:30 is typed.
  world->tap(kGiftDeliveryDialogDateKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kDatePickerKey); }));
  EXPECT_TRUE(semanticsOf(ui::datePickerDayKey(chosen)).selected);
  // The chosen day is already selected, so confirming is enough to get to the time.
  world->tap(ui::kDatePickerConfirmKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kTimePickerKey); }));
  for (char c : std::string("1830")) press(ui::LogicalKey::character(static_cast<char32_t>(c)));
  world->tap(ui::kTimePickerConfirmKey);
  ASSERT_TRUE(world->settle([&] { return !world->shows(ui::kTimePickerKey); }));
  EXPECT_TRUE(find::text("18:30", true).count() > 0);

  world->tap(kGiftDeliveryDialogOkKey);
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_delivery_saved")); }));
  // The expected value is worked out apart from the dialog, from local time to UTC. At two hours
  // ahead of UTC, 18:30 on 14 April becomes 2026-04-14T16:30:00.000Z, which is 24 characters long.
  const std::string sendAt = time::formatIso8601(localMoment(daysToChosen, 18, 30));
  // Pins the form as well as the value: whole minutes, with seconds and milliseconds at zero, and
  // Z for UTC.
  EXPECT_TRUE(sendAt.size() == 24 && sendAt.ends_with(":00.000Z")) << sendAt;
  // The whole body is compared, so a field too many fails as well as a wrong one.
  EXPECT_EQ(deliveryBody(gift.id),
            json::Json({{"email", "mia@example.test"}, {"send_at", sendAt}, {"lang", gift.lang}, {"copy_to_me", false}}));
  const json::Json delivery = stored(gift.id)["delivery"];
  EXPECT_EQ(delivery["send_at"], sendAt);
  EXPECT_EQ(delivery["status"], "scheduled");
  // UTC is for the wire; the page itself shows the local time the user chose.
  EXPECT_NE(world->textOf(GiftReadyPage::kDeliveryLineKey).find("18:30"), std::string::npos)
      << world->textOf(GiftReadyPage::kDeliveryLineKey);

  // "Now" forgets the moment: null goes out.
  world->tap(GiftReadyPage::kDeliveryCancelKey);
  // Cancelling the delivery brings the schedule button back, through which the dialog is opened
  // afresh.
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftReadyPage::kDeliveryScheduleKey); }));
  world->tap(GiftReadyPage::kDeliveryScheduleKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(kGiftDeliveryDialogDateKey); }));
  world->tap(kGiftDeliveryDialogDateKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kDatePickerKey); }));
  // Enter accepts the preselected day, and the next one the offered time. Any future moment will
  // do, as it is about to be discarded.
  press(ui::LogicalKey::enter);
  ASSERT_TRUE(world->settle([&] { return world->shows(ui::kTimePickerKey); }));
  press(ui::LogicalKey::enter);
  // A moment must be in place first, otherwise the tap on "now" would have nothing to forget.
  ASSERT_TRUE(world->settle([&] { return chipSelected(kGiftDeliveryDialogDateKey); }));
  world->tap(kGiftDeliveryDialogNowKey);
  EXPECT_TRUE(chipSelected(kGiftDeliveryDialogNowKey));
  EXPECT_TRUE(world->showsText(world->tr("gift_delivery_pick_date")));
  world->tester().enterText(find::byKey(key(kGiftDeliveryDialogEmailKey)), "mia@example.test");
  world->tap(kGiftDeliveryDialogOkKey);
  // Waits for the backend's own status: without a moment the card counts as sent, where the one
  // with a moment was scheduled.
  ASSERT_TRUE(world->settle([&] { return stored(gift.id)["delivery"]["status"] == "sent"; }));
  EXPECT_EQ(deliveryBody(gift.id)["send_at"], json::Json()) << "null: send now";
}

TEST_F(GiftReadyPageTlsTest, TheDeliveryDialogWithItsDatePickerOpenInEnglishAndArabic) {
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    // Each look gets a gift and a world of its own, so nothing chosen in the first round shows up
    // in the second.
    openPaid(json::Json::object(), look);
    world->tap(GiftReadyPage::kDeliveryScheduleKey);
    ASSERT_TRUE(world->settle([&] { return world->shows(kGiftDeliveryDialogDateKey); }));
    world->tap(kGiftDeliveryDialogDateKey);
    ASSERT_TRUE(world->settle([&] { return world->shows(ui::kDatePickerKey); }));
    const std::filesystem::path png = world->screenshot("gift_delivery_date_picker");
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
    world->screen().expectCleanAssets();
    // Accepts the preselected day to get to the time picker.
    press(ui::LogicalKey::enter);
    ASSERT_TRUE(world->settle([&] { return world->shows(ui::kTimePickerKey); }));
    world->screenshot("gift_delivery_time_picker");
    world->screen().expectCleanAssets();
    // Dismissing the time keeps the day, so the last picture shows the dialog with a later moment
    // chosen.
    press(ui::LogicalKey::escape);
    ASSERT_TRUE(world->settle([&] { return !world->shows(ui::kTimePickerKey); }));
    world->screenshot("gift_delivery_dialog_later");
  }
}

TEST_F(GiftReadyPageTlsTest, ARenewingGiftsRenewalIsStoppedFromItsPanel) {
  // A subscription with a cancelable renewal is what makes the panel offer its cancel button.
  // openPaid() leaves these two fields as they are.
  const Gift gift = openPaid({{"billing", "subscription"},
                              {"recurring", {{"provider", "stripe"}, {"status", "active"}, {"periods_paid", 2}, {"cancelable", true}}}});
  ASSERT_TRUE(world->shows(GiftRecurringPanel::kFullKey));
  EXPECT_TRUE(world->showsText(world->tr("gift_recurring_state_active")));
  world->tap(GiftRecurringPanel::kCancelKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftRecurringPanel::kKeepKey); }));
  // The way back out of the question. The count below proves that neither the first tap nor "keep"
  // reached the backend.
  world->tap(GiftRecurringPanel::kKeepKey);
  world->advance(300ms);
  EXPECT_EQ(server->requestCount("POST", "/gifts/" + std::to_string(gift.id) + "/recurring/cancel"), 0u) << "kept";
  world->tap(GiftRecurringPanel::kCancelKey);
  ASSERT_TRUE(world->settle([&] { return world->shows(GiftRecurringPanel::kConfirmKey); }));
  world->tap(GiftRecurringPanel::kConfirmKey);
  // The panel's text changes once the cancellation is answered, so the stored status can be read
  // right after it.
  ASSERT_TRUE(world->settle([&] { return world->showsText(world->tr("gift_recurring_state_canceled")); }));
  EXPECT_EQ(stored(gift.id)["recurring"]["status"], "canceled");
  EXPECT_FALSE(world->shows(GiftRecurringPanel::kCancelKey)) << "no longer cancelable";
}

}  // namespace
}  // namespace korvel::app
