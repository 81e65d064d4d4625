/*
 * Checks the status line by pumping it with a phase and a language and reading back its text,
 * style and semantics. VpnGearStatusTest holds the tester, and its show() supplies the texts that
 * the widget looks up. The word table runs phases against languages to pin down wording, capitals,
 * letter spacing and colour. The last test taps the widget with and without an action and reads
 * what it tells assistive technology.
 */
#include "app/widgets/home/vpn_gear_status.h"

#include <gtest/gtest.h>

#include <string>

#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

class VpnGearStatusTest : public ::testing::Test {
 protected:
  // The texts are the same English words whatever the language, so the language code alone
  // accounts for differences in capitals and spacing. A second call gives the widget new props: an
  // onTap left out of them is gone, not kept from the call before.
  void show(VpnGearStatusProps props, const std::string& language = "en") {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"connect_label_busy_connecting", "Connecting…"},
                                                 {"connect_label_busy_disconnecting", "Disconnecting…"},
                                                 {"tv_connect", "Connect"},
                                                 {"tv_disconnect", "Disconnect"},
                                                 {"vpn_status_word_on", "On"},
                                                 {"vpn_status_word_off", "Off"},
                                                 {"vpn_status_word_vpn", "VPN"},
                                                 {"vpn_status_on", "VPN on"},
                                                 {"vpn_status_off", "VPN off"}},
                                                language),
         .child = ui::Center::create({.child = VpnGearStatus::create(std::move(props))})}));
    tester.pump();
  }
  // The status word after the switch.
  const ui::Text& word() {
    // Takes the last Text in the tree as the status word. The reference points into the mounted
    // widget, so read it before the next show(), which may replace that widget.
    const std::vector<ui::Element*> texts = tester.elements(find::byType<ui::Text>());
    return *dynamic_cast<const ui::Text*>(texts.back()->widget().get());
  }

  // Must stay above scope, which uses its executor and has to be destroyed first.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
};

struct WordCase {
  const char* name;
  ConnectLabelPhase phase;
  const char* language;
  const char* word;
  // Says only whether a letter spacing is set, not how wide it is.
  bool spaced;
  ui::Color colour;
};

// Adds the parameter through WithParamInterface because the fixture is already a ::testing::Test.
class VpnGearStatusWordTest : public VpnGearStatusTest, public ::testing::WithParamInterface<WordCase> {};

// For off in en, the text "Off" must appear as "OFF" with a letter spacing. For off in ur the same
// text stays "Off" and has none, since spacing would pull joined letters apart. The colour depends
// on the phase alone: connecting has the busy colour in en, ar and ur alike.
TEST_P(VpnGearStatusWordTest, SaysThePhaseInItsColour) {
  const WordCase& c = GetParam();
  show({.phase = c.phase}, c.language);
  EXPECT_EQ(word().props.data, c.word);
  EXPECT_EQ(word().props.style->color, c.colour);
  EXPECT_EQ(word().props.style->letterSpacing.has_value(), c.spaced);
}

INSTANTIATE_TEST_SUITE_P(
    Words, VpnGearStatusWordTest,
    ::testing::Values(WordCase{"off", ConnectLabelPhase::off, "en", "OFF", true, VpnGearStatus::kOffColour},
                      WordCase{"on", ConnectLabelPhase::on, "en", "ON", true, VpnGearStatus::kOnColour},
                      // The words are the language's texts, kept as written where it has no capitals.
                      WordCase{"on_ar", ConnectLabelPhase::on, "ar", "On", false, VpnGearStatus::kOnColour},
                      WordCase{"off_ur", ConnectLabelPhase::off, "ur", "Off", false, VpnGearStatus::kOffColour},
                      // Busy texts are upper-cased and spaced, except in Arabic and Urdu.
                      WordCase{"connecting", ConnectLabelPhase::connecting, "en", "CONNECTING…", true,
                               VpnGearStatus::kBusyColour},
                      WordCase{"disconnecting", ConnectLabelPhase::disconnecting, "en", "DISCONNECTING…", true,
                               VpnGearStatus::kBusyColour},
                      WordCase{"connecting_ar", ConnectLabelPhase::connecting, "ar", "Connecting…", false,
                               VpnGearStatus::kBusyColour},
                      WordCase{"connecting_ur", ConnectLabelPhase::connecting, "ur", "Connecting…", false,
                               VpnGearStatus::kBusyColour}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST_F(VpnGearStatusTest, ATapPressesAndWithoutAnActionItIsADisabledButton) {
  int taps = 0;
  show({.phase = ConnectLabelPhase::on, .onTap = [&] { ++taps; }});
  // The tap area must be at least 44 high, however small the text in it.
  EXPECT_GE(tester.getSize(find::byType<VpnGearStatus>()).height, 44);
  tester.tap(find::byType<VpnGearStatus>());
  tester.pump();
  EXPECT_EQ(taps, 1);
  // The hint names what a tap would do, not the present state: Disconnect while on, Connect while
  // off.
  EXPECT_EQ(tester.widget<ui::Semantics>(find::byType<ui::Semantics>()).props.hint, "Disconnect");
  EXPECT_EQ(tester.widget<ui::Semantics>(find::byType<ui::Semantics>()).props.enabled, true);

  // No onTap this time. The tap must do nothing, so the count stays at the 1 from the first half,
  // and semantics must report the button as disabled. The hint and label are still there, so a
  // screen reader can name the button even when it does not act.
  show({.phase = ConnectLabelPhase::off});
  tester.tap(find::byType<VpnGearStatus>());
  tester.pump();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(tester.widget<ui::Semantics>(find::byType<ui::Semantics>()).props.enabled, false);
  EXPECT_EQ(tester.widget<ui::Semantics>(find::byType<ui::Semantics>()).props.hint, "Connect");
  EXPECT_EQ(tester.widget<ui::Semantics>(find::byType<ui::Semantics>()).props.label, "VPN OFF");
}

}  // namespace
}  // namespace korvel::app
