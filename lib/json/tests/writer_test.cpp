#include "lib/json/writer.h"

#include "lib/json/big_integer.h"
#include "lib/json/reader.h"
#include "lib/text/utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace korvel::json {
namespace {

TEST(JsonWriter, WritesCompactlyInMemberOrder) {
  Json value = Json::object();
  value["z"] = 1;
  value["a"] = Json::array({1.5, -2, "q\"\\\x01/\t", nullptr, false});
  value["m"] = Json::object();
  auto text = writeCompact(value, Utf8Policy::RefuseInvalid);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, R"({"z":1,"a":[1.5,-2,"q\"\\\u0001/\t",null,false],"m":{}})");
}

TEST(JsonWriter, WritesIndentedAsNlohmannLaysOutButWithOurScalars) {
  Json value = Json::object();
  value["z"] = 1;
  value["a"] = Json::array({1.5, Json::object(), Json::array(), Json{{"k", nullptr}}});
  value["big"] = *makeBigInteger("18446744073709551616");
  auto text = writeIndented(value, 2, Utf8Policy::RefuseInvalid);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text,
            "{\n  \"z\": 1,\n  \"a\": [\n    1.5,\n    {},\n    [],\n    {\n      \"k\": null\n    }\n  ],\n"
            "  \"big\": 18446744073709551616\n}");
  // Without big integers it is nlohmann's own layout.
  value.erase("big");
  EXPECT_EQ(*writeIndented(value, 2, Utf8Policy::RefuseInvalid), value.dump(2));
  EXPECT_FALSE(writeIndented(Json(std::string("\xff")), 2, Utf8Policy::RefuseInvalid).ok());
}

TEST(JsonWriter, InvalidUtf8IsReplacedOrRefusedAsAsked) {
  struct Case {
    std::string name;
    Json value;
    std::string replaced;
    std::size_t refusedAt;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"stray byte", Json("a\xFF" "b"), "\"a" + fffd + "b\"", 0},
      {"cut sequence at end", Json("ok\xE2\x82"), "\"ok" + fffd + "\"", 0},
      {"in a key", Json::object({{"k\xC0", 1}}), "{\"k" + fffd + "\":1}", 1},
      {"after valid members", Json::array({"fine", "\xED\xA0\x80"}),
       "[\"fine\",\"" + fffd + fffd + fffd + "\"]", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto replaced = writeCompact(c.value, Utf8Policy::ReplaceInvalid);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(*replaced, c.replaced);
    EXPECT_TRUE(text::isValidUtf8(*replaced));

    auto refused = writeCompact(c.value, Utf8Policy::RefuseInvalid);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidUtf8);
    EXPECT_EQ(refused.error().offset, c.refusedAt);
  }
}

TEST(JsonWriter, ValidUtf8PassesUnchangedEitherWay) {
  const Json value = "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
  for (const auto policy : {Utf8Policy::ReplaceInvalid, Utf8Policy::RefuseInvalid}) {
    auto text = writeCompact(value, policy);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"");
  }
}

TEST(JsonWriter, ValuesWithoutJsonFormFail) {
  const std::vector<Json> values = {
      Json(std::numeric_limits<double>::quiet_NaN()),
      Json::array({1, std::numeric_limits<double>::infinity()}),
      Json::binary({1, 2, 3}),
  };
  for (const auto& value : values) {
    auto text = writeCompact(value, Utf8Policy::ReplaceInvalid);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().kind, ErrorKind::Unrepresentable);
  }
}

TEST(JsonWriter, FloatsStayFloats) {
  for (const double d : {5.0, -0.0, 1e21, 1.5e-7, 0.1, 123456789.0}) {
    auto text = writeCompact(Json(d), Utf8Policy::RefuseInvalid);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find_first_of(".e"), std::string::npos) << *text;
    EXPECT_EQ(std::stod(*text), d);
  }
}

TEST(JsonWriter, WritesBigIntegersMadeByCallers) {
  auto big = makeBigInteger("-98765432109876543210");
  ASSERT_TRUE(big.has_value());
  auto text = writeCompact(Json::array({*big}), Utf8Policy::RefuseInvalid);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "[-98765432109876543210]");
}

TEST(JsonQuote, EscapesOnlyQuoteBackslashAndControlBytes) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"empty", "", R"("")"},
      {"plain", "abc", R"("abc")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"tab without a short escape", "a\tb", R"("a\u0009b")"},
      {"line feed and return", "\n\r", R"("\u000a\u000d")"},
      {"NUL byte", std::string("a\0b", 3), R"("a\u0000b")"},
      {"last control byte", "\x1F", R"("\u001f")"},
      {"slash and DEL unchanged", "/\x7F", "\"/\x7F\""},
      {"UTF-8 unchanged", "caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"ill-formed bytes unchanged", "\xFF\xC0", "\"\xFF\xC0\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonQuote(c.bytes), c.quoted) << c.name;
  }
}

TEST(JsonQuote, WellFormedTextReadsBackAsItself) {
  std::string every;
  for (int byte = 1; byte < 0x80; ++byte) every += static_cast<char>(byte);
  every += "\xC3\xA9\xF0\x9F\x99\x82";
  auto value = parse(JsonQuote(every));
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(value->get<std::string>(), every);
}

}  // namespace
}  // namespace korvel::json
