// The free notifications-required dialog: its texts in each language with the shared price,
// the two status rows, what each way out answers and runs (and that the dialog is gone
// before an action runs), and screenshots in English and Arabic
// (test_output/screens/free_notifications_required_dialog_<look>.png).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/free/notifications_required/free_notifications_required_dialog.h"
#include "app/widgets/free/notifications_required/free_notifications_required_texts.h"
#include "app/widgets/service_status_colors.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The finder compares keys by their string value, so a key made here matches the one the dialog
// gave its own widget.
ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Only the monthly shared sum is filled in beside the currency. The currency stays "EUR" even
// where a case passes "¥14" or "$2.49", so the expected texts hold only while the sum is quoted as
// written and not formatted from the currency.
FreeUpsell upsellWithSharedMonth(std::string price) {
  FreeUpsell upsell;
  upsell.currency = "EUR";
  upsell.sharedMonth = std::move(price);
  return upsell;
}

// Puts an empty page on screen and opens the dialog above it. The page's builder keeps a pointer
// to this object, so an opener must stay where it was constructed and not be copied or moved.
struct Opener {
  explicit Opener(const ScreenLook& look, ui::Size size = {460, 1200}) : screen(look, size) {
    // Keeps the context of a widget inside the page, which `open` needs to find the navigator.
    // This runs in the constructor's body, after `at` got its null initial value, so the stored
    // pointer is not overwritten.
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& context) {
      at = &context;
      return ui::SizedBox::create({});
    }}));
  }
  // Settling after the call lets the opening animation end, so that the next tap or lookup meets
  // the dialog in its final place. The future returned is still pending then; it completes when
  // the dialog closes.
  toolkit::async::Future<std::optional<bool>> open(FreeNotificationsRequiredDialogProps props) {
    auto result = showFreeNotificationsRequiredDialog(*at, std::move(props));
    screen.tester().pumpAndSettle();
    return result;
  }
  void tap(const std::string& name) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  bool dialogShown() const { return ui::find::byKey(key(FreeNotificationsRequiredDialog::kKey)).exists(); }
  AppScreen screen;
  ui::BuildContext* at = nullptr;
};

// Runs the price and the texts together, as one chain: a monthly sum of "2,49 €" comes out of the
// price function unchanged and lands in the Russian button as "SHARED (2,49 €/мес.)". No upsell at
// all and an upsell without that sum must both end at "$1.99".
TEST(FreeNotificationsRequiredTextsTest, LanguageAndPricePickTheTexts) {
  struct Case {
    const char* language;
    std::optional<FreeUpsell> upsell;
    std::string title;
    std::string sharedButton;
    // Only a fragment of the body, the one holding the price, so the rest of the body can be
    // reworded without touching the cases.
    std::string bodyPart;
  };
  const std::vector<Case> cases = {
      {"en", std::nullopt, "Enable Push & Email notifications to use the FREE plan",
       "Choose SHARED ($1.99/mo) — no conditions", "SHARED from $1.99/mo"},
      {"uk", std::nullopt, "Enable Push & Email notifications to use the FREE plan",
       "Choose SHARED ($1.99/mo) — no conditions", "SHARED from $1.99/mo"},
      {"ru", upsellWithSharedMonth("2,49 €"), "Для работы тарифа FREE включите Push и Email-уведомления",
       "Выбрать SHARED (2,49 €/мес.) — без условий", "SHARED от 2,49 €/мес."},
      {"zh", upsellWithSharedMonth("¥14"), "开启 Push 与邮件通知以启用 FREE 套餐", "选择 SHARED (¥14/月) — 无通知限制",
       "SHARED ¥14/月"},
      // An upsell without a monthly shared sum quotes the fixed price.
      {"de", FreeUpsell{}, "Enable Push & Email notifications to use the FREE plan",
       "Choose SHARED ($1.99/mo) — no conditions", "SHARED from $1.99/mo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const FreeNotificationsRequiredTexts texts =
        freeNotificationsRequiredTexts(c.language, freeNotificationsSharedPrice(c.upsell));
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.sharedButton, c.sharedButton);
    EXPECT_NE(texts.body.find(c.bodyPart), std::string::npos) << texts.body;
  }
}

// Here the language comes from the screen's locale and not from an argument, so this covers the
// dialog's own choice of texts.
TEST(FreeNotificationsRequiredDialogTest, ShowsTheTextsOfTheLocale) {
  struct Case {
    const char* language;
    std::string badge;
    std::string personal;
  };
  const std::vector<Case> cases = {
      // A language other than Russian and Chinese (Ukrainian among them): English.
      {"de", "FREE PLAN CONDITION · PUSH + EMAIL", "Try PERSONAL (up to 400 Mbps, dedicated IP)"},
      {"zh", "FREE 套餐条件 · PUSH + 邮件通知", "体验 PERSONAL（最高 400 Mbps，独立 IP）"},
      {"ru", "УСЛОВИЕ ТАРИФА FREE · PUSH + EMAIL", "Попробовать PERSONAL (до 400 Мбит/с, свой IP)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Opener opener({c.language, 1});
    // The answer is of no interest here; the dialog stays open until the opener is destroyed at
    // the end of the round.
    opener.open({}).ignore();
    EXPECT_TRUE(ui::find::text(c.badge).exists());
    EXPECT_TRUE(ui::find::text(c.personal).exists());
  }
  Opener english({"en", 1});
  english.open({}).ignore();
  EXPECT_TRUE(ui::find::text("Choose SHARED ($1.99/mo) — no conditions").exists()) << "no upsell: the fixed price";
  // The phrase is a part of the longer body text, unlike the button label above, which is matched
  // whole.
  EXPECT_TRUE(ui::find::text("SHARED from $1.99/mo", true).exists());
}

// One channel is on and the other off, so swapped rows or a shared flag would fail the checks.
TEST(FreeNotificationsRequiredDialogTest, StatusRowsShowEachChannel) {
  Opener opener({"en", 1});
  opener.open({.pushEnabled = true, .emailEnabled = false}).ignore();
  // The key must sit on the Container that draws the border: the cast is unchecked, and the
  // decoration and its border are read without a test for null. Moving the key to another kind of
  // widget breaks this helper.
  auto rowBorder = [](const char* row) {
    const ui::Finder found = ui::find::byKey(key(row));
    const auto& box = static_cast<const ui::Container&>(*found.first().evaluate().at(0)->widget());
    // The alpha is forced to opaque, so a translucent border still equals the status color it was
    // made from.
    return box.props.decoration->border->top.color.withAlpha(0xFF);
  };
  const std::string push = FreeNotificationsRequiredDialog::kPushRowKey;
  const std::string email = FreeNotificationsRequiredDialog::kEmailRowKey;
  // The search stays inside the chip of one row, so the same word elsewhere in the dialog cannot
  // satisfy it.
  EXPECT_TRUE(ui::find::descendant(ui::find::byKey(key(push + "-chip")), ui::find::text("Enabled")).exists());
  EXPECT_TRUE(ui::find::descendant(ui::find::byKey(key(email + "-chip")), ui::find::text("Disabled")).exists());
  EXPECT_EQ(rowBorder(FreeNotificationsRequiredDialog::kPushRowKey), ServiceStatusColors::active);
  EXPECT_EQ(rowBorder(FreeNotificationsRequiredDialog::kEmailRowKey), ServiceStatusColors::suspended);
}

TEST(FreeNotificationsRequiredDialogTest, EveryWayOutAnswersAndRunsItsAction) {
  struct Case {
    const char* name;
    std::string exit;  // the key tapped; "outside": a tap beside the dialog
    // Three answers are told apart: true for enabling, false for the other buttons, and no value
    // when the dialog is dismissed from outside.
    std::optional<bool> result;
    std::string ran;
  };
  const std::vector<Case> cases = {
      {"close", FreeNotificationsRequiredDialog::kCloseKey, false, ""},
      {"enable", FreeNotificationsRequiredDialog::kEnableKey, true, "enable"},
      {"shared", FreeNotificationsRequiredDialog::kSharedKey, false, "shared"},
      {"personal", FreeNotificationsRequiredDialog::kPersonalKey, false, "personal"},
      {"outside", "outside", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opener opener({"en", 1});
    std::string ran;
    // Whether the dialog's route was still open when the action ran.
    bool shownWhenRun = true;
    // Makes a callback that records its name and whether a route could still be popped. The name
    // is captured by value, since the parameter is gone once this returns; the rest are locals
    // that live until the end of the round.
    auto action = [&](const char* name) {
      return [&ran, &shownWhenRun, &opener, name] {
        // Appending, not assigning, makes a second run visible: "enableenable" would not equal
        // "enable".
        ran += name;
        // The page is the bottom route, so nothing can be popped once the dialog's route has gone.
        shownWhenRun = ui::Navigator::of(*opener.at).canPop();
      };
    };
    auto result = opener.open(
        {.onEnable = action("enable"), .onShared = action("shared"), .onPersonal = action("personal")});
    ASSERT_TRUE(opener.dialogShown());
    if (c.exit == "outside") {
      // A point in the corner of the 460 x 1200 screen, beside the dialog.
      opener.screen.tester().tapAt({3, 3});
      opener.screen.tester().pumpAndSettle();
    } else {
      opener.tap(c.exit);
    }
    // Has to hold before the next line reads the value, hence an assertion that ends the test.
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.value(), c.result);
    EXPECT_EQ(ran, c.ran);
    // Closing and tapping outside run no action, so the flag would still have its initial true.
    if (!ran.empty()) {
      EXPECT_FALSE(shownWhenRun) << "the dialog closes before the action runs";
    }
    EXPECT_FALSE(opener.dialogShown());
  }
}

TEST(FreeNotificationsRequiredDialogScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    Opener opener(look, {400, 720});
    opener.open({.pushEnabled = true, .emailEnabled = false, .upsell = upsellWithSharedMonth("$2.49")}).ignore();
    // Images load after the first frames; without the wait they could be absent from the picture.
    opener.screen.waitForImages();
    opener.screen.screenshot("free_notifications_required_dialog");
    opener.screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
