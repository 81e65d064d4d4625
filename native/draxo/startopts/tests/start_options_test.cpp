/*
 * Feeds literal texts to the start-options readers and pins what each falls back to on bad input.
 * Tables cover the mode and hybrid learning; single tests cover the other readers and the limits
 * of readStartOptions. Several inputs lack their closing brace: such a text must count as
 * unreadable as a whole, even though the wanted member stands complete in it.
 */
#include "native/draxo/startopts/start_options.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core::startopts {
namespace {

struct ModeCase {
  std::string text;
  bool force;
  std::string_view mode;
};

class StartModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StartModeTest, Reads) {
  const ModeCase& c = GetParam();
  EXPECT_EQ(startMode(c.text, c.force), c.mode) << c.text;
}

// Only the exact text selects a mode; another case, a leading space or another type gives "auto".
// The text that holds diagnostic_mode twice is refused whole by the strict reader, so neither "d1"
// nor "d2" wins.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartModeTest,
    ::testing::Values(ModeCase{"", false, "auto"}, ModeCase{"{}", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":"d1"})", false, "d1"},
                      ModeCase{R"({"diagnostic_mode":"d2"})", false, "d2"},
                      ModeCase{R"({"diagnostic_mode":"auto"})", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":"D2"})", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":" d2"})", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":"d3"})", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":2})", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":null})", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":"d2")", false, "auto"},
                      ModeCase{R"({"diagnostic_mode":"d1","diagnostic_mode":"d2"})", false, "auto"},
                      ModeCase{R"(["d2"])", false, "auto"},
                      // The force flag wins over whatever the text says.
                      ModeCase{R"({"diagnostic_mode":"d2"})", true, "d1"}, ModeCase{"", true, "d1"},
                      ModeCase{"not json", true, "d1"}));

// A plain TEST can share this suite name, because the parameterized tests are registered with
// their prefix, as Modes/StartModeTest.
TEST(StartModeTest, AnOversizeTextCountsAsAuto) {
  std::string text = R"({"diagnostic_mode":"d2","pad":")";
  // The fill alone is as long as the limit, so the whole text exceeds it and the "d2" at its start
  // must not count.
  text.append(kMaxStartOptionsBytes, 'x');
  text += "\"}";
  EXPECT_EQ(startMode(text), "auto");
}

struct BulkCase {
  FeatureSet features;
  std::string text;
  bool learning;
};

class BulkLearningTest : public ::testing::TestWithParam<BulkCase> {};

TEST_P(BulkLearningTest, Reads) {
  const BulkCase& c = GetParam();
  EXPECT_EQ(bulkLearning(c.features, c.text), c.learning) << c.text;
}

const FeatureSet kAllThree{"v2", "d2_hybrid", "d2_bulk_learn"};

// With all three features learning is the default, and only the exact text "fixed" turns it off;
// "Fixed" and the number 1 leave it on. The rows with two features leave out a different one each
// time, which shows that each is required.
INSTANTIATE_TEST_SUITE_P(
    Bulk, BulkLearningTest,
    ::testing::Values(BulkCase{kAllThree, "", true}, BulkCase{kAllThree, "{}", true},
                      BulkCase{kAllThree, R"({"diagnostic_bulk":"fixed"})", false},
                      BulkCase{kAllThree, R"({"diagnostic_bulk":"Fixed"})", true},
                      BulkCase{kAllThree, R"({"diagnostic_bulk":"learned"})", true},
                      BulkCase{kAllThree, R"({"diagnostic_bulk":1})", true},
                      // A text that does not decode counts as no member.
                      BulkCase{kAllThree, R"({"diagnostic_bulk":"fixed")", true},
                      BulkCase{FeatureSet{"v2", "d2_hybrid"}, "", false},
                      BulkCase{FeatureSet{"v2", "d2_bulk_learn"}, "", false},
                      BulkCase{FeatureSet{"d2_hybrid", "d2_bulk_learn"}, "", false}, BulkCase{FeatureSet{}, "", false}));

TEST(StartOptionsTest, BatterySaverOnlyWhenTrue) {
  // Only the JSON value true counts; the text "true" and the number 1 are not converted.
  EXPECT_TRUE(batterySaverRequested(R"({"battery_saver":true})"));
  EXPECT_FALSE(batterySaverRequested(R"({"battery_saver":false})"));
  EXPECT_FALSE(batterySaverRequested(R"({"battery_saver":"true"})"));
  EXPECT_FALSE(batterySaverRequested(R"({"battery_saver":1})"));
  EXPECT_FALSE(batterySaverRequested(""));
  EXPECT_FALSE(batterySaverRequested(R"({"battery_saver":true)"));
}

TEST(StartOptionsTest, CarrierPortsTellAnEmptyListFromNone) {
  // The parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(carrierPortsOption(R"({"carrier_ports":["443","22"]})"), (std::vector<std::string>{"443", "22"}));
  // An empty list is an answer: the default ports.
  EXPECT_EQ(carrierPortsOption(R"({"carrier_ports":[]})"), std::vector<std::string>{});
  // Absent, null, of another type or in a text that does not read: the list stays as it is.
  EXPECT_EQ(carrierPortsOption(R"({"carrier_ports":null})"), std::nullopt);
  EXPECT_EQ(carrierPortsOption("{}"), std::nullopt);
  EXPECT_EQ(carrierPortsOption(""), std::nullopt);
  EXPECT_EQ(carrierPortsOption(R"({"carrier_ports":"443"})"), std::nullopt);
  // A port written as a number rejects the whole list, unlike protected_addresses, where a bad
  // entry is skipped.
  EXPECT_EQ(carrierPortsOption(R"({"carrier_ports":[443]})"), std::nullopt);
  EXPECT_EQ(carrierPortsOption(R"({"carrier_ports":["443"])"), std::nullopt);
}

TEST(StartOptionsTest, LocalDNSIsHandedOnAsWritten) {
  const auto rules = localDNSOption(R"({"local_dns":[{"domain":"corp.lan","resolvers":["10.0.0.53"]}]})");
  ASSERT_TRUE(rules);
  // Comparing the serialized form shows that the rule keeps its members and values unchanged.
  EXPECT_EQ(rules->dump(), R"([{"domain":"corp.lan","resolvers":["10.0.0.53"]}])");
  // The router judges the content; a wrong type is handed on for it to refuse.
  EXPECT_EQ(localDNSOption(R"({"local_dns":"corp.lan"})")->dump(), R"("corp.lan")");
  EXPECT_EQ(localDNSOption(R"({"local_dns":null})"), std::nullopt);
  EXPECT_EQ(localDNSOption("not json"), std::nullopt);
}

TEST(StartOptionsTest, ProtectedAddressesAreIPv4HostPrefixes) {
  struct Case {
    const char* text;
    std::vector<std::string> prefixes;
  };
  const Case cases[] = {
      {R"({"protected_addresses":["203.0.113.80","192.0.2.7"]})", {"203.0.113.80/32", "192.0.2.7/32"}},
      // Names, prefixes, IPv6 (also IPv4-mapped) and other types are no IPv4 address; a
      // repeat comes once.
      {R"({"protected_addresses":["api.example","192.0.2.0/24","2001:db8::1","::ffff:192.0.2.9",7,null,
          "192.0.2.8","192.0.2.8"]})",
       {"192.0.2.8/32"}},
      {R"({"protected_addresses":"203.0.113.80"})", {}},
      {R"({"protected_addresses":null})", {}},
      {R"({"battery_saver":true})", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // toString includes the prefix length, so comparing texts checks the address and the /32
    // together, and comparing the lists checks the order.
    for (const auto& prefix : protectedAddressesOption(c.text)) got.push_back(prefix.toString());
    EXPECT_EQ(got, c.prefixes) << c.text;
  }
}

TEST(StartOptionsTest, EachReaderLooksAtItsOwnMember) {
  // A member of the wrong type breaks only its own reader.
  const std::string text = R"({"battery_saver":"yes","diagnostic_mode":"d2","carrier_ports":["8443"]})";
  EXPECT_EQ(startMode(text), "d2");
  EXPECT_FALSE(batterySaverRequested(text));
  EXPECT_EQ(carrierPortsOption(text), std::vector<std::string>{"8443"});
}

TEST(StartOptionsTest, ReadsOnlyBoundedObjects) {
  EXPECT_TRUE(readStartOptions("{}"));
  EXPECT_FALSE(readStartOptions(""));
  EXPECT_FALSE(readStartOptions("[]"));
  // Text after the first object makes the whole input unreadable.
  EXPECT_FALSE(readStartOptions("{} {}"));
  // A byte order mark in front is not skipped.
  EXPECT_FALSE(readStartOptions("\xef\xbb\xbf{}"));
  std::string deep = "{\"a\":";
  // Forty arrays inside the object nest 41 levels deep, over the limit of 16. The finished text
  // has only 86 bytes, so it is the depth and not the size that refuses it.
  for (int i = 0; i < 40; ++i) deep += "[";
  for (int i = 0; i < 40; ++i) deep += "]";
  EXPECT_FALSE(readStartOptions(deep + "}"));
}

}  // namespace
}  // namespace korvel::core::startopts
