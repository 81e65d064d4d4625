#include "lib/json/reader.h"

#include "lib/json/big_integer.h"
#include "lib/json/writer.h"
#include "lib/text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace korvel::json {
namespace {

std::string compact(const Json& value) {
  auto text = writeCompact(value, Utf8Policy::RefuseInvalid);
  EXPECT_TRUE(text.ok()) << text.error();
  return text.ok() ? *text : std::string();
}

std::string nested(int levels, std::string_view inner = "") {
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// Lexical form decides integer versus float, in both readers.
TEST(JsonNumbers, LexicalFormDecidesIntegerOrFloat) {
  struct Case {
    std::string text;
    Json::value_t type;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"5", Json::value_t::number_unsigned, "5"},
      {"-5", Json::value_t::number_integer, "-5"},
      {"0", Json::value_t::number_unsigned, "0"},
      {"5.0", Json::value_t::number_float, "5.0"},
      {"5e0", Json::value_t::number_float, "5.0"},
      {"5E+2", Json::value_t::number_float, "500.0"},
      {"-0.0", Json::value_t::number_float, "-0.0"},
      {"0.1", Json::value_t::number_float, "0.1"},
      {"1e300", Json::value_t::number_float, "1e+300"},
      {"9223372036854775807", Json::value_t::number_unsigned, "9223372036854775807"},
      {"-9223372036854775808", Json::value_t::number_integer, "-9223372036854775808"},
      {"18446744073709551615", Json::value_t::number_unsigned, "18446744073709551615"},
  };
  for (const auto& c : cases) {
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(c.text + (strict ? " strict" : " ordinary"));
      auto result = strict ? parseStrict(c.text) : parse(c.text);
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result->type(), c.type);
      EXPECT_EQ(compact(*result), c.written);
    }
  }
}

TEST(JsonNumbers, SixtyFourBitEdgesAreExact) {
  auto min = parse("[-9223372036854775808,18446744073709551615]");
  ASSERT_TRUE(min.ok()) << min.error();
  EXPECT_EQ((*min)[0].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ((*min)[1].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
}

// One beyond each 64-bit edge, and far beyond, keep their digits and write them back.
TEST(JsonNumbers, BigIntegersKeepTheirText) {
  const std::vector<std::string> literals = {
      "18446744073709551616",
      "-9223372036854775809",
      "123456789012345678901234567890123456789",
      "-100000000000000000000000000000",
  };
  for (const auto& literal : literals) {
    SCOPED_TRACE(literal);
    auto result = parse(R"({"n":)" + literal + "}");
    ASSERT_TRUE(result.ok()) << result.error();
    const Json& n = (*result)["n"];
    EXPECT_TRUE(isBigInteger(n));
    EXPECT_FALSE(n.is_number());
    ASSERT_TRUE(bigIntegerText(n).has_value());
    EXPECT_EQ(*bigIntegerText(n), literal);
    EXPECT_EQ(compact(*result), R"({"n":)" + literal + "}");
  }
}

TEST(JsonNumbers, MakeBigIntegerTakesOnlyIntegersBeyondSixtyFourBits) {
  EXPECT_TRUE(makeBigInteger("18446744073709551616").has_value());
  EXPECT_TRUE(makeBigInteger("-9223372036854775809").has_value());
  for (const char* bad : {"18446744073709551615", "-9223372036854775808", "0", "", "-",
                          "01234567890123456789012", "1.5", "1e30", "+18446744073709551616"}) {
    EXPECT_FALSE(makeBigInteger(bad).has_value()) << bad;
  }
}

TEST(JsonNumbers, OverflowingFloatIsATokenizerError) {
  auto result = parse("[1e400]");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ErrorKind::NumberOutOfRange);
  EXPECT_EQ(result.error().offset, 1u);
  EXPECT_FALSE(result.error().isRefusal());
}

TEST(JsonReader, KeepsMemberOrderAndUnescapes) {
  auto result = parse(R"( {"b":1,"a":"x\u00e9\n","c":[true,false,null]} )");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(compact(*result), "{\"b\":1,\"a\":\"x\xC3\xA9\\n\",\"c\":[true,false,null]}");
}

TEST(JsonReader, OrdinaryReaderLetsALaterDuplicateWin) {
  auto result = parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(compact(*result), R"({"a":3,"b":2})");
}

// Large objects are looked up by an index rather than member by member; the rules are the
// same on both sides of that switch.
TEST(JsonReader, DuplicatesInLargeObjects) {
  std::string members;
  for (int i = 0; i < 40; ++i) members += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  const std::string text = "{" + members + "\"k3\":100,\"k39\":200,\"z\":0}";

  auto ordinary = parse(text);
  ASSERT_TRUE(ordinary.ok()) << ordinary.error();
  std::vector<std::string> keys;
  for (const auto& [key, value] : ordinary->items()) keys.push_back(key);
  ASSERT_EQ(keys.size(), 41u);
  EXPECT_EQ(keys[3], "k3");
  EXPECT_EQ(keys[39], "k39");
  EXPECT_EQ(keys[40], "z");
  EXPECT_EQ((*ordinary)["k3"], 100);
  EXPECT_EQ((*ordinary)["k39"], 200);

  auto strict = parseStrict(text);
  ASSERT_FALSE(strict.ok());
  EXPECT_EQ(strict.error().kind, ErrorKind::DuplicateKey);
  EXPECT_EQ(strict.error().offset, members.size() + 1);
  EXPECT_TRUE(parseStrict("{" + members + "\"z\":0}").ok());
}

struct ErrorCase {
  std::string name;
  std::string text;
  ErrorKind kind;
  std::size_t offset;
};

void expectError(const Result<Json>& result, const ErrorCase& c) {
  ASSERT_FALSE(result.ok()) << "parsed: " << c.text;
  EXPECT_EQ(result.error().kind, c.kind) << result.error();
  EXPECT_EQ(result.error().offset, c.offset) << result.error();
}

// Failures that both readers report the same way.
TEST(JsonReader, TokenizerErrorsAndCommonRefusals) {
  const std::vector<ErrorCase> cases = {
      {"empty", "", ErrorKind::EndOfInput, 0},
      {"blank", "  ", ErrorKind::EndOfInput, 2},
      {"bad literal", "[tru]", ErrorKind::Syntax, 4},
      {"cut literal", "tru", ErrorKind::EndOfInput, 3},
      {"unterminated string", "\"abc", ErrorKind::EndOfInput, 4},
      {"missing value after comma", "[1,", ErrorKind::EndOfInput, 3},
      {"missing value after colon", "{\"a\":", ErrorKind::EndOfInput, 5},
      {"trailing comma", "[1,]", ErrorKind::Syntax, 3},
      {"missing comma", "[1 2]", ErrorKind::Syntax, 3},
      {"missing colon", "{\"a\" 1}", ErrorKind::Syntax, 5},
      {"key not a string", "{1:2}", ErrorKind::Syntax, 1},
      {"leading zero", "[01]", ErrorKind::Syntax, 2},
      {"bad escape", "[\"a\\x\"]", ErrorKind::Syntax, 4},
      {"lone surrogate escape", "[\"\\ud800\"]", ErrorKind::Syntax, 8},
      {"byte order mark", "\xEF\xBB\xBF{}", ErrorKind::Syntax, 0},
      {"array never closed", "[1", ErrorKind::UnclosedContainer, 2},
      {"empty array never closed", "[ ", ErrorKind::UnclosedContainer, 2},
      {"object never closed", "{\"a\":1", ErrorKind::UnclosedContainer, 6},
      {"array closed as object", "[1}", ErrorKind::UnclosedContainer, 2},
      {"object closed as array", "{]", ErrorKind::UnclosedContainer, 1},
      {"two documents", "{}{}", ErrorKind::TrailingData, 2},
      {"number then garbage", "123x", ErrorKind::TrailingData, 3},
      {"value then word", "[] x", ErrorKind::TrailingData, 3},
      {"invalid utf-8 in string", "[\"a\xFF\"]", ErrorKind::InvalidUtf8, 3},
      {"overlong utf-8", "[\"\xC0\xAF\"]", ErrorKind::InvalidUtf8, 2},
      {"utf-8 surrogate", "[\"\xED\xA0\x80\"]", ErrorKind::InvalidUtf8, 2},
      {"cut utf-8", "[\"\xE2\x82", ErrorKind::InvalidUtf8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectError(parse(c.text), c);
    expectError(parseStrict(c.text), c);
  }
}

// A message quotes only the start of a long token, whatever the token and the reader: a
// 64 KiB unterminated string or key, a refused number and a duplicate key of that size each
// give a line, not the input again.
TEST(JsonReader, MessagesQuoteAnExcerptOfALongToken) {
  const std::string big(64u << 10, 'a');
  const std::string digits(64u << 10, '7');
  const struct {
    const char* name;
    std::string text;
    ErrorKind kind;
    std::string quoted;  // what the message shows of the token
  } cases[] = {
      {"unterminated string", "\"" + big, ErrorKind::EndOfInput, "last read: '\"aaaa"},
      {"unterminated key", "{\"" + big, ErrorKind::EndOfInput, "last read: '\"aaaa"},
      {"cut multi-byte text", "[\"" + std::string(47, 'a') + "\xC3\xA9" + big, ErrorKind::EndOfInput,
       "last read: '\"" + std::string(47, 'a') + "\u2026 ("},
      {"refused number", "[" + digits + "]", ErrorKind::NumberRefused, "number not allowed: 7777"},
      {"duplicate key", "{\"" + big + "\":1,\"" + big + "\":2}", ErrorKind::DuplicateKey, "duplicate key \"aaaa"},
  };
  StrictOptions options;
  options.numberPolicy = unsignedDecimal32;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Json> result = parseStrict(c.text, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, c.kind);
    const std::string& message = result.error().message;
    EXPECT_LE(message.size(), 256u) << message.substr(0, 512);
    EXPECT_NE(message.find(c.quoted), std::string::npos) << message.substr(0, 512);
    EXPECT_NE(message.find("\u2026"), std::string::npos) << message.substr(0, 512);
    EXPECT_TRUE(text::isValidUtf8(message)) << message.substr(0, 512);
  }
}

TEST(JsonReader, ErrorKindsSplitIntoTokenizerErrorsAndRefusals) {
  for (const auto kind : {ErrorKind::Syntax, ErrorKind::EndOfInput, ErrorKind::NumberOutOfRange}) {
    EXPECT_FALSE(isRefusal(kind)) << kindName(kind);
  }
  for (const auto kind : {ErrorKind::InvalidUtf8, ErrorKind::DuplicateKey, ErrorKind::TooDeep,
                          ErrorKind::NumberRefused, ErrorKind::TrailingData,
                          ErrorKind::UnclosedContainer}) {
    EXPECT_TRUE(isRefusal(kind)) << kindName(kind);
  }
}

TEST(JsonReader, TrailingWhiteSpacePasses) {
  for (const char* text : {"{} ", "{}\n\t\r ", "5 ", " true"}) {
    EXPECT_TRUE(parseStrict(text).ok()) << text;
  }
}

const StrictOptions kProtocol{16, unsignedDecimal32};

TEST(JsonStrictReader, RefusesWhatTheRulesForbid) {
  const std::vector<ErrorCase> cases = {
      {"duplicate key", R"({"a":1,"a":1})", ErrorKind::DuplicateKey, 7},
      {"escaped duplicate", R"({"a":1,"\u0061":2})", ErrorKind::DuplicateKey, 7},
      {"escaped duplicate of an escape", R"({"\n":1, "\u000a":2})", ErrorKind::DuplicateKey, 9},
      {"duplicate in a nested object", R"({"x":{"k":1,"k":2}})", ErrorKind::DuplicateKey, 12},
      {"negative", R"({"a":-1})", ErrorKind::NumberRefused, 5},
      {"negative zero", "[-0]", ErrorKind::NumberRefused, 1},
      {"fraction", R"({"a":1.0})", ErrorKind::NumberRefused, 5},
      {"exponent", "[1e2]", ErrorKind::NumberRefused, 1},
      {"beyond 32 bits", R"({"unknown":4294967296})", ErrorKind::NumberRefused, 11},
      {"beyond 64 bits", "[18446744073709551616]", ErrorKind::NumberRefused, 1},
      {"beyond double", "[1e400]", ErrorKind::NumberRefused, 1},
      {"eighteen levels", nested(18), ErrorKind::TooDeep, 17},
      {"scalar below level sixteen", nested(17, "1"), ErrorKind::TooDeep, 17},
      {"objects too deep", std::string(R"({"a":)") + nested(17) + "}", ErrorKind::TooDeep, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parseStrict(c.text, kProtocol);
    expectError(result, c);
    if (!result.ok()) {
      EXPECT_TRUE(result.error().isRefusal());
    }
  }
}

TEST(JsonStrictReader, AcceptsWhatTheRulesAllow) {
  const std::vector<std::string> texts = {
      nested(17),  // innermost array at depth 16, empty
      R"({"a":{"a":{"a":0}},"b":[{"a":1},{"a":2}]})",  // same key in different objects
      R"({"max":4294967295,"min":0,"s":"-1.5","t":true,"n":null})",
      R"({"A":1,"a":2})",  // keys compare byte for byte
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto result = parseStrict(text, kProtocol);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(compact(*result), text);
  }
}

TEST(JsonStrictReader, DefaultsAcceptEveryNumberAndLimitDepth) {
  EXPECT_TRUE(parseStrict("[-1.5e3,18446744073709551616]").ok());
  EXPECT_TRUE(parseStrict(nested(kMaxNestingDepth + 1)).ok());
  auto deep = parseStrict(nested(kMaxNestingDepth + 2));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().kind, ErrorKind::TooDeep);
  // The ordinary reader has the same guard.
  EXPECT_FALSE(parse(nested(kMaxNestingDepth + 2)).ok());
}

TEST(JsonStrictReader, PolicySeesLiteralText) {
  std::vector<std::string> seen;
  StrictOptions options;
  options.numberPolicy = [&seen](std::string_view literal) {
    seen.emplace_back(literal);
    return true;
  };
  ASSERT_TRUE(parseStrict("[0,-0,5.0,5e0,-12,1E+2,99999999999999999999]", options).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "-0", "5.0", "5e0", "-12", "1E+2",
                                            "99999999999999999999"}));
}

TEST(JsonStrictReader, UnsignedDecimal32Policy) {
  for (const char* ok : {"0", "1", "4294967295"}) EXPECT_TRUE(unsignedDecimal32(ok)) << ok;
  for (const char* bad : {"", "-0", "-1", "+1", "4294967296", "1.0", "1e2", "99999999999"}) {
    EXPECT_FALSE(unsignedDecimal32(bad)) << bad;
  }
}

// The length is the first check, in bytes, so a valid document one byte too long reads as
// none; within the bound the strict reader decides.
TEST(JsonBoundedReader, LengthFirstThenStrictReader) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t maxBytes;
    std::optional<std::string> read;  // compact form; none when refused
  };
  const std::vector<Case> cases = {
      {"at the bound", R"({"a":1})", 7, R"({"a":1})"},
      {"one byte over", R"({"a":1})", 6, std::nullopt},
      {"bytes, not code points", "[\"\xC3\xA9\"]", 5, std::nullopt},
      {"multi-byte text at its byte length", "[\"\xC3\xA9\"]", 6, "[\"\xC3\xA9\"]"},
      {"duplicate key within the bound", R"({"a":1,"a":2})", 100, std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF{}", 100, std::nullopt},
      {"trailing text", "{} x", 100, std::nullopt},
      {"empty text", "", 100, std::nullopt},
      {"scalar", "true", 4, "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Json> read = readBounded(c.text, c.maxBytes);
    ASSERT_EQ(read.has_value(), c.read.has_value());
    if (read) {
      EXPECT_EQ(compact(*read), *c.read);
    }
  }
}

}  // namespace
}  // namespace korvel::json
