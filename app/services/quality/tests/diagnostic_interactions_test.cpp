// The interactions the user makes on the app's content, as the diagnostics see them: a tap
// on a named control is recorded with its name, one on a plain area counted; activation
// keys on a focused control are recorded, other keys counted by what they do.

#include "app/services/quality/interactions/diagnostic_interactions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/tests/written_events.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/tests/material_test_support.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using json::Json;
using material_testing::key;

class DiagnosticInteractionsTest : public ::testing::Test {
 protected:
  DiagnosticInteractionsTest() {
    tester->pumpWidget(DiagnosticInteractions::create({.child = material_testing::themed(Column::create({
        .mainAxisSize = MainAxisSize::min,
        .children =
            {
                ElevatedButton::create({.key = key("button"),
                                        .onPressed = [] {},
                                        .autofocus = true,
                                        .child = Text::create({.data = "Connect"})}),
                GestureDetector::create({.onTap = [] {},
                                         .behavior = HitTestBehavior::opaque,
                                         .child = SizedBox::create({.key = key("card"), .width = 120, .height = 40})}),
                Switch::create({.key = key("switch"), .value = true, .onChanged = [](bool) {}}),
                SizedBox::create({.key = key("plain"), .width = 120, .height = 40}),
                SizedBox::create({.width = 240, .child = TextField::create({.key = key("field")})}),
            },
    }))}));
    tester->pumpAndSettle();
  }

  // The single "ui_interaction" events and, after a flush, the counted ones.
  std::vector<Json> recordedTaps() {
    std::vector<Json> out;
    for (const Json& e : recorded.events("ui_interaction")) {
      if (!e["props"].value("aggregated", false)) out.push_back(e["props"]);
    }
    return out;
  }
  std::vector<std::pair<std::string, std::string>> flushedCounts() {
    ClientDiagnostics::flushInteractionCounts();
    std::vector<std::pair<std::string, std::string>> out;
    for (const Json& e : recorded.events("ui_interaction")) {
      const Json& p = e["props"];
      if (p.value("aggregated", false)) {
        out.emplace_back(p["kind"].get<std::string>() + "/" + p["action"].get<std::string>(),
                         std::to_string(p["occurrence_count"].get<int>()));
      }
    }
    return out;
  }

  std::unique_ptr<WidgetTester> tester = material_testing::makeTester();
  toolkit::async::Executor::Scope scope{tester->executor()};
  testing::WrittenEvents recorded{tester->executor()};
};

TEST_F(DiagnosticInteractionsTest, ATapNamesTheControlUnderItAndAPlainAreaIsCounted) {
  const std::pair<const char*, const char*> cases[] = {
      {"button", "button"}, {"card", "tappable"}, {"switch", "toggle"}, {"field", "text_field"}};
  for (const auto& [name, control] : cases) tester->tap(find::byKey(key(name)));
  tester->tap(find::byKey(key("plain")));
  tester->pumpAndSettle();

  const std::vector<Json> taps = recordedTaps();
  std::string seen;
  for (const Json& t : taps) seen += t.value("control", "?") + " ";
  ASSERT_EQ(taps.size(), std::size(cases)) << seen << "/ counted: " << ::testing::PrintToString(flushedCounts());
  for (std::size_t i = 0; i < taps.size(); ++i) {
    EXPECT_EQ(taps[i]["control"], cases[i].second) << cases[i].first;
    EXPECT_EQ(taps[i]["action"], "tap");
    EXPECT_EQ(taps[i]["kind"], "touch");
  }
  EXPECT_EQ(flushedCounts(), (std::vector<std::pair<std::string, std::string>>{{"touch/pointer_down", "1"}}));
}

TEST_F(DiagnosticInteractionsTest, KeysAreRecordedOnAFocusedControlAndCountedOtherwise) {
  tester->sendKeyEvent(LogicalKey::enter);  // the button has the focus
  tester->sendKeyEvent(LogicalKey::tab);
  tester->sendKeyEvent(LogicalKey::character(U'a'));
  tester->tap(find::byKey(key("field")));
  tester->pumpAndSettle();
  tester->sendKeyEvent(LogicalKey::space);  // typed into the field
  tester->pumpAndSettle();

  const std::vector<Json> recordedKeys = [&] {
    std::vector<Json> out;
    for (const Json& p : recordedTaps()) {
      if (p["kind"] == "keyboard") out.push_back(p);
    }
    return out;
  }();
  ASSERT_EQ(recordedKeys.size(), 1u);
  EXPECT_EQ(recordedKeys[0]["action"], "activation");
  EXPECT_EQ(recordedKeys[0]["control"], "button");
  EXPECT_EQ(flushedCounts(), (std::vector<std::pair<std::string, std::string>>{
                                 {"keyboard/navigation", "1"}, {"keyboard/input", "2"}}));
}

}  // namespace
}  // namespace korvel::app
