// The update check against the local HTTPS backend: the offer from the bucket's manifest
// (read without its signature, only to decide whether to offer), the mirror when the bucket
// has none, the sources cache, and the offer rules of versions.

#include <gtest/gtest.h>

#include "app/services/api/client_identity.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/update/tests/update_world.h"
#include "app/services/update/update_check.h"

namespace korvel::app {
namespace {

class UpdateCheckTest : public testing::UpdateWorld {
 protected:
  // The base set-up can return early when the test is skipped or has failed, and `active` then
  // stays false. Touching the endpoints or the identity after that would serve no test, and
  // TearDown uses the same flag.
  void SetUp() override {
    UpdateWorld::SetUp();
    if (!active) return;
    ClientIdentity::reset();
    // The running version becomes 2.4.0 with build 31, the baseline that the offers below are
    // compared with.
    ClientIdentity::setPackageInfoSource(
        [] { return toolkit::async::makeReadyFuture(PackageInfo{.version = "2.4.0", .buildNumber = "31"}); });
    SiteEndpoint::setContext({});
  }
  void TearDown() override {
    if (active) {
      ClientIdentity::setPackageInfoSource(nullptr);
      ClientIdentity::reset();
      SiteEndpoint::setContext({});
    }
    UpdateWorld::TearDown();
  }
  // Drives the executor until the check has finished, then returns its result. `force` is what
  // decides between the cache and a new request.
  UpdateCheckResult check(bool force) {
    toolkit::async::Future<UpdateCheckResult> f = UpdateCheck::check(force);
    EXPECT_TRUE(pump(f));
    return f.value();
  }
};

TEST_F(UpdateCheckTest, OffersTheNewerReleaseAndAnswersLaterChecksFromTheCache) {
  routes().publish(kManifest, manifestFor(" 2.5.0+40 ", installerBytes(10)));
  const UpdateCheckResult found = check(true);
  ASSERT_TRUE(found.offer);
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.offer->version, "2.5.0+40");
  EXPECT_EQ(found.offer->target, UpdateOfferTarget::download);
  EXPECT_EQ(found.offer->link, SiteEndpoint::current() + "/download/windows");
  const auto sent = requestsFor(kManifest);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Cache-Control"), "no-cache");

  // With the manifest gone from the server, an unforced check can repeat the offer just from what
  // was stored.
  routes().withdraw(kManifest);
  EXPECT_EQ(check(false).offer, found.offer) << "from the 4-hour cache, without a request";
  EXPECT_EQ(requestsFor(kManifest).size(), 1u);
  const UpdateCheckResult forced = check(true);
  EXPECT_FALSE(forced.offer);
  EXPECT_FALSE(forced.ok) << "a forced check bypasses the cache and finds nothing";
}

TEST_F(UpdateCheckTest, FallsBackToTheMirrorAndOffersNothingNotNewer) {
  routes().publish(kManifest, manifestFor("2.4.0+31", installerBytes(10)));
  routes().publishOnMirror(kManifest, manifestFor("2.6.0", installerBytes(10)));
  // The 503 hides a bucket manifest that holds the running version, 2.4.0+31, so the newer 2.6.0
  // has to come from the mirror.
  server->setFault("GET", kManifest, korvel::testing::backend::RouteFault{.status = 503});
  const UpdateCheckResult found = check(true);
  ASSERT_TRUE(found.offer);
  EXPECT_EQ(found.offer->version, "2.6.0");

  server->clearFaults();
  // The bucket answers again and its manifest settles the result: ok is true with no offer,
  // although the mirror still holds 2.6.0.
  const UpdateCheckResult same = check(true);
  EXPECT_TRUE(same.ok);
  EXPECT_FALSE(same.offer) << "the running version is not offered again";
}

struct OfferCase {
  std::string app;
  std::string published;
  std::optional<std::string> offered;
};

TEST(UpdateOffer, IsMadeOnlyForANewerFullVersion) {
  // Builds count when both sides have one, as with 311 against 312. With a build on one side
  // alone, equal versions give no offer. 2.4.1 beats 2.4.0+999 because the version is compared
  // before the build. An unreadable or empty version gives none.
  const std::vector<OfferCase> cases = {
      {"2.4.0+311", "2.4.0+312", "2.4.0+312"}, {"2.4.0+311", "2.4.0", std::nullopt},
      {"2.4.0", "2.4.0+312", std::nullopt},    {"2.4.0+999", "2.4.1", "2.4.1"},
      {"2.4.0", "not a version", std::nullopt}, {"", "2.5.0", std::nullopt},
  };
  for (const OfferCase& c : cases) {
    ReleaseManifest manifest;
    manifest.versions["KorvelVPN-Setup.exe"] = c.published;
    // The site address ends in two slashes, and the link checked below must contain neither of
    // them twice.
    const std::optional<UpdateOffer> offer = UpdateCheck::updateOffer(manifest, c.app, "https://korvelvpn.test//");
    EXPECT_EQ(offer ? std::optional<std::string>(offer->version) : std::nullopt, c.offered) << c.app << " " << c.published;
    if (offer) {
      EXPECT_EQ(offer->link, "https://korvelvpn.test/download/windows");
    }
  }
}

}  // namespace
}  // namespace korvel::app
