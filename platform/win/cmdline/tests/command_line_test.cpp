#include "platform/win/cmdline/command_line.h"

#include <gtest/gtest.h>

#include "platform/win/text/utf_conversion.h"

namespace korvel::platform::win {
namespace {

using Args = std::vector<std::u16string>;

struct SplitCase {
  const char* name;
  std::u16string line;
  Args args;
};

class SplitCommandLineTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTable, SplitsByTheWindowsRules) {
  EXPECT_EQ(splitCommandLine(GetParam().line), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTable,
    ::testing::Values(
        SplitCase{"Empty", u"", {u""}},
        SplitCase{"ProgramOnly", u"korvel_vpn.exe", {u"korvel_vpn.exe"}},
        SplitCase{"BlanksAndTabs", u"p  a\tb   ", {u"p", u"a", u"b"}},
        SplitCase{"QuotedProgramWithBlank", u"\"C:\\Program Files\\K\\k.exe\" x",
                  {u"C:\\Program Files\\K\\k.exe", u"x"}},
        SplitCase{"ProgramKeepsBackslashBeforeQuote", u"C:\\a\\\" b", {u"C:\\a\\\"", u"b"}},
        SplitCase{"QuotedProgramEndsAtQuote", u"\"p\"rest x", {u"p", u"rest", u"x"}},
        SplitCase{"LeadingBlankGivesEmptyProgram", u" a", {u"", u"a"}},
        SplitCase{"QuotedArgument", u"p \"a b\" c", {u"p", u"a b", u"c"}},
        SplitCase{"EmptyQuotedArgument", u"p \"\" c", {u"p", u"", u"c"}},
        SplitCase{"QuotesInsideWord", u"p a\"b c\"d", {u"p", u"ab cd"}},
        SplitCase{"EscapedQuote", u"p a\\\"b", {u"p", u"a\"b"}},
        SplitCase{"EvenBackslashesThenQuote", u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
        SplitCase{"OddBackslashesThenQuote", u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        SplitCase{"BackslashesNotBeforeQuote", u"p C:\\dir\\\\file", {u"p", u"C:\\dir\\\\file"}},
        SplitCase{"DoubledQuoteInsideQuotesEndsThem", u"p \"a\"\"b c\"", {u"p", u"a\"b", u"c"}},
        SplitCase{"TripleQuoteOutside", u"p \"\"\"a", {u"p", u"\"a"}},
        SplitCase{"UnclosedQuoteRunsToEnd", u"p \"a b", {u"p", u"a b"}},
        SplitCase{"DeepLink", u"k.exe korvelvpn://connect?x=1 --korvel-login",
                  {u"k.exe", u"korvelvpn://connect?x=1", u"--korvel-login"}}),
    [](const auto& info) { return std::string(info.param.name); });

class QuoteRoundTrip : public ::testing::TestWithParam<std::u16string> {};

TEST_P(QuoteRoundTrip, SplitGivesTheArgumentBack) {
  const auto line = u"p " + quoteCommandLineArgument(GetParam()) + u" tail";
  EXPECT_EQ(splitCommandLine(line), (Args{u"p", GetParam(), u"tail"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuoteRoundTrip,
                         ::testing::Values(u"", u"plain", u"two words", u"tab\there", u"a\"b",
                                           u"ends\\", u"C:\\dir with blank\\", u"\\\"", u"\"\"",
                                           u"\\\\\"x\\\\"));

TEST(LinuxCommandLinePortTest, RebuildsArgvSoThatSplittingGivesItBack) {
  const auto port = makeLinuxCommandLinePort({"/opt/korvel/korvel_vpn", "a b", "", "q\"uote\\"});
  const auto line = port->commandLine();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(splitCommandLine(*line), (Args{u"/opt/korvel/korvel_vpn", u"a b", u"", u"q\"uote\\"}));
}

TEST(LinuxCommandLinePortTest, AnArgumentThatIsNotUtf8ConvertsToEmptyAndLeavesTheOthers) {
  const auto port = makeLinuxCommandLinePort({"prog", "ok", "bad\xFF", "\xC3\xA9"});
  const auto args = splitCommandLine(*port->commandLine());
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(strictUtf8FromUtf16(args[1]), "ok");
  EXPECT_EQ(strictUtf8FromUtf16(args[2]), "");
  EXPECT_EQ(strictUtf8FromUtf16(args[3]), "\xC3\xA9");
}

}  // namespace
}  // namespace korvel::platform::win
