#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/site/tests/fake_account.h"
#include "app/services/site/tests/site_fixture.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using testing::kAltWw;
using testing::kMirrorSite;
using testing::kPrimarySite;
using toolkit::async::Future;

class OutboundLinksTest : public testing::SiteTest {
 protected:
  OutboundLinksTest() {
    account.token = "token-a";
    account.owner = "client-a";
    KorvelOutboundLinks::setContext({.session = &account, .launcher = &launcher});
  }
  ~OutboundLinksTest() override { KorvelOutboundLinks::setContext({}); }

  // The primary website fails its probe and the site mirror answers.
  void mirrorWorks() {
    replies[kPrimarySite + "/site.webmanifest"] = http::FakeReply::text(503, "").after(100ms);
    serveManifest(kMirrorSite);
  }

  testing::FakeAccount account;
  testing::RecordingLauncher launcher{executor};
};

TEST_F(OutboundLinksTest, WebsiteLinks) {
  struct Case {
    const char* url;
    bool website;
  };
  const Case cases[] = {
      {"https://www.korvelvpn.test/pricing", true},
      {"https://korvel-alt.test:443/", true},
      {"https://ru3.korvel-mirror.test/a", true},
      {"https://www.korvelvpn.test:8443/pricing", false},
      {"http://www.korvelvpn.test/pricing", false},
      {"https://me@www.korvelvpn.test/", false},
      {"https://evil.test/", false},
      {"not a link", false},
  };
  for (const Case& c : cases) EXPECT_EQ(KorvelOutboundLinks::isWebsite(c.url), c.website) << c.url;
}

TEST_F(OutboundLinksTest, PrimaryWebsiteLinksMoveOntoTheWorkingOrigin) {
  mirrorWorks();
  struct Case {
    const char* url;
    const char* expected;
  };
  const Case cases[] = {
      {"https://www.korvelvpn.test/pricing?plan=year#top", "https://korvel-mirror.test/pricing?plan=year#top"},
      {"https://korvelvpn.test", "https://korvel-mirror.test"},
      {"https://www.korvelvpn.test:443/a", "https://korvel-mirror.test:443/a"},
      {"https://www.korvelvpn.test/__api/api/x", "https://www.korvelvpn.test/__api/api/x"},
      {"https://www.korvelvpn.test/API/x", "https://www.korvelvpn.test/API/x"},
      {"https://www.korvel-alt.test/pricing", "https://www.korvel-alt.test/pricing"},
      {"https://www.korvelvpn.test:8443/pricing", "https://www.korvelvpn.test:8443/pricing"},
      {"https://evil.test/pricing", "https://evil.test/pricing"},
  };
  for (const Case& c : cases) EXPECT_EQ(await(KorvelOutboundLinks::resolve(c.url)), c.expected) << c.url;
  EXPECT_EQ(await(KorvelOutboundLinks::resolveText("share: https://www.korvelvpn.test/r/1")),
            "share: https://www.korvelvpn.test/r/1");
  EXPECT_EQ(await(KorvelOutboundLinks::resolveText("https://www.korvelvpn.test/r/1")), "https://korvel-mirror.test/r/1");
}

TEST_F(OutboundLinksTest, AnotherAccountRestartsTheSelection) {
  mirrorWorks();
  await(KorvelOutboundLinks::resolve("https://www.korvelvpn.test/a"));
  const std::size_t probes = asked.size();
  await(KorvelOutboundLinks::resolve("https://www.korvelvpn.test/b"));
  EXPECT_EQ(asked.size(), probes) << "the same account reuses the fresh selection";

  account.revision = 1;
  account.token = "token-b";
  account.owner = "client-b";
  await(KorvelOutboundLinks::resolve("https://www.korvelvpn.test/c"));
  EXPECT_GT(asked.size(), probes) << "a new account selects again";
}

TEST_F(OutboundLinksTest, LaunchOpensTheResolvedLinkWhileTheAccountIsCurrent) {
  mirrorWorks();
  EXPECT_TRUE(await(launchUrl("https://www.korvelvpn.test/account", LaunchMode::externalApplication)));
  EXPECT_EQ(launcher.launched, (std::vector<std::string>{"https://korvel-mirror.test/account"}));
}

TEST_F(OutboundLinksTest, LaunchOpensNothingWhenTheAccountChangesWhileResolving) {
  mirrorWorks();
  struct Change {
    const char* name;
    void (*apply)(testing::FakeAccount&);
  };
  const Change changes[] = {
      {"revision", [](testing::FakeAccount& a) { ++a.revision; }},
      {"owner", [](testing::FakeAccount& a) { a.owner = "client-z"; }},
      {"signed out", [](testing::FakeAccount& a) { a.token.reset(); }},
  };
  for (const Change& c : changes) {
    SiteEndpoint::expireSelection();
    Future<bool> opened = launchUrl("https://www.korvelvpn.test/account");
    executor.advance(50ms);
    ASSERT_FALSE(opened.isReady()) << c.name << ": still resolving";
    c.apply(account);
    EXPECT_FALSE(await(opened)) << c.name;
    EXPECT_TRUE(launcher.launched.empty()) << c.name;
  }
}

TEST_F(OutboundLinksTest, LaunchAnswersFalseWhenTheLauncherOpensNothingOrFails) {
  launcher.opens = false;
  EXPECT_FALSE(await(launchUrl("https://evil.test/x")));
  launcher.fails = true;
  EXPECT_FALSE(await(launchUrl("https://evil.test/x")));
  KorvelOutboundLinks::setContext({.session = &account, .launcher = nullptr});
  EXPECT_FALSE(await(launchUrl("https://evil.test/x")));
  EXPECT_EQ(launcher.launched.size(), 2u);
}

TEST_F(OutboundLinksTest, OwnedHostsAreTheFixedOnesAndEveryTrustedOriginKnown) {
  const std::set<std::string> fixed = KorvelOutboundLinks::ownedHosts();
  EXPECT_EQ(fixed.size(), 21u);
  for (const char* host : {"korvelvpn.test", "www.korvelvpn.test", "ru3.korvel-mirror.test", "ru9.korvel-alt.test",
                           "ww.korvel-alt.test"}) {
    EXPECT_TRUE(fixed.contains(host)) << host;
  }
  adoptDomains({testing::entry("ru8.korvel-mirror.test", "site_mirror"), testing::entry("partner.example", "mail_links")});
  const std::set<std::string> hosts = KorvelOutboundLinks::ownedHosts();
  for (const char* host : {"ru8.korvel-mirror.test", "partner.example", "www.partner.example", "ww.partner.example"}) {
    EXPECT_TRUE(hosts.contains(host)) << host;
  }
  EXPECT_FALSE(hosts.contains("evil.test"));
}

}  // namespace
}  // namespace korvel::app
