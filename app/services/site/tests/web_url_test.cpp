#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/site/web_url.h"

namespace korvel::app {
namespace {

TEST(WebUrlTest, SplitsAnAbsoluteUrlIntoItsParts) {
  const std::optional<WebUrl> u = WebUrl::parse("HTTPS://me@WWW.Korvelvpn.test:8443/a/b?x=1#top");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme(), "https");
  EXPECT_EQ(u->userInfo(), "me");
  EXPECT_EQ(u->host(), "www.korvelvpn.test");
  EXPECT_EQ(u->port(), 8443);
  EXPECT_EQ(u->path(), "/a/b");
  EXPECT_EQ(u->query(), "x=1");
  EXPECT_EQ(u->fragment(), "top");
  EXPECT_EQ(u->text(), "https://me@www.korvelvpn.test:8443/a/b?x=1#top");
}

TEST(WebUrlTest, RefusesTextWithoutSchemeAndHost) {
  for (const char* text : {"", "www.korvelvpn.test/a", "/pricing", "https://", "https://:443/", "https://a:99999/",
                           "https://a:12x/", "https://a b/", "mailto:x@y.test"}) {
    EXPECT_FALSE(WebUrl::parse(text)) << text;
  }
}

TEST(WebUrlTest, ImpliedPortsFollowTheScheme) {
  EXPECT_EQ(WebUrl::parse("https://a.test")->effectivePort(), 443);
  EXPECT_EQ(WebUrl::parse("http://a.test")->effectivePort(), 80);
  EXPECT_EQ(WebUrl::parse("https://a.test:443")->port(), 443);
  EXPECT_FALSE(WebUrl::parse("https://a.test")->port());
}

TEST(WebUrlTest, ReplacingTheHostKeepsEverythingElse) {
  EXPECT_EQ(WebUrl::parse("https://www.korvelvpn.test/p/q?r=1#s")->withHost("ww.korvel-alt.test").text(),
            "https://ww.korvel-alt.test/p/q?r=1#s");
}

TEST(WebUrlTest, ResolvesReferencesAgainstTheUrl) {
  const WebUrl base = *WebUrl::parse("https://site.test/a/b/site.webmanifest?q=1");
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
      {"//elsewhere.test/x", "https://elsewhere.test/x"},
      {"http://plain.test:8080/y", "http://plain.test:8080/y"},
      {"/a/./b/../../c", "https://site.test/c"},
  };
  for (const Case& c : cases) {
    const std::optional<WebUrl> resolved = base.resolve(c.reference);
    ASSERT_TRUE(resolved) << c.reference;
    EXPECT_EQ(resolved->text(), c.expected) << c.reference;
  }
}

}  // namespace
}  // namespace korvel::app
