#include "lib/process/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::process {
namespace {

TEST(RunProgram, AnswersTheExitCodeAndTheOutputOfBothStreams) {
  const auto r = runProgram({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.output.find("out\n"), std::string::npos);
  EXPECT_NE(r.output.find("err\n"), std::string::npos);
  EXPECT_TRUE(runProgram({"/bin/true"}).ok());
}

TEST(RunProgram, FeedsTheInputAndKeepsOnlyTheFirstPartOfALongOutput) {
  // More input than a pipe holds, while the program writes back as it reads.
  const std::string input(3 * kMaxOutputBytes, 'k');
  const auto r = runProgram({"/bin/cat"}, input);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, input.substr(0, kMaxOutputBytes));
  // A program that does not read its input is no failure of ours.
  EXPECT_TRUE(runProgram({"/bin/true"}, input).ok());
}

TEST(RunProgram, TellsAProgramEndedByASignalAndOneThatCannotStart) {
  EXPECT_EQ(runProgram({"/bin/sh", "-c", "kill -TERM $$"}).exitCode, 128 + 15);
  const auto missing = runProgram({"/nonexistent/tool", "x"});
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_EQ(describe({"/nonexistent/tool", "x"}, missing), "/nonexistent/tool x: cannot start the program");
  EXPECT_EQ(runProgram({}).exitCode, -1);
}

TEST(RunProgram, TheChildGetsNoDescriptorOfOursBeyondItsStandardThree) {
  // /proc/self/fd of the shell: 0, 1, 2 and the one ls opens to list it.
  const auto r = runProgram({"/bin/sh", "-c", "ls /proc/$$/fd"});
  EXPECT_EQ(r.output, "0\n1\n2\n") << r.output;
}

}  // namespace
}  // namespace korvel::process
