#include "app/pages/settings/tv_consoles/smart_dns.h"

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"

namespace korvel::app {
namespace {

struct FailureCase {
  const char* what;
  const char* body;
  std::string message;
  std::optional<std::string> code;
};

class SmartDnsFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  SmartDnsFailureTest() { MyAPI::reset(); }
  ~SmartDnsFailureTest() override { MyAPI::reset(); }
};

TEST_P(SmartDnsFailureTest, MapsTheReplyToItsText) {
  const auto failure = mapSmartDnsError(json::Json::parse(GetParam().body));
  EXPECT_FALSE(failure.isSuccess());
  EXPECT_EQ(failure.message(), GetParam().message) << GetParam().what;
  EXPECT_EQ(failure.code(), GetParam().code) << GetParam().what;
}

// Without a translator, MyAPI::tr answers the key.
INSTANTIATE_TEST_SUITE_P(
    Replies, SmartDnsFailureTest,
    ::testing::Values(
        FailureCase{"a known code", R"({"status":"error","code":"smartdns_not_public"})", "smartdns_error_not_public",
                    "smartdns_not_public"},
        FailureCase{"error_code of the data", R"({"status":"error","data":{"error_code":"smartdns_no_subscription"}})",
                    "smartdns_error_no_subscription", "smartdns_no_subscription"},
        FailureCase{"the body's code before the data's",
                    R"({"code":"smartdns_no_client_addr","data":{"code":"smartdns_not_public"}})",
                    "smartdns_error_no_client_addr", "smartdns_no_client_addr"},
        FailureCase{"the reply's own message", R"({"status":"error","code":"rate_limited","message":"Slow down"})",
                    "Slow down", "rate_limited"},
        FailureCase{"the data's message", R"({"status":"error","data":{"message":"Try later"}})", "Try later",
                    std::nullopt},
        FailureCase{"an empty message", R"({"status":"error","message":"","code":"x"})", "unexpected_error", "x"},
        FailureCase{"no object at all", R"("oops")", "unexpected_error", std::nullopt}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(SmartDnsBoundAddressTest, PrefersIpThenBoundIp) {
  EXPECT_EQ(smartDnsBoundAddress(json::Json{{"ip", "203.0.113.1"}, {"bound_ip", "203.0.113.2"}}), "203.0.113.1");
  EXPECT_EQ(smartDnsBoundAddress(json::Json{{"bound_ip", "203.0.113.2"}}), "203.0.113.2");
  EXPECT_EQ(smartDnsBoundAddress(json::Json{{"ip", nullptr}, {"bound_ip", 7}}), "7");
  EXPECT_EQ(smartDnsBoundAddress(json::Json::object()), "");
}

}  // namespace
}  // namespace korvel::app
