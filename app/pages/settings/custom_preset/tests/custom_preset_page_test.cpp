// The custom preset page: what it gives back for what the user typed (normalised, split into
// networks and domains, each once), the field errors that keep it open, the built-in preset
// chips, the delete request and leaving without a result; and the targets field's reading.

#include "app/pages/settings/custom_preset/custom_preset_page.h"

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/custom_preset/custom_preset_targets.h"
#include "app/services/split_exits/split_tunnel_presets.h"
#include "app/services/split_tunnel/validation/split_target_validation.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The names all differ (h0.example, h1.example and so on), so the list stands for exactly n
// distinct targets.
std::vector<std::string> repeated(std::size_t n) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < n; ++i) lines.push_back("h" + std::to_string(i) + ".example");
  return lines;
}

// Covers the reading of the field without a page: each kind of separator, runs of them at both
// ends, and spellings that become equal only after normalisation.
TEST(CustomPresetTargetsTest, ReadsEveryKindOfSeparatorAndKeepsFirstNormalisedOccurrences) {
  EXPECT_EQ(customPresetLines("a.example,b.example;c.example d.example\te.example\nf.example"),
            (std::vector<std::string>{"a.example", "b.example", "c.example", "d.example", "e.example", "f.example"}));
  // Three spellings, with capitals and a trailing dot, fold into one line, and the mixed
  // separators around them leave no empty lines.
  EXPECT_EQ(customPresetLines(" ,;A.Example. a.example\n\n;;a.EXAMPLE "), (std::vector<std::string>{"a.example"}));
  EXPECT_TRUE(customPresetLines(" , ; \n").empty());
  // Invalid pieces stay, normalised, so the error can name the first one.
  EXPECT_EQ(customPresetLines("ok.example BAD_HOST"), (std::vector<std::string>{"ok.example", "bad_host"}));
}

// Calls the check directly, so the lines are taken as already normalised. The limit is inclusive:
// 4096 lines pass and 4097 do not. In the row with several bad lines, "localhost" is reported
// because it comes first, not because it is worse than the others.
TEST(CustomPresetTargetsTest, TheFieldErrorOfATable) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::optional<CustomPresetTargetsError> error;
  };
  const std::vector<Case> cases = {
      {"none", {}, CustomPresetTargetsError{.key = "location_split_invalid"}},
      {"one", {"a.example"}, std::nullopt},
      {"the limit", repeated(4096), std::nullopt},
      {"one too many", repeated(4097), CustomPresetTargetsError{.key = "location_split_invalid"}},
      {"the first invalid in order",
       {"a.example", "localhost", "https://b.example", "10.0.0.0/33"},
       CustomPresetTargetsError{.key = "location_split_invalid_line", .line = "localhost"}},
      {"a port", {"a.example:443"}, CustomPresetTargetsError{.key = "location_split_invalid_line", .line = "a.example:443"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares key and line together, so a count error that carried a line would fail too.
    EXPECT_EQ(customPresetTargetsError(c.lines, 4096), c.error);
  }
}

TEST(CustomPresetTargetsTest, AChipAddsWhatIsNotThereYetInItsOrder) {
  // "A.example." normalises to a.example, which is there already, and so is b.example; only
  // c.example and d.example are added. The existing lines keep their own order, b before a, so
  // nothing is sorted.
  EXPECT_EQ(mergeCustomPresetLines({"b.example", "a.example"}, {"A.example.", "c.example", "b.example", "d.example"}),
            (std::vector<std::string>{"b.example", "a.example", "c.example", "d.example"}));
  EXPECT_EQ(joinCustomPresetLines({"a.example", "10.0.0.0/8"}), "a.example\n10.0.0.0/8");
}

// The page pushed over a plain home route, with its result kept.
class CustomPresetPageTest : public ::testing::Test {
 protected:
  // A home route has to be up before open(), so that the page has something to return to when it
  // pops.
  CustomPresetPageTest() : screen(ScreenLook{"en", 1}, {420, 1400}) {
    screen.show(ui::SizedBox::create({}));
    screen.tester().pumpAndSettle();
  }
  // The page is looked at through the program's texts and fonts.
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }

  // Pushes the page and keeps the future of its result. Each call replaces `result`, so a test
  // that opens the page twice must read the first result before the second call.
  void open(std::optional<TrafficPreset> preset = std::nullopt, bool withDelete = false) {
    std::function<void()> onDelete;
    // Left empty otherwise, which is how the page learns that there is no delete action.
    if (withDelete) onDelete = [this] { ++deleteRequests; };
    ui::NavigatorState& navigator = tester().state<ui::NavigatorState>(find::byType<ui::Navigator>());
    // The same route name and page as in the app, pushed on the navigator directly because the
    // test keeps the future instead of awaiting it.
    result = navigator.push(MyNavigator::rightRoute(
        CustomPresetPage::kRouteName, CustomPresetPage::create({.preset = std::move(preset), .onDelete = std::move(onDelete)})));
    tester().pumpAndSettle();
  }

  ui::WidgetTester& tester() { return screen.tester(); }
  // Replaces what the field held and does not append to it: typing "New" over "Old" leaves "New".
  void type(const char* fieldKey, const std::string& text) {
    tester().enterText(find::byKey(keyed(fieldKey)), text);
    tester().pumpAndSettle();
  }
  void tap(const std::string& key) {
    tester().tap(find::byKey(keyed(key)));
    tester().pumpAndSettle();
  }
  bool closed() { return result.isReady(); }
  // Meant for a page that has closed. Closing without a result gives none, so tests check closed()
  // first to tell that from a page still open.
  std::optional<TrafficPreset> returned() { return ui::routeResultAs<TrafficPreset>(result.value()); }
  bool shows(const std::string& text) { return !tester().elements(find::text(text, true)).empty(); }
  // Reads the controller of the editable text inside the keyed field, so a label, hint or error
  // cannot be mistaken for typed text.
  std::string fieldText(const char* fieldKey) {
    return tester()
        .widget<ui::EditableText>(find::descendant(find::byKey(keyed(fieldKey)), find::byType<ui::EditableText>()))
        .props.controller->text();
  }

  AppScreen screen;
  // Ready once the page has closed, whether or not it gave a preset.
  toolkit::async::Future<std::any> result;
  int deleteRequests = 0;
};

// Follows one save from the typed text to the returned preset, with the forms a user may enter:
// capitals, a trailing dot, a duplicate, a bare address, a network with host bits, a bracketed
// IPv6 address and a wildcard.
TEST_F(CustomPresetPageTest, SavesTheNormalisedTargetsAsNetworksAndDomains) {
  open();
  type(CustomPresetPage::kNameFieldKey, "  Work  ");
  type(CustomPresetPage::kTargetsFieldKey,
       "Intranet.Example., intranet.example; 203.0.113.7 10.1.2.3/8\n[2001:db8::1] *.corp.example");
  // The same conversion as in the page's id, read from the tester's clock, so the numbers can be
  // compared directly.
  const auto micros = [this] {
    return std::chrono::duration_cast<std::chrono::microseconds>(tester().executor().clock().wallNow().time_since_epoch())
        .count();
  };
  // The clock is read just before and just after the tap, with no pump in between, so the range
  // encloses the moment the id was made.
  const auto before = micros();
  tester().tap(find::byKey(keyed(CustomPresetPage::kSaveKey)));
  const auto after = micros();
  tester().pumpAndSettle();


  ASSERT_TRUE(closed());
  const std::optional<TrafficPreset> preset = returned();
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->name, "Work");
  EXPECT_EQ(preset->networks, (std::vector<std::string>{"203.0.113.7/32", "10.0.0.0/8", "2001:db8::1/128"}));
  // Two spellings of the intranet name give one domain. The wildcard's stored form is taken from
  // normalizeTarget(), so this test does not fix that form itself.
  EXPECT_EQ(preset->domains, (std::vector<std::string>{"intranet.example", normalizeTarget("*.corp.example")}));
  EXPECT_TRUE(preset->names.empty());
  EXPECT_EQ(preset->networkCount, 0);
  // A new preset is named by the wall time of the app's clock, in microseconds.
  ASSERT_EQ(preset->id.rfind("custom:", 0), 0u);
  // Skips the 7 characters of "custom:" and leaves the number.
  const long long id = std::stoll(preset->id.substr(7));
  EXPECT_GE(id, before);
  EXPECT_LE(id, after);
}

// Each row opens a page of its own, so no error or text is carried over from the row before. The
// row with both fields empty shows that the two errors appear together.
TEST_F(CustomPresetPageTest, FieldErrorsKeepThePageOpen) {
  struct Case {
    const char* name;
    std::string nameText;
    std::string targets;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"blank name", "   ", "a.example", {"Enter a name"}},
      {"no target", "Mine", " , ", {"Enter between 1 and 4096"}},
      {"both", "", "", {"Enter a name", "Enter between 1 and 4096"}},
      // The first invalid entry is named after normalisation.
      {"an invalid entry", "Mine", "ok.example BAD_HOST other_bad", {"Not a domain, address or network: bad_host"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    type(CustomPresetPage::kNameFieldKey, c.nameText);
    type(CustomPresetPage::kTargetsFieldKey, c.targets);
    tap(CustomPresetPage::kSaveKey);
    EXPECT_FALSE(closed());
    for (const std::string& text : c.shown) EXPECT_TRUE(shows(text)) << text;
    // The refused save left the page open, so it is popped by hand; otherwise the next row would
    // put a second page above it and the keys would match twice.
    MyNavigator::pop(tester().element(find::byKey(keyed(CustomPresetPage::kSaveKey))));
    tester().pumpAndSettle();
  }
}

// Changes only the name, so the id in the result shows that an edited preset is not given a new
// one.
TEST_F(CustomPresetPageTest, EditingKeepsTheIdAndStartsFromThePreset) {
  TrafficPreset edited{.id = "custom:17", .name = "Old", .networks = {"10.0.0.0/8"}, .domains = {"a.example"}};
  open(edited);
  // Networks stand above domains, one per line, as initState() joins them.
  EXPECT_EQ(fieldText(CustomPresetPage::kTargetsFieldKey), "10.0.0.0/8\na.example");
  EXPECT_TRUE(shows("Edit list"));
  EXPECT_TRUE(tester().elements(find::byKey(keyed(CustomPresetPage::kDeleteKey))).empty())
      << "no delete without the opener's action";
  type(CustomPresetPage::kNameFieldKey, "New");
  tap(CustomPresetPage::kSaveKey);
  ASSERT_TRUE(closed());
  ASSERT_TRUE(returned());
  EXPECT_EQ(returned()->id, "custom:17");
  EXPECT_EQ(returned()->name, "New");
}

TEST_F(CustomPresetPageTest, TwoNewPresetsGetTwoIds) {
  open();
  type(CustomPresetPage::kNameFieldKey, "One");
  type(CustomPresetPage::kTargetsFieldKey, "a.example");
  tap(CustomPresetPage::kSaveKey);
  // Read now because the next open() replaces `result`.
  const std::string first = returned().value().id;
  // Ids are made from the time, so the clock has to move between two saves: one millisecond is
  // 1000 microseconds.
  tester().pump(std::chrono::milliseconds(1));
  open();
  type(CustomPresetPage::kNameFieldKey, "Two");
  type(CustomPresetPage::kTargetsFieldKey, "b.example");
  tap(CustomPresetPage::kSaveKey);
  EXPECT_NE(returned().value().id, first);
}

TEST_F(CustomPresetPageTest, ChipsFillTheNameOnceAndAddTheirTargets) {
  // Taken from the app's own list, so the expected name and targets follow the preset if it is
  // edited.
  const SplitTunnelPreset* youtube = findSplitTunnelPreset("youtube");
  ASSERT_TRUE(youtube);
  open();
  for (const char* id : {"ru_banks_marketplaces_direct", "ir_banks_services_direct", "blocked_media_ai_vpn",
                         "lan_corporate_direct", "ozon", "wildberries", "gosuslugi", "youtube", "yandex_kinopoisk"}) {
    // At least these built-in presets must have a chip; further chips do not fail the test.
    EXPECT_FALSE(tester().elements(find::byKey(keyed(std::string(CustomPresetPage::kChipKeyPrefix) + id))).empty()) << id;
  }
  const std::string chip = std::string(CustomPresetPage::kChipKeyPrefix) + "youtube";

  // On an empty page: the chip's name and its list.
  tap(chip);
  EXPECT_EQ(fieldText(CustomPresetPage::kNameFieldKey), screen.texts()->tr(youtube->nameKey));
  // The expected text goes through the same merge and join as the page, starting from no lines, so
  // it holds however the preset spells its targets.
  EXPECT_EQ(fieldText(CustomPresetPage::kTargetsFieldKey), joinCustomPresetLines(mergeCustomPresetLines({}, youtube->targets)));
  // Again: nothing changes.
  const std::string once = fieldText(CustomPresetPage::kTargetsFieldKey);
  // The name is no longer blank and each target is already listed, so the second tap has nothing
  // to add.
  tap(chip);
  EXPECT_EQ(fieldText(CustomPresetPage::kTargetsFieldKey), once);

  // Typed text is rewritten one per line, the chip's targets below; a typed name stays.
  type(CustomPresetPage::kNameFieldKey, "Mine");
  // The capital A and the comma show that the typed part is normalised and rewritten as well, not
  // just extended.
  type(CustomPresetPage::kTargetsFieldKey, "A.example,b.example");
  tap(chip);
  EXPECT_EQ(fieldText(CustomPresetPage::kNameFieldKey), "Mine");
  EXPECT_EQ(fieldText(CustomPresetPage::kTargetsFieldKey),
            joinCustomPresetLines(mergeCustomPresetLines({"a.example", "b.example"}, youtube->targets)));
}

TEST_F(CustomPresetPageTest, DeleteAsksTheOpenerAndClosesWithoutAResult) {
  // With a preset and an action both given, the delete button is there to tap.
  open(TrafficPreset{.id = "custom:5", .name = "Five", .domains = {"a.example"}}, true);
  tap(CustomPresetPage::kDeleteKey);
  // Exactly one request per tap; the page only reports it, and the missing result below shows that
  // no preset came back with it.
  EXPECT_EQ(deleteRequests, 1);
  ASSERT_TRUE(closed());
  EXPECT_FALSE(returned());
}

TEST_F(CustomPresetPageTest, BackReturnsNothing) {
  open();
  type(CustomPresetPage::kNameFieldKey, "Unsaved");
  // Pops through the navigator from a context inside the page. The typed name must not reach the
  // result, because only save() builds a preset.
  MyNavigator::pop(tester().element(find::byKey(keyed(CustomPresetPage::kSaveKey))));
  tester().pumpAndSettle();
  ASSERT_TRUE(closed());
  EXPECT_FALSE(returned());
}

// Screenshots of the page, new and with an error, in every look.
TEST(CustomPresetPageScreensTest, NewAndInvalid) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // A new screen for each look, so no text or error of one look shows in the next.
    AppScreen screen(look, {420, 1300});
    screen.show(CustomPresetPage::create({}));
    screen.tester().pumpAndSettle();
    // The name is left empty, so the save is refused for both fields and the picture holds both
    // errors. A valid entry would close the page before it could be taken.
    screen.tester().enterText(find::byKey(keyed(CustomPresetPage::kTargetsFieldKey)), "a.example, bad_host");
    screen.tester().tap(find::byKey(keyed(CustomPresetPage::kSaveKey)));
    screen.tester().pumpAndSettle();
    // Images may finish loading after the last frame has settled, so the picture waits for them.
    screen.waitForImages();
    screen.screenshot("custom_preset_page");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
