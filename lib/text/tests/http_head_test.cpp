#include "lib/text/http_head.h"

#include <gtest/gtest.h>

namespace korvel::text {
namespace {

TEST(HttpHeadEnd, TheHeadEndsAfterTheFirstEmptyLine) {
  EXPECT_EQ(httpHeadEnd("GET / HTTP/1.1\r\n"), std::nullopt);
  EXPECT_EQ(httpHeadEnd("CONNECT a:1 HTTP/1.1\r\n\r\nrest\r\n\r\n"), 24u);
}

}  // namespace
}  // namespace korvel::text
