#include "lib/text/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvel::text {
namespace {

TEST(PercentEncodingTest, DecodesEscapesAndKeepsBrokenOnesAsWritten) {
  struct Case {
    std::string text;
    std::string decoded;  // percentDecode
    std::string form;     // formDecode
  };
  const Case cases[] = {
      {"", "", ""},
      {"plain", "plain", "plain"},
      {"a%20b", "a b", "a b"},
      {"%41%4a%4A", "AJJ", "AJJ"},
      {"a+b", "a+b", "a b"},
      {"%2B+", "++", "+ "},
      {"%C3%A9", "\xC3\xA9", "\xC3\xA9"},
      {"%00x", std::string("\0x", 2), std::string("\0x", 2)},
      // Not two hexadecimal digits after the "%": the text stays.
      {"100%", "100%", "100%"},
      {"%4", "%4", "%4"},
      {"%zz%4g", "%zz%4g", "%zz%4g"},
      {"%%41", "%A", "%A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percentDecode(c.text), c.decoded) << c.text;
    EXPECT_EQ(formDecode(c.text), c.form) << c.text;
  }
}

TEST(PercentEncodingTest, EncodesAComponentLikeTheBackendPaths) {
  EXPECT_EQ(percentEncodeComponent("a-Z_0.!~*'()"), "a-Z_0.!~*'()");
  EXPECT_EQ(percentEncodeComponent("a b/c?\xC3\xA9"), "a%20b%2Fc%3F%C3%A9");
  EXPECT_EQ(percentEncodeComponent(std::string("%+&=#\0", 6)), "%25%2B%26%3D%23%00");
  const std::string awkward = "x y/%z\xF0\x9F\x98\x80";
  EXPECT_EQ(percentDecode(percentEncodeComponent(awkward)), awkward);
}

TEST(PercentEncodingTest, AppendsEncodedFieldsToAnAddressesQuery) {
  EXPECT_EQ(withQuery("/a", {}), "/a");
  EXPECT_EQ(withQuery("/a", {{"b", "c d"}, {"e&", "f=g"}}), "/a?b=c%20d&e%26=f%3Dg");
  EXPECT_EQ(withQuery("/a?x=1", {{"b", "/"}}), "/a?x=1&b=%2F");
}

TEST(PercentEncodingTest, SplitsAQueryIntoDecodedFieldsInOrder) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string query;
    Fields fields;
  };
  const Case cases[] = {
      {"", {}},
      {"&&", {}},
      {"a=1", {{"a", "1"}}},
      {"type=ws&path=%2Fws%3Fed%3D2048&host=h.test", {{"type", "ws"}, {"path", "/ws?ed=2048"}, {"host", "h.test"}}},
      // Only the first "=" splits; "+" is no space; a bare name has an empty value.
      {"pbk=ab=c&flag&pw=a+b", {{"pbk", "ab=c"}, {"flag", ""}, {"pw", "a+b"}}},
      {"=v&x=", {{"", "v"}, {"x", ""}}},
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
      {"alpn=h2%2Chttp%2F1.1&n%61me=%zz", {{"alpn", "h2,http/1.1"}, {"name", "%zz"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(queryFields(c.query), c.fields) << c.query;
}

TEST(PercentEncodingTest, FormFieldsReadPlusAsASpace) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(formFields("q=a+b%2Bc&n+1=x&&flag"), (Fields{{"q", "a b+c"}, {"n 1", "x"}, {"flag", ""}}));
}

}  // namespace
}  // namespace korvel::text
