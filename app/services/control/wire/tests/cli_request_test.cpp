#include "app/services/control/wire/cli_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

TEST(CliRequest, NotARequest) {
  for (const char* line : {"", "   \t", "[1,2]", "7", "\"text\"", "{broken", "null"}) {
    EXPECT_FALSE(CliRequest::tryParse(line).has_value()) << line;
  }
}

struct IdCase {
  const char* line;
  const char* id;
  const char* method;
};

TEST(CliRequest, IdAndMethodTakenInTextForm) {
  const std::vector<IdCase> cases = {
      {R"({"id":7,"method":"version"})", "7", "version"},
      {R"({"id":"abc","method":"status"})", "abc", "status"},
      {R"({"id":null,"method":"status"})", "", "status"},
      {R"({"method":"status"})", "", "status"},
      {R"({"id":true})", "true", ""},
      {R"({"id":1.5,"method":5})", "1.5", "5"},
      {R"(  {"id":"x","method":"Version"}  )", "x", "Version"},
  };
  for (const IdCase& c : cases) {
    std::optional<CliRequest> r = CliRequest::tryParse(c.line);
    ASSERT_TRUE(r) << c.line;
    EXPECT_EQ(r->id(), c.id) << c.line;
    EXPECT_EQ(r->method(), c.method) << c.line;
  }
}

TEST(CliRequest, ParamsThatAreNotAnObjectCountAsNone) {
  std::optional<CliRequest> r = CliRequest::tryParse(R"({"method":"connect","params":[1,2],"extra":1})");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->params().is_object());
  EXPECT_TRUE(r->params().empty());
  EXPECT_EQ(r->toString(), "CliRequest(id: , method: connect, 0 param(s))");
}

CliRequest withParams(const char* params) { return CliRequest("1", "m", json::parse(params).value()); }

struct IntCase {
  const char* params;
  std::optional<std::int64_t> value;
};

TEST(CliRequest, OptionalInt) {
  const std::vector<IntCase> cases = {
      {R"({"v":12})", 12},
      {R"({"v":-3})", -3},
      {R"({"v":2.9})", 2},
      {R"({"v":-2.9})", -2},
      {R"({"v":"12"})", 12},
      {R"({"v":" +12 "})", 12},
      {R"({"v":"-0x1f"})", -31},
      {R"({"v":"0x10"})", 16},
      {R"({"v":"12a"})", std::nullopt},
      {R"({"v":"0x"})", std::nullopt},
      {R"({"v":""})", std::nullopt},
      {R"({"v":true})", std::nullopt},
      {R"({"v":null})", std::nullopt},
      {R"({"v":[1]})", std::nullopt},
      {R"({"v":"99999999999999999999"})", std::nullopt},
      {R"({"v":"-9223372036854775808"})", INT64_MIN},
      {R"({})", std::nullopt},
  };
  for (const IntCase& c : cases) EXPECT_EQ(withParams(c.params).optionalInt("v"), c.value) << c.params;
}

TEST(CliRequest, OptionalStringBoolAndList) {
  EXPECT_EQ(withParams(R"({"v":"  de  "})").optionalString("v"), "de");
  EXPECT_EQ(withParams(R"({"v":"   "})").optionalString("v"), std::nullopt);
  EXPECT_EQ(withParams(R"({"v":null})").optionalString("v"), std::nullopt);
  EXPECT_EQ(withParams(R"({"v":42})").optionalString("v"), "42");
  EXPECT_EQ(withParams(R"({"v":false})").optionalString("v"), "false");

  EXPECT_EQ(withParams(R"({"v":false})").optionalBool("v"), false);
  EXPECT_EQ(withParams(R"({"v":true})").optionalBool("v"), true);
  EXPECT_EQ(withParams(R"({"v":"true"})").optionalBool("v"), std::nullopt);
  EXPECT_EQ(withParams(R"({"v":1})").optionalBool("v"), std::nullopt);

  EXPECT_EQ(withParams(R"({"v":[" a ",null,"",3,"  "]})").stringList("v"), (std::vector<std::string>{"a", "3"}));
  EXPECT_TRUE(withParams(R"({"v":"a"})").stringList("v").empty());
  EXPECT_TRUE(withParams(R"({})").stringList("v").empty());
}

}  // namespace
}  // namespace korvel::app
