// The port edit sheet through the tester: the live check of the typed port (refusals, the
// same port, a free port, digits only), conflicts with the fixes they offer (swap, move,
// manual with its own check, another port for this slot), what "ports_done" answers, a
// dismissal, and the sheet's screenshots in English and Arabic.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_rules.h"
#include "app/pages/settings/protocol_ports/detail/tests/detail_test_screen.h"

namespace korvel::app {
namespace {

using namespace detail_testing;
using enum ProtocolKind;

// Each test drives a real sheet through DetailScreen: it opens the sheet for one kind and slot
// index, types or taps, reads what the widgets show, and takes the saved plan from answered() once
// Done has closed the sheet. Expected plans, and most ports in the fix tests, come from calling
// check, suggest and apply on the same starting plan, so the tests compare the sheet with the
// plan's own rules. canSavePortEdit is tested apart as a plain table without a screen. The last
// test only takes screenshots.
class PortEditSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }

  // The plan the sheet answered; fails when it answered none or is still open.
  PortPlan answered() {
    // EXPECT does not end the function, and ASSERT cannot be used in one that returns a value, so
    // the next line repeats the condition before value() is read. The outer optional is empty
    // until openSheet has run; the inner one is empty when the sheet closed without a plan.
    EXPECT_TRUE(screen.sheetResult && screen.sheetResult->isReady());
    if (!screen.sheetResult || !screen.sheetResult->isReady()) return {};
    const std::optional<PortPlan> plan = screen.sheetResult->value();
    EXPECT_TRUE(plan.has_value());
    return plan.value_or(PortPlan{});
  }

  DetailScreen screen;
  // Const, so after an edit it still holds the starting state and can be compared with the
  // answered plan.
  const PortPlan plan = servicePlan();
};

TEST_F(PortEditSheetTest, TheTypedPortIsCheckedAsItIsTyped) {
  screen.openSheet(plan, wireguard, 0);
  EXPECT_EQ(screen.field("port-field"), "51820") << "starts on the slot's port";

  // The rows run on one open sheet, each replacing the text the row before left.
  struct Case {
    const char* typed;
    std::string shownField;
    std::string title;  // "" for no notice
    bool done;
  };
  // The last two rows trace the field's own filter: "51a9x0" loses its letters and leaves 5190,
  // and "6553612" is cut to five digits, 65536, which is one above the highest port 65535 and so
  // still refused.
  const std::vector<Case> cases = {
      {"51820", "51820", screen.tr("ports_st_same"), false},
      {"", "", "", false},
      {"53", "53", screen.tr("ports_refuse_dns"), false},
      {"0", "0", screen.tr("ports_refuse_range"), false},
      {"444", "444", screen.tr("ports_refuse_service", {{"port", "444"}, {"service", "openconnect"}}), false},
      {"51900", "51900", screen.tr("ports_st_free"), true},
      {"51a9x0", "5190", screen.tr("ports_st_free"), true},
      {"6553612", "65536", screen.tr("ports_refuse_range"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    screen.type("port-field", c.typed);
    EXPECT_EQ(screen.field("port-field"), c.shownField);
    EXPECT_EQ(screen.noticeTitle(), c.title);
    // noticeTitle() also answers "" for a status that is not a notice, so this makes sure that an
    // empty field shows no status at all.
    EXPECT_EQ(screen.shows(PortEditSheet::kStatusKey), !c.title.empty());
    EXPECT_EQ(screen.doneEnabled(), c.done);
  }

  // The table ends on a refused 65536 with Done disabled, so a free port has to be typed again
  // before saving.
  screen.type("port-field", "51900");
  screen.tap(PortEditSheet::kDoneKey);
  EXPECT_EQ(answered(), plan.apply(wireguard, 0, 51900));
  EXPECT_EQ(answered().of(wireguard)->currentSlots[0].port, 51900);
}

TEST_F(PortEditSheetTest, AClashWithAnotherSlotOffersItsFixesAndSavesOnlyWithOne) {
  screen.openSheet(plan, wireguard, 0);
  screen.type("port-field", "51821");  // Korvel's UDP port

  // The test runs the same check as the sheet to learn which ports the fixes should name. The
  // result must stay in a local variable, because get_if hands back a pointer into it.
  const PortCheck check = plan.check(wireguard, 0, 51821);
  const auto* conflict = std::get_if<PortConflict>(&check);
  ASSERT_NE(conflict, nullptr);
  // Both ports are dereferenced further down, so the test stops here if either is absent.
  ASSERT_TRUE(conflict->swapPort && conflict->movePort);
  EXPECT_NE(screen.textsIn(PortEditSheet::kStatusKey)
                .find(screen.tr("ports_st_conflict", {{"port", "51821"}, {"proto", "UDP"}})),
            std::string::npos);
  EXPECT_EQ(screen.option("fix-swap").body,
            screen.tr("ports_fix_swap_body", {{"name", "Korvel"}, {"port", std::to_string(*conflict->swapPort)}}));
  EXPECT_TRUE(screen.shows("fix-move"));
  EXPECT_TRUE(screen.shows("fix-manual"));
  EXPECT_FALSE(screen.doneEnabled()) << "a conflict needs a fix";

  screen.tap("fix-move");
  EXPECT_TRUE(screen.option("fix-move").selected);
  EXPECT_FALSE(screen.option("fix-swap").selected);
  EXPECT_TRUE(screen.doneEnabled());

  // A change of the port forgets the chosen fix.
  screen.type("port-field", "5182");
  // Back to the same number, so the same conflict and its options return and only the choice is
  // gone. Typing 51821 over itself, without 5182 in between, would not have changed the text.
  screen.type("port-field", "51821");
  EXPECT_FALSE(screen.option("fix-move").selected);
  EXPECT_FALSE(screen.doneEnabled());

  screen.tap("fix-swap");
  EXPECT_TRUE(screen.doneEnabled());
  screen.tap(PortEditSheet::kDoneKey);
  const PortPlan edited = answered();
  EXPECT_EQ(edited, plan.apply(wireguard, 0, 51821, ConflictFix::swap));
  EXPECT_EQ(edited.of(wireguard)->currentSlots[0].port, 51821);
  // A swap changes two slots in one save: WireGuard gets 51821 and Korvel gets the conflict's
  // swapPort.
  EXPECT_EQ(edited.of(korvel)->currentSlots[0].port, *conflict->swapPort);
}

TEST_F(PortEditSheetTest, TheManualFixChecksTheOtherSlotsNewPortToo) {
  screen.openSheet(plan, wireguard, 0);
  screen.type("port-field", "51821");
  // The manual field is not there until its option is chosen, so the tap has to come before any
  // typing into it.
  EXPECT_FALSE(screen.shows(PortEditSheet::kManualFieldKey));
  screen.tap("fix-manual");
  ASSERT_TRUE(screen.shows(PortEditSheet::kManualFieldKey));

  struct Case {
    const char* typed;
    std::string line;
    bool done;
  };
  // The typed number is judged as a new port for Korvel's slot, not for WireGuard's: 51821 reads
  // as "the same" because Korvel holds it now, and that would leave the clash in place. The free
  // port must be the last row, since Done after the loop saves what the field then holds, 51850.
  const std::vector<Case> cases = {
      {"", screen.tr("ports_sheet_hint"), false},
      {"1194", screen.tr("ports_fix_manual_taken", {{"port", "1194"}, {"name", "OpenVPN"}}), false},
      {"53", screen.tr("ports_refuse_dns"), false},
      {"51821", screen.tr("ports_st_same"), false},
      {"51850", screen.tr("ports_fix_manual_free", {{"port", "51850"}, {"name", "Korvel"}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    screen.type(PortEditSheet::kManualFieldKey, c.typed);
    EXPECT_EQ(screen.tester().widget<toolkit::ui::Text>(keyed(PortEditSheet::kManualStatusKey))
                  .props.data,
              c.line);
    EXPECT_EQ(screen.doneEnabled(), c.done);
    // Unlike the main port field, where typing drops the chosen fix.
    EXPECT_TRUE(screen.option("fix-manual").selected) << "the manual field keeps the fix";
  }

  screen.tap(PortEditSheet::kDoneKey);
  const PortPlan edited = answered();
  EXPECT_EQ(edited.of(wireguard)->currentSlots[0].port, 51821);
  EXPECT_EQ(edited.of(korvel)->currentSlots[0].port, 51850);
}

TEST_F(PortEditSheetTest, ANewDraxoExtraPortStartsEmptyAndTakesTheSuggestedPort) {
  screen.openSheet(plan, draxo, 1);
  EXPECT_EQ(screen.field("port-field"), "");
  EXPECT_FALSE(screen.shows(PortEditSheet::kStatusKey));
  EXPECT_FALSE(screen.doneEnabled());
  for (int chip : {2083, 2087, 2096, 8443, 8880}) EXPECT_TRUE(screen.shows("port-chip-" + std::to_string(chip)));

  screen.type("port-field", "443");  // VLESS's TCP port
  EXPECT_FALSE(screen.shows("fix-swap")) << "a new slot has no old port to give";
  ASSERT_TRUE(screen.shows("fix-other"));
  // The suggestion keeps clear of the port VLESS would be moved to as well.
  const PortCheck check = plan.check(draxo, 1, 443);
  const auto* conflict = std::get_if<PortConflict>(&check);
  ASSERT_TRUE(conflict && conflict->movePort);
  // The third argument describes VLESS's slot as already moved from 443 to movePort, so that port
  // counts as taken when a suggestion is sought.
  const std::optional<int> suggestion = plan.suggest(draxo, 1, tcp(443).moveTo(*conflict->movePort));
  ASSERT_TRUE(suggestion);
  EXPECT_NE(*suggestion, *conflict->movePort);
  EXPECT_EQ(screen.option("fix-other").body, screen.tr("ports_fix_other_body", {{"port", std::to_string(*suggestion)}}));

  // This option settles the clash by changing the typed port instead of choosing a fix: the field
  // is checked again, finds the port free, and Done saves without touching VLESS.
  screen.tap("fix-other");
  EXPECT_EQ(screen.field("port-field"), std::to_string(*suggestion));
  EXPECT_EQ(screen.noticeTitle(), screen.tr("ports_st_free"));
  screen.tap(PortEditSheet::kDoneKey);
  const PortPlan edited = answered();
  // Saving index 1 added a second slot to Draxo.
  ASSERT_EQ(edited.of(draxo)->currentSlots.size(), 2u);
  EXPECT_EQ(edited.of(draxo)->currentSlots[1].port, *suggestion);
  EXPECT_EQ(edited.of(vless), plan.of(vless)) << "nothing else moved";
}

TEST_F(PortEditSheetTest, FallbackAndFixedSlotsInTheWayOfferNoFixForTheOtherSlot) {
  screen.openSheet(plan, wireguard, 0);
  for (int chip : {443, 3478, 5349, 8443, 4433}) EXPECT_TRUE(screen.shows("port-chip-" + std::to_string(chip)));

  screen.tap("port-chip-3478");  // Draxo's fallback port
  EXPECT_EQ(screen.field("port-field"), "3478");
  EXPECT_NE(screen.textsIn(PortEditSheet::kStatusKey).find(screen.tr("ports_st_fallback_conflict")), std::string::npos);
  EXPECT_FALSE(screen.shows("fix-swap") || screen.shows("fix-move") || screen.shows("fix-manual"));
  EXPECT_FALSE(screen.doneEnabled());

  screen.tap("port-chip-8443");  // Hysteria's fixed port
  EXPECT_NE(screen.textsIn(PortEditSheet::kStatusKey).find(screen.tr("ports_st_locked_conflict", {{"name", "Hysteria 2"}})),
            std::string::npos)
      << screen.textsIn(PortEditSheet::kStatusKey);
  EXPECT_FALSE(screen.shows("fix-swap") || screen.shows("fix-manual"));
  EXPECT_FALSE(screen.doneEnabled());
}

TEST_F(PortEditSheetTest, ADismissedSheetAnswersNothing) {
  screen.openSheet(plan, wireguard, 0);
  screen.type("port-field", "51900");
  // The sheet lies at the bottom of the 400 by 900 screen, so a point 10 below the top edge falls
  // outside it.
  screen.tester().tapAt({200, 10});  // the backdrop
  screen.tester().pumpAndSettle();
  // Closing completes the future even without a save; the missing plan inside it is what marks a
  // dismissal.
  ASSERT_TRUE(screen.sheetResult->isReady());
  EXPECT_FALSE(screen.sheetResult->value().has_value());
}

TEST(PortEditRules, WhatMaySaveFollowsTheCheckAndTheFix) {
  const PortConflict conflict{.kind = ProtocolKind::korvel, .swapPort = 51820, .movePort = 51822};
  struct Case {
    const char* what;
    std::optional<PortCheck> check;
    std::optional<ConflictFix> fix;
    std::optional<PortCheck> manual;
    bool save;
  };
  // The check of the typed port decides first: a free port saves whatever fix is left over, and a
  // refused one never does, even with a free manual port. Only a conflict looks at the fix, and
  // only the manual fix looks at the third value, which must be PortFree; an unchanged manual port
  // is not enough.
  const std::vector<Case> cases = {
      {"free", PortFree{}, std::nullopt, std::nullopt, true},
      {"free, a fix left over", PortFree{}, ConflictFix::swap, std::nullopt, true},
      {"no number", std::nullopt, ConflictFix::swap, std::nullopt, false},
      {"the same port", PortUnchanged{}, std::nullopt, std::nullopt, false},
      {"refused", PortRefused{}, ConflictFix::swap, PortFree{}, false},
      {"conflict, no fix", conflict, std::nullopt, PortFree{}, false},
      {"conflict, swap", conflict, ConflictFix::swap, std::nullopt, true},
      {"conflict, move", conflict, ConflictFix::moveOther, std::nullopt, true},
      {"conflict, manual without a port", conflict, ConflictFix::manual, std::nullopt, false},
      {"conflict, manual port taken", conflict, ConflictFix::manual, conflict, false},
      {"conflict, manual port the same", conflict, ConflictFix::manual, PortUnchanged{}, false},
      {"conflict, manual port free", conflict, ConflictFix::manual, PortFree{}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(canSavePortEdit(c.check, c.fix, c.manual), c.save) << c.what;
}

TEST(PortEditSheetScreens, AConflictWithItsFixes) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    // A new screen for each look, since language and layout are set when it is built.
    DetailScreen screen(look);
    screen.openSheet(servicePlan(), wireguard, 0);
    screen.type("port-field", "51821");
    screen.tap("fix-manual");
    screen.type(PortEditSheet::kManualFieldKey, "51850");
    screen.shot("port_edit_sheet_conflict");
    screen.screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
