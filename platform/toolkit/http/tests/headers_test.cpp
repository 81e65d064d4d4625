#include "platform/toolkit/http/headers.h"

#include <gtest/gtest.h>

#include "platform/toolkit/http/request_options.h"

namespace korvel::toolkit::http {
namespace {

TEST(HeadersTest, SetReplacesEveryValueRegardlessOfCaseKeepingTheFirstPlace) {
  Headers h;
  h.set("Accept", "a");
  h.add("X-Tag", "1");
  h.add("x-tag", "2");
  h.set("X-TAG", "3");
  EXPECT_EQ(h.values("x-tag"), std::vector<std::string>{"3"});
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h.entries()[1].first, "X-Tag");
  EXPECT_EQ(h.value("ACCEPT"), "a");
  EXPECT_TRUE(h.remove("accept"));
  EXPECT_FALSE(h.contains("Accept"));
  EXPECT_EQ(h.value("missing"), std::nullopt);
}

TEST(HeadersTest, AddKeepsRepeatedValuesInOrder) {
  Headers h;
  h.add("set-cookie", "a=1; Path=/");
  h.add("set-cookie", "b=2");
  EXPECT_EQ(h.values("Set-Cookie"), (std::vector<std::string>{"a=1; Path=/", "b=2"}));
}

struct UrlCase {
  std::string base, path, url;
};

class RequestUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RequestUrlTest, JoinsBaseAndPath) {
  RequestOptions o;
  o.baseUrl = GetParam().base;
  o.path = GetParam().path;
  EXPECT_EQ(o.url(), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestUrlTest,
                         ::testing::Values(UrlCase{"https://a.test/api", "/health", "https://a.test/api/health"},
                                           UrlCase{"https://a.test/api/", "/health", "https://a.test/api/health"},
                                           UrlCase{"https://a.test/api", "health", "https://a.test/api/health"},
                                           UrlCase{"https://a.test/api", "https://b.test/x", "https://b.test/x"},
                                           UrlCase{"", "https://b.test/x?q=1", "https://b.test/x?q=1"},
                                           UrlCase{"https://a.test", "", "https://a.test"}));

}  // namespace
}  // namespace korvel::toolkit::http
