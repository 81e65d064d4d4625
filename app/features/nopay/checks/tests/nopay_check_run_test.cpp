// What a check run hands on (the confirm request's checks, the analytics event, the picker's
// decision) and the address rules of the checks: the local-direct site, the user's own
// address and the statuses a target is held to.

#include "app/features/nopay/checks/nopay_check_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checks/nopay_check_targets.h"
#include "app/features/nopay/checks/nopay_checks.h"

namespace korvel::app {
namespace {

using C = NopayCheckCategory;

// err is left at its default, so a passing result carries no error text, and the expected JSON
// below has no "err" for it.
NopayCheckResult ok(std::int64_t ms) { return {.ok = true, .ms = ms}; }
NopayCheckResult bad(std::int64_t ms, const std::string& err) { return {.ok = false, .ms = ms, .err = err}; }

// The kind and the 900 ms are fixed, and the event test below expects them back as "after_switch"
// and 900.
NopayCheckRun runOf(NopayCheckResults results, std::optional<std::int64_t> mbps = std::nullopt) {
  return {.kind = NopayCheckRunKind::afterSwitch, .ms = 900, .results = std::move(results), .mbps = mbps};
}

TEST(NopayCheckRunTest, ConfirmAndEventCarryEachResultUnderItsKey) {
  const NopayCheckRun withDirect = runOf({{C::foreign, ok(120)}, {C::video, bad(2200, "unchecked")},
                                          {C::social, ok(300)}, {C::messenger, ok(310)},
                                          {C::localDirect, bad(40, "refused")}},
                                         55);
  // Shared by both expectations because the confirm request repeats this one result under two
  // keys, while the event carries it under "ru_direct" only.
  const json::Json direct = {{"ok", false}, {"ms", 40}, {"err", "refused"}};
  EXPECT_EQ(withDirect.confirmChecks(), json::Json({{"foreign", {{"ok", true}, {"ms", 120}}},
                                                    {"video", {{"ok", false}, {"ms", 2200}, {"err", "unchecked"}}},
                                                    {"social", {{"ok", true}, {"ms", 300}}},
                                                    {"messenger", {{"ok", true}, {"ms", 310}}},
                                                    {"local_direct", direct},
                                                    {"ru_direct", direct}}));
  const json::Json props = withDirect.eventProps();
  // Pins the order of the keys: an alphabetically sorted object would put "ms" ahead of "run".
  EXPECT_EQ(props.begin().key(), "run");
  EXPECT_EQ(props["run"], "after_switch");
  EXPECT_EQ(props["via"], "tunnel");
  EXPECT_EQ(props["ms"], 900);
  EXPECT_EQ(props["ru_direct"], direct);
  EXPECT_FALSE(props.contains("local_direct"));
  EXPECT_EQ(props["speed"], json::Json({{"mbps", 55}}));
  // The failures are compared as a vector, so their order counts too: video comes before the
  // local-direct site.
  EXPECT_EQ(withDirect.failed(), (std::vector<C>{C::video, C::localDirect}));

  // Without a local-direct result and a speed, the keys must be left out altogether rather than
  // written as null or false.
  const NopayCheckRun withoutDirect = runOf({{C::foreign, ok(1)}, {C::video, ok(1)}, {C::social, ok(1)}, {C::messenger, ok(1)}});
  EXPECT_FALSE(withoutDirect.confirmChecks().contains("local_direct"));
  EXPECT_FALSE(withoutDirect.confirmChecks().contains("ru_direct"));
  EXPECT_FALSE(withoutDirect.eventProps().contains("speed"));
}

TEST(NopayCheckRunTest, ASingleNodeRouteNeedsForeignAndTwoSites) {
  struct Case {
    const char* name;
    NopayCheckResults results;
    bool single, pair;
  };
  // The row with foreign and one site is the one that separates the modes: single needs at least
  // two of the three sites, pair accepts one. A failed foreign check rejects both modes even when
  // all three sites answer, and an empty result map counts as a failure, not as nothing wrong.
  const std::vector<Case> cases = {
      {"foreign and all sites", {{C::foreign, ok(1)}, {C::video, ok(1)}, {C::social, ok(1)}, {C::messenger, ok(1)}}, true, true},
      {"foreign and two sites", {{C::foreign, ok(1)}, {C::video, bad(1, "timeout")}, {C::social, ok(1)}, {C::messenger, ok(1)}}, true, true},
      {"foreign and one site", {{C::foreign, ok(1)}, {C::video, bad(1, "timeout")}, {C::social, bad(1, "reset")}, {C::messenger, ok(1)}}, false, true},
      {"no foreign", {{C::foreign, bad(1, "dns")}, {C::video, ok(1)}, {C::social, ok(1)}, {C::messenger, ok(1)}}, false, false},
      {"no results", {}, false, false},
  };
  for (const Case& c : cases) {
    const NopayCheckRun run = runOf(c.results);
    EXPECT_EQ(run.passesPickFor(NopayMode::single), c.single) << c.name;
    EXPECT_EQ(run.passesPickFor(NopayMode::pair), c.pair) << c.name;
  }
}

TEST(NopayCheckRunTest, OnlyMoreThanOneTimeOutLooksLikeAnOutage) {
  // Two results failed here, but only one by time-out; the reset must not be counted. The next
  // line changes just that code and crosses the threshold of two.
  EXPECT_FALSE(NopayChecks::looksLikeOutage({{C::video, bad(1, "timeout")}, {C::social, bad(1, "reset")}}));
  EXPECT_TRUE(NopayChecks::looksLikeOutage({{C::video, bad(1, "timeout")}, {C::social, bad(1, "timeout")}}));
}

TEST(NopayCheckAddressTest, TheUsersAddressMustBeAPlainWebAddress) {
  struct Case {
    std::string text;
    std::optional<std::string> url;
  };
  const std::vector<Case> cases = {
      {"example.test", "https://example.test"},
      {"  http://example.test/a?b=1 ", "http://example.test/a?b=1"},
      {"HTTPS://Example.test", "HTTPS://Example.test"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"exa mple.test", std::nullopt},
      {"ftp://example.test", std::nullopt},
      {"https://user:pw@example.test/", std::nullopt},
      {"user@example.test", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://" + std::string(188, 'a') + ".test", std::nullopt},  // 201 characters
      {"https://" + std::string(187, 'a') + ".test", "https://" + std::string(187, 'a') + ".test"},  // 200
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NopayChecks::parseCustomAddress(c.text), c.url) << '"' << c.text << '"';
  }
}

TEST(NopayCheckAddressTest, TheLocalDirectSiteComesFromTheCheckAddressOrTheCountryTable) {
  // Only the country table is filled in; the other targets keep their defaults because this lookup
  // is tested on the table alone.
  const NopayCheckTargets targets{.localDirect = {{"RU", "https://ru.test/"}, {"DE", "https://de.test/"}}};
  struct Case {
    std::optional<std::string> country, checkUrl, expected;
  };
  // A usable check address wins over the table and works even without a country. One that is not
  // https or does not parse is ignored, and the table answers. The country code matches in lower
  // case although the table's keys are capitals, and an unknown country gives none.
  const std::vector<Case> cases = {
      {"ru", std::nullopt, "https://ru.test/"},
      {"ru", " https://check.test/ru ", "https://check.test/ru"},
      {"ru", "http://check.test/ru", "https://ru.test/"},  // not https: the table
      {"ru", "not a url", "https://ru.test/"},
      {"XX", std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "https://check.test/", "https://check.test/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NopayCheckTargets::localDirectFor(targets, c.country, c.checkUrl), c.expected)
        << c.country.value_or("-") << " " << c.checkUrl.value_or("-");
  }
  // The public table has a site for every country of the test drive.
  EXPECT_EQ(NopayCheckTargets::instance().localDirect.size(), 29u);
  // at() throws when the entry is missing, so this line also requires the table to contain "RU".
  EXPECT_EQ(NopayCheckTargets::instance().russian(), NopayCheckTargets::instance().localDirect.at("RU"));
}

TEST(NopayCheckAddressTest, ATargetPassesOnlyOnTheStatusItIsHeldTo) {
  struct Case {
    const char* url;
    int status;
    bool passes;
    const char* code;
  };
  // The path decides what is accepted. An address ending in /generate_204 passes on 204 and fails
  // on 200, while a site's front page passes on either. Redirects fail for a front page as well,
  // so a target must be an address that answers directly.
  const std::vector<Case> cases = {
      {"https://check.test/generate_204", 204, true, ""},
      {"https://check.test/generate_204", 200, false, "http_2xx"},  // a portal answering in its place
      {"https://site.test/", 200, true, ""},
      {"https://site.test/", 204, true, ""},
      {"https://site.test/", 301, false, "http_3xx"},
      {"https://site.test/", 302, false, "http_3xx"},
      {"https://site.test/", 403, false, "http_4xx"},
      {"https://site.test/", 404, false, "http_4xx"},
      {"https://site.test/", 503, false, "http_5xx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nopayStatusAccepted(c.url, c.status), c.passes) << c.url << " " << c.status;
    // The empty code in the passing rows is only a filler, so codes are compared for rejected
    // statuses alone.
    if (!c.passes) {
      EXPECT_EQ(nopayStatusCode(c.status), c.code) << c.status;
    }
  }
}

// A test world names its own web server for every check; anything but an https address with
// a host leaves the public sites in place.
TEST(NopayCheckAddressTest, TheEnvironmentsSiteStandsInEveryRole) {
  struct Case {
    const char* value;
    std::optional<std::string> site;
  };
  const std::vector<Case> cases = {
      {"https://destination.test:8443/", "https://destination.test:8443"},
      {"  https://198.51.100.2  ", "https://198.51.100.2"},
      {"http://destination.test", std::nullopt},
      {"https://", std::nullopt},
      {"destination.test", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ::setenv(NopayCheckTargets::kSiteVariable, c.value, 1);
    // The variable is read again on each call, which lets one process go through all the rows.
    const std::optional<NopayCheckTargets> targets = NopayCheckTargets::fromEnvironment();
    // A fatal assertion, because the lines below dereference c.site and it has to hold a value
    // whenever targets does.
    ASSERT_EQ(targets.has_value(), c.site.has_value());
    if (!targets) continue;
    // Three different paths on the one server keep the foreign check at three addresses, as its
    // two-of-three rule expects.
    EXPECT_EQ(targets->foreign, (std::vector<std::string>{*c.site + "/", *c.site + "/whoami", *c.site + "/cdn-cgi/trace"}));
    EXPECT_EQ(targets->video, *c.site + "/");
    EXPECT_EQ(targets->speed, *c.site + "/");
    EXPECT_TRUE(targets->localDirect.empty());
  }
  ::unsetenv(NopayCheckTargets::kSiteVariable);
  // An unset variable has to give none just like the empty value in the table. Unsetting it also
  // keeps the last row's value from reaching later tests in this process.
  EXPECT_FALSE(NopayCheckTargets::fromEnvironment().has_value());
}

}  // namespace
}  // namespace korvel::app
