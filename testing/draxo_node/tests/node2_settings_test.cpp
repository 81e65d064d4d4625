// The node settings of protocol 2: the faults and choices a test gives the node read back
// as written, and members of the wrong shape are refused by name.

#include "testing/draxo_node/node/node_settings.h"

#include <gtest/gtest.h>

namespace korvel::testing::draxo_node {
namespace {

// Writes the settings out as text, parses that text and compares the whole struct, so a member
// lost in either direction shows up only if the value set here differs from its default.
TEST(Node2SettingsTest, ProtocolTwoMembersReadBackAsWritten) {
  NodeSettings settings;
  settings.draxo2Echo = true;
  settings.draxo2Features = {"tcp"};
  // The drop is set by a byte count and the delay below by milliseconds; each leaves the other
  // field at its default, which has to survive the round trip too.
  settings.draxo2DropCarrier = CarrierFault{.carrier = 2, .afterBytes = 4096};
  settings.draxo2DelayCarrier = CarrierFault{.carrier = 1, .delayMs = 250};
  settings.draxo2StallStream = 5;
  settings.draxo2ReorderChunks = true;
  settings.draxo2DuplicateDatagrams = true;
  auto read = parseNodeSettings(nodeSettingsText(settings));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, settings);
}

TEST(Node2SettingsTest, MembersOfTheWrongShapeAreRefused) {
  struct Case {
    const char* text;
    // The quotes are part of the text searched for: a bare after would also match inside a longer
    // word.
    const char* names;
  };
  // For the fault object the error must name the inner key "after"; naming only
  // draxo2_drop_carrier around it fails the case.
  for (const Case& c : {
           Case{R"({"draxo2_echo":1})", "\"draxo2_echo\""},
           Case{R"({"draxo2_features":"tcp"})", "\"draxo2_features\""},
           Case{R"({"draxo2_features":[1]})", "\"draxo2_features\""},
           Case{R"({"draxo2_drop_carrier":{"carrier":1,"after":2}})", "\"after\""},
           Case{R"({"draxo2_delay_carrier":[]})", "\"draxo2_delay_carrier\""},
           Case{R"({"draxo2_stall_stream":true})", "\"draxo2_stall_stream\""},
           Case{R"({"draxo2_reorder":true})", "\"draxo2_reorder\""},
       }) {
    SCOPED_TRACE(c.text);
    auto read = parseNodeSettings(c.text);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message().find(c.names), std::string::npos) << read.error();
  }
}

}  // namespace
}  // namespace korvel::testing::draxo_node
