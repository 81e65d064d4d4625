/*
 * Feeds a table of JSON bodies to _extractErrorCode and compares the code it returns, or its
 * absence, with the expected one.
 */
#include "app/services/client_link/extract_error_code.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(ExtractErrorCode, TheFirstPresentKeyDecides) {
  struct Case {
    const char* body;
    std::optional<std::string> code;
  };
  // A null is passed over, but a number or a blank text ends the search on its level, so
  // "error_code" is not reached. The object under "data" is still read after that, as the blank
  // "error" row shows.
  const Case cases[] = {
      {R"({"code": " sub_link_paid_only "})", "sub_link_paid_only"},
      {R"({"code": null, "error_code": "limit_reached"})", "limit_reached"},
      {R"({"error": "rate_limited"})", "rate_limited"},
      {R"({"code": 7, "error_code": "other"})", std::nullopt},
      {R"({"code": "  ", "error_code": "other"})", std::nullopt},
      {R"({"error": "", "data": {"code": "inner"}})", "inner"},
      {R"({"error": {"code": "nested"}, "data": {"error_code": "inner"}})", "inner"},
      {R"({"code": "outer", "data": {"code": "inner"}})", "outer"},
      {R"({"data": ["code"]})", std::nullopt},
      {R"("sub_link_paid_only")", std::nullopt},
      {R"([{"code": "x"}])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(_extractErrorCode(json::Json::parse(c.body)), c.code) << c.body;
}

}  // namespace
}  // namespace korvel::app
