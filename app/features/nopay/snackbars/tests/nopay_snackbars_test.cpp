// The test drive's short messages: which id, text and duration each one carries, their
// texts in every shipped language, how they show and are recorded through the page's
// messenger (and not at all without one), and how they look in English and Arabic.

#include "app/features/nopay/snackbars/nopay_snackbars.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace toolkit::ui;
using Named = std::map<std::string, std::string, std::less<>>;

// One built message beside the values expected of it. The id and key are spelled out again here,
// so a change in a builder shows up as a difference.
struct SnackCase {
  const char* name;
  NopaySnack snack;
  const char* id;
  const char* key;
  Named args;
  std::chrono::milliseconds duration;
};

// Covers each builder, with both home values and, for the failed pair, with and without a wanted
// country. A new builder or wording needs a row here to be checked by both tests that walk this
// table.
std::vector<SnackCase> snackCases() {
  return {
      {"pair, home", NopaySnack::pairConnected(true), "pair_connected", "nopay.a.snack_pair", {}, 4s},
      {"pair, near", NopaySnack::pairConnected(false), "pair_connected", "nopay.a.snack_pair_near", {}, 4s},
      {"single, home", NopaySnack::pairFailedSingle("Finland", true, std::nullopt), "pair_failed_single",
       "nopay.a2c.snack_entry_failed", {{"country", "Finland"}}, 4s},
      {"single, near", NopaySnack::pairFailedSingle("Finland", false, std::nullopt), "pair_failed_single",
       "nopay.a2c.snack_entry_failed_near", {{"country", "Finland"}}, 4s},
      {"single instead of the wanted one, home", NopaySnack::pairFailedSingle("Finland", true, "Japan"),
       "pair_failed_single", "nopay.a2c.snack_entry_failed_other", {{"country", "Finland"}, {"wanted", "Japan"}}, 7s},
      {"single instead of the wanted one, near", NopaySnack::pairFailedSingle("Finland", false, "Japan"),
       "pair_failed_single", "nopay.a2c.snack_entry_failed_other_near",
       {{"country", "Finland"}, {"wanted", "Japan"}}, 7s},
      {"exit changed", NopaySnack::exitChanged("Finland", "Japan"), "exit_changed", "nopay.a2c.snack_exit_changed",
       {{"country", "Finland"}, {"wanted", "Japan"}}, 7s},
      {"keep failed", NopaySnack::keepFailed(), "keep_failed", "nopay.a.snack_keep_failed", {}, 4s},
      {"keep busy", NopaySnack::keepBusy(), "keep_busy", "nopay.a.snack_keep_busy", {}, 4s},
      {"permission", NopaySnack::permissionDenied(), "permission_denied", "nopay.a.snack_permission", {}, 4s},
      {"restored", NopaySnack::restored(65), "restored", "nopay.a.snack_restored", {{"time", "01:05"}}, 4s},
      {"own service", NopaySnack::ownService(), "own_service", "nopay.a.snack_own_service", {}, 10s},
  };
}

TEST(NopaySnackTest, EachMessageCarriesItsIdTextAndDuration) {
  for (const SnackCase& c : snackCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.snack.id, c.id);
    EXPECT_EQ(c.snack.key, c.key);
    // The whole map is compared, so an argument too many fails just as a missing one does.
    EXPECT_EQ(c.snack.args.named(), c.args);
    EXPECT_EQ(c.snack.duration, c.duration);
  }
  struct Clock {
    std::optional<std::int64_t> seconds;
    const char* text;
  };
  // The edges of the clock: negative and missing times count as zero, 59 stays below a minute,
  // 3600 reads "60:00" because there are no hours, and 6000 needs three digits for its minutes.
  for (const Clock& c : {Clock{65, "01:05"}, Clock{0, "00:00"}, Clock{-5, "00:00"}, Clock{std::nullopt, "00:00"},
                         Clock{59, "00:59"}, Clock{3600, "60:00"}, Clock{6000, "100:00"}}) {
    EXPECT_EQ(NopaySnack::restored(c.seconds).args.named().at("time"), c.text) << c.text;
  }
}

TEST(NopaySnackTest, EveryLanguageHasEachTextWithItsPlaceholders) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const char* language : {"ar", "de", "en", "es", "fr", "id", "it", "pt", "ru", "tr", "ur", "zh"}) {
    SCOPED_TRACE(language);
    std::shared_ptr<const toolkit::l10n::Localizations> texts = screen_testing::shippedTexts(language);
    for (const SnackCase& c : snackCases()) {
      const std::string* text = texts->find(c.key);
      // Fatal because the text is dereferenced below; the first missing text therefore ends the
      // test, leaving later languages unchecked in that run.
      ASSERT_NE(text, nullptr) << c.key;
      // Messages without a button have an empty action key and nothing to look up.
      if (!c.snack.actionKey.empty()) {
        EXPECT_NE(texts->find(c.snack.actionKey), nullptr) << c.snack.actionKey;
      }
      // A translation must name its placeholders exactly as the builder names the arguments, for
      // example "{country}"; a translated or misspelled name would never be filled in.
      for (const auto& [name, value] : c.args) {
        EXPECT_NE(text->find("{" + name + "}"), std::string::npos) << c.key << " lacks {" << name << "}";
      }
    }
  }
}

// A page under the shipped English texts, with or without a messenger above it; the page's
// context is kept for the calls.
class NopaySnackbarsTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }

  // Has to run before a test uses pageContext, which is set only when the builder runs. The
  // builder sits below the messenger, so a lookup from its context can find it.
  void show(bool withMessenger) {
    WidgetPtr page = Builder::create({.builder = [this](BuildContext& context) {
      pageContext = &context;
      return SizedBox::expand();
    }});
    screen.showBare(withMessenger ? SnackBarMessenger::create({.child = page}) : page);
    screen.tester().pump();
  }
  // Appends to recorded in call order, which lets the tests check the sequence as well as the ids.
  NopaySnackLog log() {
    return [this](const std::string& id) { recorded.push_back(id); };
  }
  // The prefix is written out instead of taken from kKeyPrefix, so changing that constant fails
  // here.
  bool shown(const std::string& id) {
    return find::byKey(ValueKey<std::string>::make("nopay-snackbar-" + id)).exists();
  }

  screen_testing::AppScreen screen{{"en", 1}, {400, 300}};
  BuildContext* pageContext = nullptr;
  std::vector<std::string> recorded;
};

// Follows one long message from start to end, then two short ones sent back to back, to show that
// durations are kept and that the second waits for the first.
TEST_F(NopaySnackbarsTest, AMessageShowsItsTextForItsDurationAndIsRecorded) {
  show(true);
  NopaySnackbars::pairFailedSingle(*pageContext, log(), "Finland", true, "Japan");
  screen.tester().pump(300ms);
  EXPECT_TRUE(shown("pair_failed_single"));
  EXPECT_TRUE(find::text("The entry in your country did not work and Japan was not available. Connected with one VPN "
                         "in Finland.")
                  .exists());
  EXPECT_EQ(recorded, std::vector<std::string>{"pair_failed_single"});
  // Seven seconds on screen: still there before, gone after it slid out.
  screen.tester().pump(6500ms);
  EXPECT_TRUE(shown("pair_failed_single"));
  screen.tester().pump(800ms);
  EXPECT_FALSE(shown("pair_failed_single"));

  // Both are sent without a pump between them: the first shows at once and the second is queued.
  NopaySnackbars::restored(*pageContext, log(), 65);
  NopaySnackbars::keepBusy(*pageContext, log());
  screen.tester().pump(300ms);
  EXPECT_TRUE(find::text("Your test is still on: 01:05 left.").exists());
  // At 4.8 s in total the first message's four seconds are over and the queued one has taken its
  // place, still within its own four.
  screen.tester().pump(4500ms);
  EXPECT_FALSE(shown("restored")) << "four seconds for the messages without a wanted country";
  EXPECT_TRUE(shown("keep_busy"));
  // The ids stand in the order of the calls, one entry for each message.
  EXPECT_EQ(recorded, (std::vector<std::string>{"pair_failed_single", "restored", "keep_busy"}));
  screen.expectCleanAssets();
}

TEST_F(NopaySnackbarsTest, WithoutAMessengerNothingIsShownOrRecorded) {
  show(false);
  // The overload taking a snack is called directly because the named helpers return nothing; the
  // next call checks that a helper stays silent too.
  EXPECT_FALSE(NopaySnackbars::show(*pageContext, log(), NopaySnack::keepFailed()));
  NopaySnackbars::permissionDenied(*pageContext, log());
  // Gives a bar the same time to appear as in the test above, so its absence means something.
  screen.tester().pump(300ms);
  EXPECT_FALSE(shown("keep_failed"));
  EXPECT_FALSE(shown("permission_denied"));
  EXPECT_TRUE(recorded.empty());
}

TEST(NopaySnackbarsScreensTest, TheMessagesInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  struct Shot {
    const char* name;
    std::function<void(BuildContext&)> call;
  };
  // The empty logs mean nothing is recorded here. 754 seconds read as "12:34", and the own service
  // message gets a callback that does nothing, since without one its button would be left out of
  // the picture.
  const Shot shots[] = {
      {"nopay_snack_single_other",
       [](BuildContext& c) { NopaySnackbars::pairFailedSingle(c, {}, "Finland", false, "Japan"); }},
      {"nopay_snack_restored", [](BuildContext& c) { NopaySnackbars::restored(c, {}, 754); }},
      {"nopay_snack_own_service", [](BuildContext& c) { NopaySnackbars::ownService(c, {}, [] {}); }},
  };
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    for (const Shot& shot : shots) {
      // A new screen for each picture keeps one message from queuing behind the last.
      AppScreen screen(look, {400, 200});
      BuildContext* context = nullptr;
      screen.showBare(SnackBarMessenger::create({.child = Builder::create({.builder = [&](BuildContext& c) {
                                                   context = &c;
                                                   return SizedBox::expand();
                                                 }})}));
      // Makes sure the builder has run and filled in context before it is dereferenced.
      screen.tester().pump();
      shot.call(*context);
      // Long enough for the bar to be in place and far below the shortest duration of four
      // seconds.
      screen.tester().pump(600ms);
      screen.screenshot(shot.name);
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
