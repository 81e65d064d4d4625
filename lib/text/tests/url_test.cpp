#include "lib/text/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::text {
namespace {

// The parts of a parsed URL as the test writes them.
struct Parts {
  std::string scheme;
  std::optional<std::string> userInfo;
  std::string host;
  std::optional<std::string> portText;
  std::optional<int> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

struct ParseCase {
  const char* name;
  const char* text;
  std::optional<Parts> parts;  // none: the text does not parse as an absolute URL
};

class UrlParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, SplitsTheTextAsWritten) {
  const ParseCase& c = GetParam();
  const std::optional<Url> url = Url::parse(c.text);
  ASSERT_EQ(url.has_value(), c.parts.has_value()) << c.text;
  if (!url) return;
  const Parts& p = *c.parts;
  EXPECT_EQ(url->scheme(), p.scheme);
  EXPECT_EQ(url->userInfo(), p.userInfo);
  EXPECT_EQ(url->host(), p.host);
  EXPECT_EQ(url->portText(), p.portText);
  EXPECT_EQ(url->port(), p.port);
  EXPECT_EQ(url->path(), p.path);
  EXPECT_EQ(url->query(), p.query);
  EXPECT_EQ(url->fragment(), p.fragment);
  // Put back together, the parts give the text again.
  EXPECT_EQ(url->text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParse,
    ::testing::Values(
        ParseCase{"everyPart", "https://me@www.korvelvpn.test:8443/a/b?x=1#top",
                  Parts{"https", "me", "www.korvelvpn.test", "8443", 8443, "/a/b", "x=1", "top"}},
        ParseCase{"hostOnly", "https://a.test", Parts{"https", {}, "a.test", {}, {}, "", {}, {}}},
        ParseCase{"upperCaseKeptAsWritten", "HTTPS://Me@WWW.Korvelvpn.TEST/Path",
                  Parts{"HTTPS", "Me", "WWW.Korvelvpn.TEST", {}, {}, "/Path", {}, {}}},
        // The user information runs to the last "@": the host is what follows it.
        ParseCase{"atInUserInfo", "https://user@mail.test@evil.test/x",
                  Parts{"https", "user@mail.test", "evil.test", {}, {}, "/x", {}, {}}},
        ParseCase{"userAndPassword", "http://u:p%40ss@h.test:81", Parts{"http", "u:p%40ss", "h.test", "81", 81, "", {}, {}}},
        ParseCase{"ipv6Literal", "http://[2001:db8::1]:8080/p",
                  Parts{"http", {}, "[2001:db8::1]", "8080", 8080, "/p", {}, {}}},
        ParseCase{"ipv6WithoutPort", "https://[::1]/", Parts{"https", {}, "[::1]", {}, {}, "/", {}, {}}},
        ParseCase{"emptyPort", "http://h.test:/p", Parts{"http", {}, "h.test", "", {}, "/p", {}, {}}},
        ParseCase{"highestPort", "http://h.test:65535", Parts{"http", {}, "h.test", "65535", 65535, "", {}, {}}},
        ParseCase{"leadingZerosInPort", "http://h.test:0080", Parts{"http", {}, "h.test", "0080", 80, "", {}, {}}},
        // The fragment begins at the first "#": a "?" after it is the fragment's.
        ParseCase{"fragmentBeforeQuery", "https://h.test/p#frag?x=1",
                  Parts{"https", {}, "h.test", {}, {}, "/p", {}, "frag?x=1"}},
        ParseCase{"queryWithoutPath", "https://h.test?x=/y", Parts{"https", {}, "h.test", {}, {}, "", "x=/y", {}}},
        ParseCase{"emptyQueryAndFragment", "https://h.test/?#", Parts{"https", {}, "h.test", {}, {}, "/", "", ""}},
        // Escapes stay escaped in every part.
        ParseCase{"percentEscapes", "https://h.test/a%2Fb%20c?q=%26#%23",
                  Parts{"https", {}, "h.test", {}, {}, "/a%2Fb%20c", "q=%26", "%23"}},
        ParseCase{"utf8Path", "https://h.test/\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C",
                  Parts{"https", {}, "h.test", {}, {}, "/\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C", {}, {}}},
        ParseCase{"noAuthority", "mailto:help@korvelvpn.test", Parts{"mailto", {}, "", {}, {}, "help@korvelvpn.test", {}, {}}},
        ParseCase{"schemeCharacters", "svn+ssh.v-2://h.test", Parts{"svn+ssh.v-2", {}, "h.test", {}, {}, "", {}, {}}},
        ParseCase{"noScheme", "www.korvelvpn.test/a", std::nullopt},
        ParseCase{"pathOnly", "/pricing", std::nullopt},
        ParseCase{"networkPathWithoutScheme", "//h.test/x", std::nullopt},
        ParseCase{"empty", "", std::nullopt},
        ParseCase{"schemeStartsWithDigit", "1http://h.test", std::nullopt},
        ParseCase{"emptyHost", "https://", std::nullopt},
        ParseCase{"emptyHostWithPort", "https://:443/", std::nullopt},
        ParseCase{"emptyHostAfterUserInfo", "https://me@/x", std::nullopt},
        ParseCase{"portOutOfRange", "https://a.test:65536/", std::nullopt},
        ParseCase{"portFarOutOfRange", "https://a:99999/", std::nullopt},
        ParseCase{"hugePort", "https://a.test:99999999999999999999/", std::nullopt},
        ParseCase{"portWithLetters", "https://a.test:12x/", std::nullopt},
        ParseCase{"portWithSign", "https://a.test:+443/", std::nullopt},
        ParseCase{"secondColon", "https://a.test:80:81/", std::nullopt},
        ParseCase{"unclosedBracket", "http://[::1/x", std::nullopt},
        ParseCase{"textAfterBracket", "http://[::1]x/", std::nullopt},
        ParseCase{"emptyBrackets", "http://[]/", std::nullopt},
        ParseCase{"bracketInName", "http://a]b.test/", std::nullopt},
        ParseCase{"space", "https://a b/", std::nullopt},
        ParseCase{"tab", "https://a.test/\tx", std::nullopt},
        ParseCase{"delete", "https://a.test/\x7F", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlTest, FindsTheSchemeATextBeginsWith) {
  struct Case {
    const char* text;
    const char* scheme;
  };
  const Case cases[] = {
      {"HTTPS://x", "HTTPS"}, {"mailto:a@b", "mailto"}, {"c:", "c"},     {"a+b-c.d:x", "a+b-c.d"},
      {"/a:b", ""},           {"?q:1", ""},             {"#f:1", ""},    {"1a:b", ""},
      {":x", ""},             {"no colon", ""},         {"", ""},        {"a b:c", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(urlScheme(c.text), c.scheme) << c.text;
}

TEST(UrlTest, SchemeAndHostCompareInLowerCase) {
  const Url url = *Url::parse("HTTPS://Me@WWW.Korvelvpn.TEST:8443/Path");
  EXPECT_EQ(url.schemeLower(), "https");
  EXPECT_EQ(url.hostLower(), "www.korvelvpn.test");
  EXPECT_EQ(url.userInfo(), "Me");
  EXPECT_EQ(url.caseNormalized().text(), "https://Me@www.korvelvpn.test:8443/Path");
  EXPECT_EQ(Url::parse("http://[FE80::1]/")->hostLower(), "[fe80::1]");
}

TEST(UrlTest, BareHostDropsOnlyTheBracketsOfAnIpv6Literal) {
  EXPECT_EQ(Url::parse("http://[2001:db8::1]:81/")->bareHost(), "2001:db8::1");
  EXPECT_EQ(Url::parse("http://example.net/")->bareHost(), "example.net");
}

TEST(UrlTest, ImpliedPortsFollowTheScheme) {
  struct Case {
    const char* text;
    int effectivePort;
  };
  const Case cases[] = {
      {"https://a.test", 443}, {"HTTP://a.test", 80},    {"https://a.test:8443", 8443},
      {"http://a.test:", 80},  {"ftp://a.test", 0},      {"https://a.test:443", 443},
  };
  for (const Case& c : cases) EXPECT_EQ(Url::parse(c.text)->effectivePort(), c.effectivePort) << c.text;
  EXPECT_FALSE(Url::parse("https://a.test")->port());
}

TEST(UrlTest, ReplacingTheHostKeepsEverythingElse) {
  EXPECT_EQ(Url::parse("https://www.korvelvpn.test/p/q?r=1#s")->withHost("ww.korvel-alt.test").text(),
            "https://ww.korvel-alt.test/p/q?r=1#s");
  const Url url = Url::parse("https://me@www.korvelvpn.test:444/p/q?r=1#s")->withHost("ww.Korvel-alt.test");
  EXPECT_EQ(url.text(), "https://me@ww.Korvel-alt.test:444/p/q?r=1#s");
  EXPECT_EQ(url.hostLower(), "ww.korvel-alt.test");
}

TEST(UrlTest, ParsesRelativeReferences) {
  struct Case {
    const char* text;
    bool hasAuthority;
    const char* host;
    const char* path;
  };
  const Case cases[] = {
      {"//h.test:81/x", true, "h.test", "/x"}, {"/a/b", false, "", "/a/b"}, {"a:b/c", false, "", "b/c"},
      {"./a:b", false, "", "./a:b"},           {"", false, "", ""},          {"?q", false, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = Url::parseReference(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->hasAuthority(), c.hasAuthority) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->text(), c.text);
  }
  EXPECT_FALSE(Url::parseReference("//:80/x"));
  EXPECT_FALSE(Url::parseReference("a b"));
}

TEST(UrlTest, ResolvesReferencesAgainstTheUrl) {
  const Url base = *Url::parse("https://site.test/a/b/site.webmanifest?q=1");
  struct Case {
    const char* reference;
    const char* expected;
  };
  const Case cases[] = {
      {"/manifest.json", "https://site.test/manifest.json"},
      {"other.json", "https://site.test/a/b/other.json"},
      {"../up.json", "https://site.test/a/up.json"},
      {"./same.json?v=2", "https://site.test/a/b/same.json?v=2"},
      {"?only=query", "https://site.test/a/b/site.webmanifest?only=query"},
      {"#frag", "https://site.test/a/b/site.webmanifest?q=1#frag"},
      {"", "https://site.test/a/b/site.webmanifest?q=1"},
      {"//elsewhere.test/x", "https://elsewhere.test/x"},
      {"http://plain.test:8080/y", "http://plain.test:8080/y"},
      {"/a/./b/../../c", "https://site.test/c"},
      {"../../../../g", "https://site.test/g"},
      {"g/", "https://site.test/a/b/g/"},
      {"..", "https://site.test/a/"},
      {".", "https://site.test/a/b/"},
      {"g;x=1/../y", "https://site.test/a/b/y"},
  };
  for (const Case& c : cases) {
    const std::optional<Url> resolved = base.resolve(c.reference);
    ASSERT_TRUE(resolved) << c.reference;
    EXPECT_EQ(resolved->text(), c.expected) << c.reference;
  }
  EXPECT_FALSE(base.resolve("http://[::1"));
}

TEST(UrlTest, ResolvingAgainstAHostWithoutPathStartsAtTheRoot) {
  const Url base = *Url::parse("HTTPS://Site.test:8443");
  EXPECT_EQ(base.resolve("x/y")->text(), "HTTPS://Site.test:8443/x/y");
  EXPECT_EQ(base.resolve("?q")->text(), "HTTPS://Site.test:8443?q");
}

}  // namespace
}  // namespace korvel::text
