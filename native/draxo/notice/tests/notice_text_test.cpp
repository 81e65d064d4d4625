#include "native/draxo/notice/notice_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core::notice {
namespace {

TEST(NoticeText, LowerHexOfExactLength) {
  EXPECT_TRUE(isLowerHex("0123456789abcdef", 16));
  EXPECT_FALSE(isLowerHex("0123456789ABCDEF", 16));
  EXPECT_FALSE(isLowerHex("0123456789abcdeF", 16));
  EXPECT_FALSE(isLowerHex("0123456789abcde", 16));
  EXPECT_FALSE(isLowerHex("0123456789abcdef0", 16));
  EXPECT_FALSE(isLowerHex("0123456789abcdeg", 16));
  EXPECT_FALSE(isLowerHex(std::string("0123456789abcde\0", 16), 16));
  EXPECT_FALSE(isLowerHex("", 16));
}

TEST(NoticeText, InvalidUtf8IsNoNoticeText) {
  EXPECT_FALSE(isNoticeText("bad \xC3", 160, LineFeeds::Allowed));
  EXPECT_FALSE(isNoticeText("\xC0\xAF", 160, LineFeeds::Allowed));
  EXPECT_FALSE(isNoticeText(std::string("nul\0", 4), 160, LineFeeds::Allowed));
  EXPECT_FALSE(isNoticeText("soft\xC2\xADhyphen", 160, LineFeeds::Allowed));  // U+00AD is a format character
  EXPECT_FALSE(isNoticeText("del\x7F", 160, LineFeeds::Allowed));
  EXPECT_TRUE(isNoticeText("\xF0\x9F\x9B\x91 stop", 160, LineFeeds::Refused));
}

}  // namespace
}  // namespace korvel::core::notice
