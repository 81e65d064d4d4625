#include "native/draxo/wintunlog/tee.h"

#include "native/draxo/wintunlog/tests/recording_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::wintunlog {
namespace {

using testing::bytesOf;
using testing::RecordingWriter;

TEST(Tee, ForwardsEveryWriteUnchangedAndAnswersTheNextWritersResult) {
  auto next = std::make_shared<RecordingWriter>();
  Tee tee(next);
  const auto plain = tee.Write(bytesOf("  before\n"));
  EXPECT_EQ(plain.count, 9u);
  EXPECT_TRUE(plain.error.ok());
  next->failWith = runtime::Error::make(runtime::ErrorKind::closed, "pipe gone");
  const auto failed = tee.Write(bytesOf("abcd"));
  EXPECT_EQ(failed.count, 2u);
  EXPECT_EQ(failed.error.message(), "pipe gone");
  EXPECT_EQ(next->taken(), (std::vector<std::string>{"  before\n", "abcd"}));
}

TEST(Tee, WithoutNextWriterOutputIsSwallowed) {
  Tee tee(nullptr);
  const auto result = tee.WriteWithTimestamp(bytesOf("lost"), 42);
  EXPECT_EQ(result.count, 4u);
  EXPECT_TRUE(result.error.ok());
}

TEST(Tee, CaptureOfEightMessagesKeepsTheLastSixJoined) {
  auto next = std::make_shared<RecordingWriter>();
  Tee tee(next);
  const auto captured = tee.Capture([&] {
    for (int i = 1; i <= 8; ++i) tee.WriteWithTimestamp(bytesOf("message " + std::to_string(i) + "\n"), 0);
    return runtime::Error::make(runtime::ErrorKind::other, "create failed");
  });
  EXPECT_EQ(captured.summary, "message 3; message 4; message 5; message 6; message 7; message 8");
  EXPECT_EQ(captured.error.message(), "create failed");
  EXPECT_EQ(next->taken().size(), 8u);
}

TEST(Tee, WhiteSpaceOnlyMessageIsForwardedButNotCaptured) {
  auto next = std::make_shared<RecordingWriter>();
  Tee tee(next);
  const auto captured = tee.Capture([&] {
    tee.Write(bytesOf(" \t\r\n"));
    tee.Write(bytesOf("  real words  \n"));
    return runtime::Error();
  });
  EXPECT_EQ(captured.summary, "real words");
  EXPECT_TRUE(captured.error.ok());
  EXPECT_EQ(next->taken(), (std::vector<std::string>{" \t\r\n", "  real words  \n"}));
}

TEST(Tee, NothingIsCapturedOutsideACapture) {
  Tee tee(nullptr);
  tee.Write(bytesOf("before"));
  const auto captured = tee.Capture([] { return runtime::Error(); });
  EXPECT_EQ(captured.summary, "");
  tee.Write(bytesOf("after"));
  EXPECT_EQ(tee.Capture([] { return runtime::Error(); }).summary, "");
}

TEST(Tee, LineBreaksInsideCapturedLinesBecomeSpaces) {
  Tee tee(nullptr);
  const auto captured = tee.Capture([&] {
    tee.Write(bytesOf("first part\r\nsecond part"));
    tee.Write(bytesOf("third\nline"));
    return runtime::Error();
  });
  EXPECT_EQ(captured.summary, "first part  second part; third line");
}

TEST(Summarize, EmptyListGivesEmptySummary) { EXPECT_EQ(summarize({}), ""); }

TEST(Summarize, InvalidUtf8IsReplaced) {
  EXPECT_EQ(summarize({std::string("a\xFFz")}), "a\xEF\xBF\xBDz");
}

TEST(Summarize, LongSourceEndingInMultiByteTextIsCutOnACharacterBoundary) {
  // 300 bytes: ASCII, then "é" (2 bytes) and "€" (3 bytes) repeated, so the cut at 160
  // from the end falls inside a character for one of the two alignments.
  for (std::size_t lead : {0u, 1u, 2u, 3u, 4u}) {
    std::string source(100 + lead, 'a');
    while (source.size() < 300) source += "\xC3\xA9\xE2\x82\xAC";
    const std::string summary = summarize({source});
    EXPECT_LE(summary.size(), MaxBytes) << lead;
    EXPECT_GE(summary.size(), MaxBytes - 3) << lead;
    ASSERT_FALSE(summary.empty());
    EXPECT_NE(static_cast<unsigned char>(summary[0]) & 0xC0, 0x80) << lead;
    EXPECT_TRUE(source.ends_with(summary)) << lead;
  }
}

TEST(Summarize, ExactlyMaxBytesIsKeptWhole) {
  const std::string source(MaxBytes, 'x');
  EXPECT_EQ(summarize({source}), source);
  EXPECT_EQ(summarize({source + "y"}), std::string(MaxBytes - 1, 'x') + "y");
}

}  // namespace
}  // namespace korvel::core::wintunlog
