/*
 * Checks which JSON texts StrictJSON accepts and how it refuses the rest. A table sorts each text
 * into one of three outcomes, because callers can tell a broken protocol rule, which matches
 * ErrProtocol, from an error of the JSON reader, which does not. Not every malformed text is a
 * reader error: an array that never closes counts as a protocol error, a misspelt literal does
 * not.
 */
#include "native/draxo/core/wire/strict_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {
namespace {

enum class Outcome { ok, protocol, reader };

// nested(2) is [[]]. The outermost array is at depth 0, so nested(17) reaches depth 16 and passes,
// while nested(18) reaches 17 and is refused.
std::string nested(int arrays) { return std::string(arrays, '[') + std::string(arrays, ']'); }

// Returns only the error; the decoded value is dropped.
runtime::Error strict(std::string_view text) {
  json::Json dst;
  return StrictJSON(crypto::asBytes(text), dst);
}

TEST(StrictJSONTest, StrictRules) {
  struct Case {
    const char* name;
    std::string text;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"an object", R"({"a":[1,"x",true,false,null],"b":{"c":4294967295}})", Outcome::ok},
      {"trailing white space", "{} \n\t ", Outcome::ok},
      {"seventeen arrays, the innermost empty at depth 16", nested(17), Outcome::ok},
      {"eighteen arrays", nested(18), Outcome::protocol},
      {"a scalar at depth 17", std::string(17, '[') + "1" + std::string(17, ']'), Outcome::protocol},
      {"a key twice with the same value", R"({"a":1,"a":1})", Outcome::protocol},
      {"a key spelt again with an escape", R"({"ab":1,"\u0061b":2})", Outcome::protocol},
      {"the same key in two objects", R"({"a":{"a":1}})", Outcome::ok},
      {"a negative number", R"({"x":-1})", Outcome::protocol},
      {"a fraction", R"({"x":1.0})", Outcome::protocol},
      {"an exponent", R"({"x":1e3})", Outcome::protocol},
      {"2^32 under an unknown key", R"({"unknown":4294967296})", Outcome::protocol},
      {"a huge exponent", R"([1e400])", Outcome::protocol},
      {"two values", "{}{}", Outcome::protocol},
      {"invalid UTF-8", "{\"a\":\"\xff\"}", Outcome::protocol},
      {"an object closed by a bracket", R"({"a":1])", Outcome::protocol},
      {"an array that never closes", R"([1,2)", Outcome::protocol},
      {"a syntax error in a value", R"({"a":tru})", Outcome::reader},
      {"a document that ends inside a key", R"({"a)", Outcome::reader},
      {"an empty document", "", Outcome::reader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const runtime::Error err = strict(c.text);
    switch (c.outcome) {
      case Outcome::ok:
        EXPECT_FALSE(err) << err;
        break;
      case Outcome::protocol:
        EXPECT_TRUE(runtime::is(err, ErrProtocol())) << err;
        break;
      case Outcome::reader:
        // Both checks are needed: a text that was accepted would also fail to match ErrProtocol.
        EXPECT_TRUE(err);
        EXPECT_FALSE(runtime::is(err, ErrProtocol())) << err;
        break;
    }
  }
}

TEST(StrictJSONTest, ARefusedNumberSaysWhichAndWhy) {
  const runtime::Error err = strict(R"({"routing_revision":4294967296})");
  ASSERT_TRUE(runtime::is(err, ErrProtocol()));
  // The detail follows the plain text as a suffix, so the message still begins the same way as
  // other refusals.
  EXPECT_EQ(err.message().rfind("invalid DRAXO frame or state: ", 0), 0u) << err;
  EXPECT_NE(err.message().find("4294967296"), std::string::npos) << err;
  EXPECT_NE(err.message().find("0 to 4294967295"), std::string::npos) << err;
  // Other refusals keep the plain text.
  EXPECT_EQ(strict(R"({"a":1,"a":2})").message(), "invalid DRAXO frame or state");
}

TEST(StrictJSONTest, DecodesIntoAValue) {
  json::Json dst;
  ASSERT_FALSE(StrictJSON(crypto::asBytes(R"({"b":2,"a":[1]})"), dst));
  // Members keep the order of the text, b before a, and are not sorted by key.
  EXPECT_EQ(dst.dump(), R"({"b":2,"a":[1]})");
}

}  // namespace
}  // namespace korvel::core::draxo
