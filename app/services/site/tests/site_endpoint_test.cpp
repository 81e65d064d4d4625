#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/site/site_endpoint.h"
#include "app/services/site/tests/site_fixture.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using testing::entry;
using testing::kAltBare;
using testing::kAltWw;
using testing::kAltWww;
using testing::kMirrorSite;
using testing::kPrimarySite;
using toolkit::async::Completer;
using toolkit::async::Future;
using Strings = std::vector<std::string>;

std::string manifestUrl(const std::string& origin) { return origin + "/site.webmanifest"; }

class SiteEndpointTest : public testing::SiteTest {
 protected:
  // A provider whose answers the test sets; each call is counted.
  void installProvider(std::optional<std::string> answer, time::Duration delay = 200ms) {
    providerAnswer = std::move(answer);
    providerDelay = delay;
    SiteEndpoint::setSiteBaseProvider([this] {
      ++providerCalls;
      Completer<std::optional<std::string>> done(executor);
      const std::optional<std::string> reply = providerAnswer;
      executor.postAfter(providerDelay, [done, reply] { done.tryComplete(reply); });
      return done.future();
    });
  }

  std::optional<std::string> providerAnswer;
  time::Duration providerDelay{};
  int providerCalls = 0;
};

TEST_F(SiteEndpointTest, CandidatesAreTheBuiltInOriginsThenTheConfiguredMirrorsWithBlockedHostsLast) {
  EXPECT_EQ(SiteEndpoint::builtInOrigins(), (Strings{kPrimarySite, kMirrorSite, kAltWw, kAltBare, kAltWww}));
  EXPECT_EQ(SiteEndpoint::current(), kPrimarySite);

  adoptDomains({entry("ru7.korvel-mirror.test", "site_mirror", "active", 1),
                entry("korvel-mirror.test", "site_mirror", "active", 2),
                entry("korvel-alt.test", "site_mirror", "blocked_ru", 3)});
  EXPECT_EQ(SiteEndpoint::candidates(),
            (Strings{kPrimarySite, kMirrorSite, kAltWw, kAltWww, "https://ru7.korvel-mirror.test", kAltBare}));
}

TEST_F(SiteEndpointTest, OwnedWebsiteHosts) {
  struct Case {
    const char* host;
    bool owned;
  };
  const Case cases[] = {
      {"korvelvpn.test", true},         {"WWW.KorvelVPN.test ", true},   {"www.korvel-mirror.test", true},
      {"ru.korvel-mirror.test", true},  {"ru12.korvel-mirror.test", true}, {"ww3.korvel-mirror.test", true},
      {"ru123.korvel-mirror.test", false}, {"shop.korvel-mirror.test", false}, {"any-label.korvel-alt.test", true},
      {"-bad.korvel-alt.test", false},  {"a.b.korvel-alt.test", false},  {"ww.korvel-alt.test", true},
      {"api.korvelvpn.test", false},    {"korvelvpn.test.evil.test", false}, {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteEndpoint::isOwnedWebsiteHost(c.host), c.owned) << c.host;

  EXPECT_FALSE(SiteEndpoint::isOwnedWebsiteHost("partner.example"));
  adoptDomains({entry("partner.example", "mail_links")});
  EXPECT_TRUE(SiteEndpoint::isOwnedWebsiteHost("partner.example")) << "the domain configuration adds hosts";
}

TEST_F(SiteEndpointTest, TrustedSiteOrigins) {
  struct Case {
    const char* origin;
    bool trusted;
  };
  const Case cases[] = {
      {"https://www.korvelvpn.test", true},       {"https://www.korvelvpn.test/", true},
      {"https://ru2.korvel-mirror.test:443", true}, {"https://x1.korvel-alt.test/", true},
      {"http://www.korvelvpn.test", false},       {"https://www.korvelvpn.test:8443", false},
      {"https://me@www.korvelvpn.test", false},   {"https://www.korvelvpn.test/pricing", false},
      {"https://www.korvelvpn.test?x=1", false},  {"https://www.korvelvpn.test#x", false},
      {"https://evil.test", false},               {"", false},
      {"/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteEndpoint::isTrustedSiteOrigin(c.origin), c.trusted) << c.origin;
}

TEST_F(SiteEndpointTest, TheFirstOriginWhoseManifestNamesTheProductIsAdoptedAndStored) {
  replies[manifestUrl(kPrimarySite)] = http::FakeReply::failure(http::FailureKind::connectTimeout).after(5s);
  replies[manifestUrl(kMirrorSite)] = manifest("", "Other site");
  serveManifest(kAltWw);
  serveManifest(kAltBare);

  EXPECT_EQ(await(SiteEndpoint::select()), kAltWw);
  EXPECT_EQ(asked, (Strings{manifestUrl(kPrimarySite), manifestUrl(kMirrorSite), manifestUrl(kAltWw)}));
  EXPECT_EQ(SiteEndpoint::current(), kAltWw);
  EXPECT_EQ(SiteEndpoint::url("/support"), kAltWw + "/support");
  EXPECT_EQ(stored(SiteEndpoint::kSelectedKey), kAltWw);
  EXPECT_EQ(SiteEndpoint::selectedAt(), clock.now());
  for (const auto& t : transports) {
    EXPECT_TRUE(t->isClosed());
    EXPECT_TRUE(t->lastCloseForced());
  }
}

TEST_F(SiteEndpointTest, ManifestNames) {
  struct Case {
    const char* name;
    http::FakeReply reply;
    bool passes;
  };
  const Case cases[] = {
      {"name only", manifest("", "KorvelVPN"), true},
      {"short name only", manifest("Korvel", ""), true},
      {"neither", manifest("VPN", "Fast VPN"), false},
      {"lower case word", manifest("korvel", ""), false},
      {"not an object", http::FakeReply::text(200, "[\"Korvel\"]"), false},
      {"not json", http::FakeReply::text(200, "<html>Korvel</html>"), false},
      {"status 203", http::FakeReply::json(203, json::Json{{"name", "Korvel"}}), false},
      {"server error", http::FakeReply::text(500, "Korvel"), false},
  };
  for (const Case& c : cases) {
    newSite();
    asked.clear();
    replies.clear();
    replies[manifestUrl(kPrimarySite)] = c.reply;
    serveManifest(kMirrorSite);
    const std::string expected = c.passes ? kPrimarySite : kMirrorSite;
    EXPECT_EQ(await(SiteEndpoint::select()), expected) << c.name;
  }
}

TEST_F(SiteEndpointTest, OneRedirectOnTheSameOriginIsFollowedAndAnyOtherFails) {
  struct Case {
    const char* name;
    http::Headers headers;
    bool passes;
  };
  http::Headers twice;
  twice.add("location", "/a.json");
  twice.add("location", "/b.json");
  const Case cases[] = {
      {"same origin path", {{"location", "/manifest.json"}}, true},
      {"same origin absolute", {{"location", "https://www.korvelvpn.test:443/manifest.json"}}, true},
      {"another host", {{"location", "https://www.korvel-alt.test/manifest.json"}}, false},
      {"another port", {{"location", "https://www.korvelvpn.test:8443/manifest.json"}}, false},
      {"plain http", {{"location", "http://www.korvelvpn.test/manifest.json"}}, false},
      {"a second redirect", {{"location", "/again"}}, false},
      {"no location", {}, false},
      {"empty location", {{"location", ""}}, false},
      {"two locations", twice, false},
  };
  for (const Case& c : cases) {
    newSite();
    asked.clear();
    replies.clear();
    replies[manifestUrl(kPrimarySite)] = http::FakeReply::text(301, "", c.headers);
    replies[kPrimarySite + "/manifest.json"] = manifest("Korvel", "KorvelVPN");
    replies[kPrimarySite + ":443/manifest.json"] = manifest("Korvel", "KorvelVPN");
    replies[kPrimarySite + "/again"] = http::FakeReply::text(302, "", {{"location", "/manifest.json"}});
    serveManifest(kMirrorSite);
    EXPECT_EQ(await(SiteEndpoint::select()), c.passes ? kPrimarySite : kMirrorSite) << c.name;
  }
}

TEST_F(SiteEndpointTest, WithoutAPassingOriginTheCurrentOneIsServedForTwoMinutes) {
  await(SiteEndpoint::restore());
  EXPECT_EQ(await(SiteEndpoint::ready()), kPrimarySite);
  EXPECT_EQ(asked.size(), 5u) << "every candidate probed";
  EXPECT_EQ(SiteEndpoint::selectedAt(), clock.now());
  EXPECT_FALSE(stored(SiteEndpoint::kSelectedKey));

  executor.advance(SiteEndpoint::kSelectionFreshness - 1s);
  EXPECT_EQ(await(SiteEndpoint::ready()), kPrimarySite);
  EXPECT_EQ(asked.size(), 5u) << "a fresh selection costs nothing";

  executor.advance(1s);
  serveManifest(kMirrorSite);
  EXPECT_EQ(await(SiteEndpoint::ready()), kMirrorSite);
  EXPECT_EQ(asked.size(), 7u);
}

TEST_F(SiteEndpointTest, ResumeExpiresTheSelectionAndTheRecommendation) {
  installProvider(std::nullopt);
  serveManifest(kPrimarySite);
  EXPECT_EQ(await(SiteEndpoint::ready()), kPrimarySite);
  EXPECT_EQ(providerCalls, 1);
  EXPECT_EQ(asked.size(), 1u);

  executor.advance(10s);
  EXPECT_EQ(await(SiteEndpoint::ready()), kPrimarySite);
  EXPECT_EQ(asked.size(), 1u);

  SiteEndpoint::expireSelection();
  EXPECT_FALSE(SiteEndpoint::selectedAt());
  EXPECT_FALSE(SiteEndpoint::serverChoiceFetchedAt());
  EXPECT_EQ(await(SiteEndpoint::ready()), kPrimarySite);
  EXPECT_EQ(asked.size(), 2u) << "the resumed app probes again";
  EXPECT_EQ(providerCalls, 2) << "and asks for the recommendation again";
}

TEST_F(SiteEndpointTest, ATrustedRecommendationIsProbedFirstEvenWhenNotACandidate) {
  const std::string recommended = "https://ru5.korvel-mirror.test";
  installProvider(recommended + "/");
  serveManifest(recommended);
  serveManifest(kPrimarySite);

  EXPECT_EQ(await(SiteEndpoint::select()), recommended);
  EXPECT_EQ(asked, (Strings{manifestUrl(recommended)}));
  EXPECT_EQ(SiteEndpoint::serverChoice(), recommended);
  EXPECT_EQ(stored(SiteEndpoint::kServerChoiceKey), recommended);
  EXPECT_EQ(SiteEndpoint::serverChoiceFetchedAt(), clock.now() - 100ms) << "set when the answer came";

  // Within 30 minutes the recommendation is not asked again.
  executor.advance(SiteEndpoint::kSelectionFreshness);
  await(SiteEndpoint::ready());
  EXPECT_EQ(providerCalls, 1);
  executor.advance(SiteEndpoint::kServerChoiceRefresh);
  await(SiteEndpoint::ready());
  EXPECT_EQ(providerCalls, 2);
}

TEST_F(SiteEndpointTest, AFailedRecommendationIsAskedAgainAtTheNextSelection) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    time::Duration delay;
    bool counted;  // the answer sets the time of the last fetch
  };
  const Case cases[] = {
      {"slower than the limit", "https://ru.korvel-mirror.test", 3s + 1ms, false},
      {"untrusted", "https://evil.test", 100ms, true},
      {"empty", "", 100ms, true},
      {"none", std::nullopt, 100ms, true},
  };
  for (const Case& c : cases) {
    newSite();
    installProvider(c.answer, c.delay);
    serveManifest(kPrimarySite);
    providerCalls = 0;
    EXPECT_EQ(await(SiteEndpoint::select()), kPrimarySite) << c.name;
    EXPECT_FALSE(SiteEndpoint::serverChoice()) << c.name;
    EXPECT_EQ(SiteEndpoint::serverChoiceFetchedAt().has_value(), c.counted) << c.name;
    SiteEndpoint::expireSelection();
    if (c.counted) continue;
    await(SiteEndpoint::select());
    EXPECT_EQ(providerCalls, 2) << c.name;
  }
}

TEST_F(SiteEndpointTest, WithOneCandidateAndNoRecommendationNothingIsProbed) {
  newSite(SiteHostSettings{.primaryDomain = "korvelvpn.test", .siteMirrorDomain = "", .alternateDomain = ""});
  EXPECT_EQ(await(SiteEndpoint::select()), kPrimarySite);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(SiteEndpoint::selectedAt(), clock.now());
}

TEST_F(SiteEndpointTest, RestoreBringsBackTrustedStoredOriginsOnly) {
  store(std::string(SiteEndpoint::kSelectedKey), kAltWww + "/");
  store(std::string(SiteEndpoint::kServerChoiceKey), "https://ru1.korvel-mirror.test");
  await(SiteEndpoint::restore());
  EXPECT_EQ(SiteEndpoint::current(), kAltWww);
  EXPECT_EQ(SiteEndpoint::serverChoice(), "https://ru1.korvel-mirror.test");

  newSite();
  store(std::string(SiteEndpoint::kSelectedKey), "https://evil.test");
  store(std::string(SiteEndpoint::kServerChoiceKey), "https://www.korvelvpn.test/path");
  await(SiteEndpoint::restore());
  EXPECT_EQ(SiteEndpoint::current(), kPrimarySite);
  EXPECT_FALSE(SiteEndpoint::serverChoice());
}

TEST_F(SiteEndpointTest, AnAccountChangeStopsTheSelectionInFlightAndDropsTheRecommendation) {
  store(std::string(SiteEndpoint::kServerChoiceKey), "https://ru1.korvel-mirror.test");
  await(SiteEndpoint::restore());
  ASSERT_TRUE(SiteEndpoint::serverChoice());
  replies[manifestUrl("https://ru1.korvel-mirror.test")] = http::FakeReply::text(404, "").after(1s);
  serveManifest(kPrimarySite);

  Future<std::string> first = SiteEndpoint::select();
  EXPECT_EQ(SiteEndpoint::select(), first) << "one selection in flight";
  executor.advance(500ms);
  SiteEndpoint::accountChanged();
  EXPECT_FALSE(SiteEndpoint::serverChoice());
  EXPECT_EQ(await(first), kPrimarySite);
  EXPECT_EQ(asked.size(), 1u) << "the stopped selection probes no further";
  EXPECT_FALSE(SiteEndpoint::selectedAt());
  EXPECT_EQ(stored(SiteEndpoint::kServerChoiceKey), "https://ru1.korvel-mirror.test") << "preferences stay";

  Future<std::string> second = SiteEndpoint::select();
  EXPECT_NE(second, first);
  EXPECT_EQ(await(second), kPrimarySite);
  EXPECT_EQ(asked.back(), manifestUrl(kPrimarySite));
  EXPECT_TRUE(SiteEndpoint::selectedAt());
}

}  // namespace
}  // namespace korvel::app
