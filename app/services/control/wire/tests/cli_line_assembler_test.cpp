#include "app/services/control/wire/cli_line_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::app {
namespace {

constexpr std::size_t kMax = CliLineAssembler::kMaxLineBytes;

struct FramingCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
  std::size_t dropped = 0;
};

class CliLineAssemblerFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(CliLineAssemblerFraming, GivesTheLinesAndDrops) {
  const FramingCase& c = GetParam();
  CliLineAssembler assembler;
  std::vector<std::string> lines;
  std::size_t dropped = 0;
  for (const std::string& chunk : c.chunks) {
    CliFrames frames = assembler.add(chunk);
    lines.insert(lines.end(), frames.lines.begin(), frames.lines.end());
    dropped += frames.dropped;
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(dropped, c.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CliLineAssemblerFraming,
    ::testing::Values(
        FramingCase{"empty_chunk", {""}, {}, 0},
        FramingCase{"one_line", {"{\"a\":1}\n"}, {"{\"a\":1}"}, 0},
        FramingCase{"two_lines_one_chunk", {"a\nb\n"}, {"a", "b"}, 0},
        FramingCase{"crlf_like_lf", {"a\r\nb\n"}, {"a", "b"}, 0},
        FramingCase{"second_cr_stays", {"a\r\r\n"}, {"a\r"}, 0},
        FramingCase{"cr_inside_stays", {"a\rb\n"}, {"a\rb"}, 0},
        FramingCase{"split_over_chunks", {"{\"me", "thod\":", "\"x\"}\n"}, {"{\"method\":\"x\"}"}, 0},
        FramingCase{"cr_and_lf_in_separate_chunks", {"a\r", "\n"}, {"a"}, 0},
        FramingCase{"unfinished_line_waits", {"abc"}, {}, 0},
        FramingCase{"empty_lines_kept", {"\n\r\n"}, {"", ""}, 0},
        FramingCase{"invalid_utf8_replaced", {"a\xFF" "b\xC3\n"}, {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}, 0},
        FramingCase{"overlong_encoding_replaced", {"\xC0\xAF\n"}, {"\xEF\xBF\xBD\xEF\xBF\xBD"}, 0},
        FramingCase{"truncated_sequence_one_replacement", {"\xE2\x82x\n"}, {"\xEF\xBF\xBDx"}, 0},
        FramingCase{"valid_utf8_kept", {"\xD0\xB4\xE2\x82\xAC\xF0\x9F\x98\x80\n"}, {"\xD0\xB4\xE2\x82\xAC\xF0\x9F\x98\x80"}, 0},
        FramingCase{"exactly_the_longest_line", {std::string(kMax, 'x') + "\n"}, {std::string(kMax, 'x')}, 0},
        FramingCase{"longest_line_plus_cr", {std::string(kMax, 'x') + "\r\n"}, {}, 1},
        FramingCase{"one_byte_too_long_then_next", {std::string(kMax + 1, 'x') + "\nok\n"}, {"ok"}, 1},
        FramingCase{"longest_line_over_chunks", {std::string(kMax - 1, 'x'), "y\n"}, {std::string(kMax - 1, 'x') + "y"}, 0},
        FramingCase{"overlong_over_chunks_counted_once",
                    {std::string(kMax, 'x'), "yy", std::string(5000, 'z'), "\nnext\n"},
                    {"next"},
                    1},
        FramingCase{"overlong_at_its_line_feed", {std::string(kMax, 'x'), "y\nafter\n"}, {"after"}, 1}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST(CliLineAssembler, KeepsNothingOfALineBeingDropped) {
  CliLineAssembler assembler;
  EXPECT_EQ(assembler.add(std::string(kMax + 10, 'x')).dropped, 1u);
  EXPECT_TRUE(assembler.skipping());
  EXPECT_EQ(assembler.buffered(), 0u);
  EXPECT_EQ(assembler.add(std::string(kMax, 'x')).dropped, 0u);
  EXPECT_EQ(assembler.buffered(), 0u);
  CliFrames frames = assembler.add("tail\nline\n");
  EXPECT_EQ(frames.lines, std::vector<std::string>{"line"});
  EXPECT_FALSE(assembler.skipping());
}

}  // namespace
}  // namespace korvel::app
