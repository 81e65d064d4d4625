// The referral code's way from a link or the deferred match to the account, over real TLS
// against the local backend: a fresh install started without a link asks the backend once,
// keeps the matched code with the source "deferred_match" and sends its install id when it
// attaches; any answer of the attach settles the code, a failed one keeps it; a link that
// came first, a signed-in start and three failed attempts all keep the match from asking.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/links/referral_links.h"
#include "lib/crypto/uuid.h"
#include "testing/backend/service_api/billing/referral_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::ReferralRoutes;
using korvel::testing::backend::RouteFault;

class ReferralLinksTlsTest : public testing::RefreshingTlsTest {
 protected:
  ReferralRoutes& backend() { return server->serviceApi().module<ReferralRoutes>(); }
  ReferralLinks& links() { return ReferralLinks::instance(); }

  template <class T>
  T done(toolkit::async::Future<T> f) {
    EXPECT_TRUE(pump(f));
    return f.value();
  }
  std::optional<ReferralDeferredStatus> match() { return done(links()._matchDeferred(toolkit::async::makeReadyFuture())); }
  std::size_t deferredAsks() { return server->requestCount("POST", "/referral/deferred"); }
  // Signed out, the way a fresh install starts.
  void signOut() { MyAPI::accessToken.reset(); }
  void signIn() { MyAPI::_adoptTokens(testing::accessTokenOf(kRefreshOwner, std::chrono::hours(1)), std::string("rt-fixture-0001")); }
};

TEST_F(ReferralLinksTlsTest, AFreshInstallIsMatchedOnceAndAttachesWithItsInstallId) {
  signOut();
  const std::string installId = *done(links()._installId(true));
  EXPECT_TRUE(crypto::isUuidV4Text(installId));
  backend().matchInstall(installId, json::Json{{"code", "krvl-2346"},
                                               {"promo", {{"code", "spring15"}, {"percent", 15}}},
                                               {"plan", "Free"}});
  EXPECT_EQ(match(), ReferralDeferredStatus::matched);
  EXPECT_EQ(done(links().pendingCode()), std::optional<std::string>(ReferralRoutes::kLinkCode));
  EXPECT_EQ(done(links().pendingSource()), "deferred_match");
  EXPECT_EQ(done(links().pendingInvite()), (PendingInvite{.plan = "free", .promoCode = "SPRING15", .percent = 15}));
  EXPECT_EQ(match(), std::nullopt) << "settled: never asked again";
  EXPECT_EQ(deferredAsks(), 1u);

  EXPECT_FALSE(done(links().attachIfPending())) << "nobody signed in yet";
  signIn();
  EXPECT_TRUE(done(links().attachIfPending()));
  const auto sent = json::Json::parse(server->requests().back().body);
  EXPECT_EQ(sent["install_id"], installId);
  EXPECT_EQ(sent["source"], "deferred_match");
  EXPECT_EQ(backend().attachedCode(), std::optional<std::string>(ReferralRoutes::kLinkCode));
  EXPECT_EQ(done(links().pendingCode()), std::nullopt);
  EXPECT_TRUE(done(links().attachedOnce()));
  EXPECT_FALSE(done(links().attachIfPending())) << "attached once: nothing more to send";

  // Signing out and in again does not match the install a second time.
  done(links().reset());
  signOut();
  EXPECT_EQ(match(), std::nullopt);
  EXPECT_EQ(deferredAsks(), 1u);
}

TEST_F(ReferralLinksTlsTest, ALinkThatCameFirstWinsAndASignedInStartSettlesTheInstall) {
  signOut();
  EXPECT_TRUE(done(links().consider("korvelvpn://r/ABC234", "link")));
  EXPECT_EQ(match(), std::nullopt);
  EXPECT_EQ(deferredAsks(), 0u) << "a pending code: the match is for fresh installs only";
  EXPECT_TRUE(done(links()._matchDeferred(toolkit::async::makeReadyFuture())) == std::nullopt);

  // The attach of an unknown code is an answer too: the code is settled, nothing attached.
  signIn();
  EXPECT_FALSE(done(links().attachIfPending()));
  EXPECT_EQ(json::Json::parse(server->requests().back().body).contains("install_id"), false);
  EXPECT_EQ(done(links().pendingCode()), std::nullopt);
  EXPECT_TRUE(done(links().attachedOnce()));
}

TEST_F(ReferralLinksTlsTest, AFailedAttachKeepsTheCodeForTheNextTry) {
  EXPECT_TRUE(done(links().consider("https://korvelvpn.test/r/krvl2346", "universal_link")));
  // A server error: the backend attached nothing.
  backend().queueAnswer(korvel::testing::backend::BackendAnswer{
      503, json::Json{{"status", "error"}, {"message", "unavailable"}, {"error_code", "server_temporarily_unavailable"}}});
  EXPECT_FALSE(done(links().attachIfPending()));
  EXPECT_EQ(done(links().pendingCode()), std::optional<std::string>(ReferralRoutes::kLinkCode));
  EXPECT_FALSE(done(links().attachedOnce()));
  EXPECT_EQ(backend().attachedCode(), std::nullopt);
  EXPECT_TRUE(done(links().attachIfPending()));
  EXPECT_EQ(backend().attachedCode(), std::optional<std::string>(ReferralRoutes::kLinkCode));
  EXPECT_EQ(json::Json::parse(server->requests().back().body)["source"], "universal_link");
}

TEST_F(ReferralLinksTlsTest, ThreeFailedAttemptsSettleTheInstallWithoutAFourthAsk) {
  signOut();
  server->setFault("POST", "/referral/deferred", RouteFault{.status = 503, .times = 5});
  for (int start = 1; start <= 3; ++start) {
    EXPECT_EQ(match(), std::nullopt) << start;
    EXPECT_EQ(deferredAsks(), static_cast<std::size_t>(start));
  }
  EXPECT_EQ(match(), std::nullopt);
  EXPECT_EQ(deferredAsks(), 3u) << "the fourth start settles without asking";
  server->clearFaults();
  EXPECT_EQ(match(), std::nullopt);
  EXPECT_EQ(deferredAsks(), 3u);
}

TEST_F(ReferralLinksTlsTest, AnUnmatchedInstallIsSettledAndAMatchWithABadCodeIsNoMatch) {
  signOut();
  EXPECT_EQ(match(), ReferralDeferredStatus::unmatched);
  EXPECT_EQ(match(), std::nullopt);

  Preferences::setStorage(nullptr);
  const std::string installId = *done(links()._installId(true));
  backend().matchInstall(installId, json::Json{{"code", "ABC0EF"}, {"promo", {{"code", "x"}, {"percent", 150}}}});
  EXPECT_EQ(match(), ReferralDeferredStatus::unmatched) << "the code does not have the code's shape";
  EXPECT_EQ(done(links().pendingCode()), std::nullopt);
  EXPECT_EQ(done(PromoLinks::pending().future()), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
