/*
 * Checks how names sent by the server become a design and what each design implies. One table ties
 * every listed design to its names, text form and two properties, and a second one feeds the
 * parser untidy or unknown names. The flag tests then send names through applyServerDesign() and
 * count how often a listener is called. Since the flag outlives a single test, their fixture
 * resets it before and after.
 */
#include "app/widgets/home/vpn_status_design.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::app {
namespace {

// Every design: the server's names for it, its text form and its two properties.
struct DesignCase {
  VpnStatusDesign design;
  std::vector<const char*> names;
  const char* text;
  bool hidesLabel;
  bool green;
};

// Built on the first call and kept until the program ends, so the reference stays valid. The test
// sees only the designs listed here: a new design needs its own row.
const std::vector<DesignCase>& designs() {
  static const std::vector<DesignCase> cases = {
      {VpnStatusDesign::current, {"current", "classic", "before"}, "VpnStatusDesign.current", false, false},
      {VpnStatusDesign::ring, {"ring", "a"}, "VpnStatusDesign.ring", false, true},
      {VpnStatusDesign::capsule, {"capsule", "b"}, "VpnStatusDesign.capsule", false, false},
      {VpnStatusDesign::accent, {"accent", "c"}, "VpnStatusDesign.accent", false, false},
      {VpnStatusDesign::halo, {"halo", "d"}, "VpnStatusDesign.halo", true, true},
      {VpnStatusDesign::arc, {"arc", "e"}, "VpnStatusDesign.arc", true, false},
      {VpnStatusDesign::header, {"header", "f"}, "VpnStatusDesign.header", true, false},
      {VpnStatusDesign::gearA, {"gear-a"}, "VpnStatusDesign.gearA", true, false},
      {VpnStatusDesign::gearB, {"gear-b"}, "VpnStatusDesign.gearB", true, false},
      {VpnStatusDesign::gearC, {"gear-c", ""}, "VpnStatusDesign.gearC", true, false},
      {VpnStatusDesign::jelly, {"jelly", "g"}, "VpnStatusDesign.jelly", true, true},
      {VpnStatusDesign::liquid, {"liquid", "h"}, "VpnStatusDesign.liquid", true, true},
      {VpnStatusDesign::globe, {"globe", "i"}, "VpnStatusDesign.globe", true, true},
  };
  return cases;
}

TEST(VpnStatusDesignTable, EachDesignHasItsNamesTextAndProperties) {
  for (const DesignCase& c : designs()) {
    for (const char* name : c.names) {
      // The name is added to the message in quotes, because one row tries several names.
      EXPECT_EQ(VpnStatusDesignFlag::parse(name), c.design) << '"' << name << '"';
    }
    EXPECT_EQ(vpnStatusDesignName(c.design), c.text);
    EXPECT_EQ(hidesConnectLabel(c.design), c.hidesLabel) << c.text;
    EXPECT_EQ(greenRingWhenOn(c.design), c.green) << c.text;
  }
}

struct NameCase {
  const char* name;
  VpnStatusDesign design;
};

// The cases get no names of their own, so gtest numbers them from 0 to 8 in table order. The
// strings contain blanks and could not serve as test names.
class VpnStatusDesignNameTest : public ::testing::TestWithParam<NameCase> {};

// The whole name has to match after trimming and lower-casing: "G" becomes "g" and gives jelly,
// while "ringo" is not taken for ring. An underscore or a blank does not stand in for the hyphen
// of "gear-a", so both spellings fall back to gearC.
TEST_P(VpnStatusDesignNameTest, MatchesAfterTrimmingAndLowerCasing) {
  EXPECT_EQ(VpnStatusDesignFlag::parse(GetParam().name), GetParam().design) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, VpnStatusDesignNameTest,
    ::testing::Values(NameCase{"   ", VpnStatusDesign::gearC}, NameCase{" Jelly ", VpnStatusDesign::jelly},
                      NameCase{"G", VpnStatusDesign::jelly}, NameCase{"GEAR-A", VpnStatusDesign::gearA},
                      NameCase{"gear_a", VpnStatusDesign::gearC}, NameCase{"gear a", VpnStatusDesign::gearC},
                      NameCase{"42", VpnStatusDesign::gearC}, NameCase{"ringo", VpnStatusDesign::gearC},
                      NameCase{"\tClassic\n", VpnStatusDesign::current}));

// The flag is process-wide: each test puts it back to gearC.
class VpnStatusDesignFlagTest : public ::testing::Test {
 protected:
  // Starting from gearC also makes the listener counts predictable, as the first change must be
  // one away from it.
  void SetUp() override { VpnStatusDesignFlag::design().setValue(VpnStatusDesign::gearC); }
  void TearDown() override { VpnStatusDesignFlag::design().setValue(VpnStatusDesign::gearC); }
};

TEST_F(VpnStatusDesignFlagTest, ServerNamesChangeTheDesignAndListenersHearOnlyRealChanges) {
  int heard = 0;
  // Declared after heard, so the handle goes first when the body ends. Both are gone before
  // TearDown sets the flag again.
  toolkit::async::ListenerHandle handle = VpnStatusDesignFlag::design().addScopedListener([&heard] { ++heard; });
  // Blanks parse to gearC, which is already in force, so nothing is heard.
  VpnStatusDesignFlag::applyServerDesign("   ");
  VpnStatusDesignFlag::applyServerDesign("");
  EXPECT_EQ(VpnStatusDesignFlag::design().value(), VpnStatusDesign::gearC);
  EXPECT_EQ(heard, 0);
  VpnStatusDesignFlag::applyServerDesign(" Jelly ");
  EXPECT_EQ(VpnStatusDesignFlag::design().value(), VpnStatusDesign::jelly);
  EXPECT_EQ(heard, 1);
  // Another name of the design in force notifies nobody.
  VpnStatusDesignFlag::applyServerDesign("g");
  EXPECT_EQ(heard, 1);
  // A name the parser does not know does not keep the previous design.
  VpnStatusDesignFlag::applyServerDesign("gear_a");
  EXPECT_EQ(VpnStatusDesignFlag::design().value(), VpnStatusDesign::gearC);
  EXPECT_EQ(heard, 2);
  // Unknown again, but the flag is at gearC by now: the value does not change and the count stays
  // at 2.
  VpnStatusDesignFlag::applyServerDesign("unknown-look");
  EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace korvel::app
