// The trigger on the voice engine and the assistant's controller: what it says to readers
// while Zel listens, the icon of each state, the unread count's text, and that pressing it
// opens the panel and records "zel_opened" once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/assistant/voice/controls/tests/voice_screen_world.h"
#include "app/features/assistant/voice/trigger/zel_trigger.h"
#include "app/features/assistant/voice/trigger/zel_unread_badge.h"
#include "app/features/assistant/zel_controller.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;

// Checks the badge's text through plain calls, then drives a hosted trigger by way of the world's
// engine and the ZelController singleton. Each step changes one of them, settles, and then reads
// the semantics label or looks for an icon's key. The fixture closes the panel after each test
// because the singleton outlives it.
TEST(ZelUnreadBadgeTest, NineShowsAsNineAndTenAsNinePlus) {
  EXPECT_EQ(ZelUnreadBadge::countText(1), "1");
  EXPECT_EQ(ZelUnreadBadge::countText(9), "9");
  EXPECT_EQ(ZelUnreadBadge::countText(10), "9+");
  EXPECT_EQ(ZelUnreadBadge::countText(250), "9+");
}

class ZelTriggerTest : public VoiceScreenWorld {
 protected:
  void TearDown() override { ZelController::instance().close(); }
  std::vector<json::Json> byButton() {
    std::vector<json::Json> out;
    for (json::Json& e : events("zel_opened")) {
      // An event without a "via" reads as "" and is left out, like one sent for another way of
      // opening.
      if (e["props"].value("via", "") == "button") out.push_back(std::move(e));
    }
    return out;
  }
  std::string label() {
    ui::SemanticsTester semantics(tester);
    return semantics.find({.button = true}).config.label;
  }
};

TEST_F(ZelTriggerTest, TheStatusSaysWhatZelDoesAndPressingOpensThePanelAndRecordsItOnce) {
  host(ZelTrigger::create({}));
  EXPECT_EQ(label(), "Ask Zel");
  EXPECT_TRUE(ui::find::byKey(key("zel_trigger_sparkle")).exists());

  engine->dictate([](std::string) {}).ignore();
  settle();
  EXPECT_EQ(label(), "Ask Zel. Zel is listening…");
  EXPECT_TRUE(ui::find::byKey(key("zel_trigger_mic")).exists());
  engine->cancel().ignore();
  settle();
  EXPECT_EQ(label(), "Ask Zel");

  // Opens the panel without a press, so no "button" event is added; closing it again lets the tap
  // below start from a closed panel.
  ZelController::instance().openWithDraft("Why is my tunnel slow?");
  settle();
  EXPECT_TRUE(ui::find::byKey(key("zel_trigger_chevron_up")).exists()) << "the open panel";
  ZelController::instance().close();
  settle();

  tester.tap(ui::find::byKey(key(ZelTrigger::kKey)));
  settle();
  ASSERT_TRUE(ZelController::instance().isOpen());
  EXPECT_TRUE(ui::find::byKey(key("zel_trigger_chevron_up")).exists());
  std::vector<json::Json> opened = byButton();
  // Asserted rather than expected, because the next lines index the first event.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["props"]["via"], "button");
  EXPECT_EQ(opened[0]["props"]["screen"], "home");

  // The second tap toggles the panel shut, and the count stays at the one event from the first
  // tap.
  tester.tap(ui::find::byKey(key(ZelTrigger::kKey)));
  settle();
  EXPECT_FALSE(ZelController::instance().isOpen());
  EXPECT_EQ(byButton().size(), 1u) << "closing records nothing";
}

}  // namespace
}  // namespace korvel::app::testing
