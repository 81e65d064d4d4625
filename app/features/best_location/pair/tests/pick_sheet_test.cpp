// The pick sheet: what its search shows, and what a tap or a dismissal answers.

#include "app/features/best_location/pair/pick_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using Keys = std::vector<std::string>;

// Value keys are equal when their strings are equal, so a key made here finds the widget that was
// built with its own key of the same name.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The keys share the prefix "pkg-", so "pkg-3" matches pkg-31 alone: pkg-23 contains a 3, but not
// straight after the dash. The last label is Cyrillic for the case-folding check.
const std::vector<PickSheetItem> kItems = {
    {.flag = "DE", .key = "pkg-17", .label = "Germany · Frankfurt", .note = "Already yours", .right = "21 ms"},
    {.flag = "NL", .key = "pkg-23", .label = "Netherlands · Amsterdam"},
    {.flag = "RU", .key = "pkg-31", .label = "Россия · Москва"},
};

// Keeps the order of the items, so the comparison below also checks that filtering does not
// reorder them.
Keys keysOf(const std::vector<PickSheetItem>& items) {
  Keys keys;
  for (const PickSheetItem& item : items) keys.push_back(item.key);
  return keys;
}

TEST(PickSheetFilterTest, TheQueryIsTrimmedLowerCasedAndFoundInLabelNoteOrKey) {
  // A blank query trims to nothing and keeps the whole list. "FRANKFURT " becomes "frankfurt",
  // which is found in the lower-cased label of pkg-17.
  const std::pair<std::string, Keys> cases[] = {
      {"", {"pkg-17", "pkg-23", "pkg-31"}},
      {"   ", {"pkg-17", "pkg-23", "pkg-31"}},
      {"  ams", {"pkg-23"}},
      {"FRANKFURT ", {"pkg-17"}},
      {"pkg-3", {"pkg-31"}},         // the key is searched though not shown
      {"yours", {"pkg-17"}},         // so is the note
      {"МОСКВА", {"pkg-31"}},        // case folding beyond ASCII
      {"germany · frank", {"pkg-17"}},
      {"berlin", {}},
  };
  for (const auto& [query, keys] : cases) EXPECT_EQ(keysOf(filterPickItems(kItems, query)), keys) << "'" << query << "'";
}

class PickSheetTest : public ::testing::Test {
 protected:
  // Must run before open(), which dereferences the page context that the builder stores here.
  void show() {
    tester.pumpWidget(widget_testing::app(
        ui::Builder::create({.builder = [this](ui::BuildContext& context) -> ui::WidgetPtr {
          pageContext = &context;
          return ui::SizedBox::create({});
        }}),
        widget_testing::texts({{"best_location_custom_nothing", "Nothing found"}})));
  }
  // Answers while the future is still pending: settling only brings the sheet fully on screen, and
  // the test then acts on it to complete the future.
  toolkit::async::Future<std::optional<std::string>> open(std::optional<std::string> current = std::nullopt) {
    auto picked = pickSheet(*pageContext, {.items = kItems, .hint = "Search", .currentKey = current, .title = "Pick"});
    tester.pumpAndSettle();
    return picked;
  }
  bool shows(const std::string& name) { return !tester.elements(find::byKey(key(name))).empty(); }

  // The tester is declared before the scope, which is built from its executor. Members are
  // destroyed in reverse order, so the scope ends while the executor still exists.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  ui::BuildContext* pageContext = nullptr;
};

TEST_F(PickSheetTest, ATapAnswersTheItemsKeyAfterTheSearchNarrowedTheList) {
  show();
  auto picked = open();
  EXPECT_TRUE(shows("best-location-pick-pkg-17"));
  EXPECT_TRUE(shows("best-location-pick-pkg-23"));
  tester.enterText(find::byKey(key(PickSheet::kSearchKey)), " amst");
  tester.pump();
  EXPECT_FALSE(shows("best-location-pick-pkg-17"));
  ASSERT_TRUE(shows("best-location-pick-pkg-23"));
  tester.tap(find::byKey(key("best-location-pick-pkg-23")));
  tester.pumpAndSettle();
  // Checked with an ASSERT so that value() is not read from a future that is still pending.
  ASSERT_TRUE(picked.isReady());
  EXPECT_EQ(picked.value(), "pkg-23");
  EXPECT_FALSE(shows("best-location-pick-pkg-23")) << "the sheet closed";
}

TEST_F(PickSheetTest, NoMatchSaysSoAndADismissalAnswersNone) {
  show();
  // Opened with a current key, so the test can tell "nothing picked" from "the current item
  // again".
  auto picked = open("pkg-17");
  tester.enterText(find::byKey(key(PickSheet::kSearchKey)), "berlin");
  tester.pump();
  EXPECT_FALSE(tester.elements(find::text("Nothing found")).empty());
  // A tap on the shade above the sheet dismisses it.
  tester.tapAt({200, 20});
  tester.pumpAndSettle();
  ASSERT_TRUE(picked.isReady());
  // The dismissal completes the future with an empty optional; the caller is not left waiting.
  EXPECT_EQ(picked.value(), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
