#include "native/draxo/tunnel/routes/app_routes.h"

#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

TEST(AppRoutes, EmptyTextOrObjectClearsAndStatusIsOff) {
  testing::TunnelFixture f;
  auto answer = f.tunnel->SetAppRoutes("", {});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "cleared");
  EXPECT_EQ(f.tunnel->AppRoutesStatus(), "off");
  answer = f.tunnel->SetAppRoutes("{}", {});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "cleared");
}

TEST(AppRoutes, RoutesAreInstalledAndCounted) {
  testing::TunnelFixture f;
  auto answer = f.tunnel->SetAppRoutes(R"({"C:/Program Files/App/App.exe":"direct","c:\\tools\\b.exe":"exit-2"})", {});
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(*answer, "installed");
  EXPECT_EQ(f.tunnel->AppRoutesStatus(), "apps=2 lookups=0 hinted=0 direct=0 fallback=0");
}

TEST(AppRoutes, KeysAreComparedNormalised) {
  auto routes = AppRoutes::parse(R"({"C:/Program Files/App/App.exe":"direct"})");
  ASSERT_TRUE(routes);
  ASSERT_TRUE(*routes);
  EXPECT_EQ((*routes)->hintFor("c:\\program files\\app\\app.exe"), "direct");
  EXPECT_EQ((*routes)->hintFor("c:\\other.exe"), "");
}

struct BadRoutes {
  const char* name;
  std::string text;
};

class AppRoutesRefused : public ::testing::TestWithParam<BadRoutes> {};

TEST_P(AppRoutesRefused, ParseErrorsLeaveTheInstalledRoutes) {
  testing::TunnelFixture f;
  ASSERT_TRUE(f.tunnel->SetAppRoutes(R"({"a.exe":"direct"})", {}));
  auto answer = f.tunnel->SetAppRoutes(GetParam().text, {});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message().rfind("app routes: ", 0), 0u) << answer.error().message();
  EXPECT_EQ(f.tunnel->AppRoutesStatus(), "apps=1 lookups=0 hinted=0 direct=0 fallback=0");
}

std::string manyRoutes(int n) {
  std::string out = "{";
  for (int i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + std::to_string(i) + ".exe\":\"direct\"";
  return out + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppRoutesRefused,
    ::testing::Values(BadRoutes{"NotJson", "{"}, BadRoutes{"NotAnObject", "[\"a\"]"},
                      BadRoutes{"NumberValue", R"({"a.exe":1})"}, BadRoutes{"NestedValue", R"({"a.exe":{}})"},
                      BadRoutes{"DuplicateKey", R"({"a.exe":"x","a.exe":"y"})"},
                      BadRoutes{"EmptyKey", R"({"":"direct"})"},
                      BadRoutes{"LongHint", "{\"a.exe\":\"" + std::string(65, 'h') + "\"}"},
                      BadRoutes{"LongKey", "{\"" + std::string(1025, 'k') + "\":\"direct\"}"},
                      BadRoutes{"TooMany", manyRoutes(513)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppRoutes, FiveHundredTwelveRoutesAreAccepted) {
  auto routes = AppRoutes::parse(manyRoutes(512));
  ASSERT_TRUE(routes) << routes.error().message();
  EXPECT_EQ((*routes)->size(), 512u);
}

}  // namespace
}  // namespace korvel::core::tunnel
