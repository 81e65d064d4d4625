// The sharing pages' state against the local backend, which keeps what each call changed:
// the share-VPN offer makes an invitation and counts the shares under its scope; a second
// account of the backend (a session of its own) claims the invitation and then sees the
// share as received, while the owner sees it as given; the sharing overview marks a
// cancelled invitation's card busy under its negated id and reloads, and loses the share
// once the owner revoked it, which ends it for the guest too. Nobody accepts their own
// invitation. Overlapping invitation requests publish only the newest.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/share/state/share_invite_offer.h"
#include "app/pages/share/state/sharing_overview.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/sharing/shares.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/sharing_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::SharingRoutes;

class SharingStateTlsTest : public testing::RefreshingTlsTest {
 protected:
  template <class T>
  void done(toolkit::async::Future<T> f) {
    ASSERT_TRUE(pump(f));
  }
  // A second account of the backend's directory, signed in with a session of its own for
  // the step, then back to the owner.
  void asGuest(const std::function<void()>& step) {
    std::string guestToken;
    {
      korvel::testing::backend::ServiceApiState& world = server->serviceApi().state();
      auto lock = korvel::testing::backend::lockState(world);
      korvel::testing::backend::AccountDirectory accounts(world, lock, server->settings());
      json::Json* guest = accounts.byEmail("guest@example.test");
      if (guest == nullptr) guest = accounts.create("guest@example.test", "guest-password", "email");
      guestToken = accounts.issueSession((*guest)["client_id"].get<std::string>(), "password", "PC").accessToken;
    }
    const std::optional<std::string> owner = MyAPI::accessToken;
    MyAPI::_adoptTokens(guestToken, std::nullopt);
    step();
    MyAPI::_adoptTokens(*owner, std::string("rt-fixture-0001"));
  }
  std::string tokenOf(const ShareInviteOffer& offer) { return SharingRoutes::inviteToken(offer.invite->inviteId); }
};

TEST_F(SharingStateTlsTest, AnInvitationIsMadeClaimedByASecondAccountListedAndRevoked) {
  std::shared_ptr<ShareInviteOffer> offer = ShareInviteOffer::open({});
  int redraws = 0;
  offer->changed = [&] { ++redraws; };
  ASSERT_TRUE(pumpUntil([&] { return !offer->creating && offer->usageLoaded; }));
  EXPECT_EQ(offer->scope, ShareScope::account);
  ASSERT_TRUE(offer->invite) << offer->error.value_or("");
  EXPECT_EQ(offer->link, std::optional<std::string>("https://korvel.test/s/" + tokenOf(*offer)));
  EXPECT_EQ(offer->usedCount, 0);
  EXPECT_GT(redraws, 0);

  asGuest([&] {
    DataOrFailure<ShareClaimResult> claimed = wait(claimShareInvite(tokenOf(*offer)));
    ASSERT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
  });

  done(offer->loadUsage());
  EXPECT_EQ(offer->usedCount, 1) << "the claimed invitation became a share of the account scope";

  std::shared_ptr<SharingOverview> overview = SharingOverview::open({});
  done(overview->load());
  EXPECT_FALSE(overview->loading);
  EXPECT_EQ(overview->error, std::nullopt);
  ASSERT_EQ(overview->outgoing.shares.size(), 1u);
  EXPECT_TRUE(overview->outgoing.invites.empty());
  EXPECT_TRUE(overview->incomingShares.empty()) << "the owner gives the share, it receives none";
  asGuest([&] {
    std::shared_ptr<SharingOverview> guestSide = SharingOverview::open({.incoming = true});
    done(guestSide->load());
    ASSERT_EQ(guestSide->incomingShares.size(), 1u) << guestSide->error.value_or("");
    EXPECT_EQ(guestSide->incomingShares.front().id, overview->outgoing.shares.front().id);
    EXPECT_TRUE(guestSide->outgoing.shares.empty()) << "the guest gives nothing";
    // The guest cannot end the owner's share from the owner's side.
    EXPECT_FALSE(wait(revokeShare(overview->outgoing.shares.front().id)).isSuccess());
  });
  ASSERT_FALSE(overview->ownedServices.empty());
  EXPECT_EQ(overview->guestProtocolLockKey(), "guest_protocol_lock_" + overview->ownedServices.front()->id());

  // A second invitation, cancelled from its card.
  done(offer->createInvite());
  ASSERT_TRUE(offer->invite);
  done(overview->load());
  ASSERT_EQ(overview->outgoing.invites.size(), 1u);
  const PendingShareInvite pending = overview->outgoing.invites.front();
  std::vector<std::optional<std::int64_t>> busy;
  overview->changed = [&] { busy.push_back(overview->busyId); };
  done(overview->cancelInvite(pending));
  ASSERT_FALSE(busy.empty());
  EXPECT_EQ(busy.front(), std::optional<std::int64_t>(-pending.id));
  EXPECT_EQ(overview->busyId, std::nullopt);
  EXPECT_EQ(overview->message, std::optional<std::string>("sharing_invite_cancelled"));
  EXPECT_TRUE(overview->outgoing.invites.empty()) << "reloaded after the cancel";

  // Cancelling it again fails: the card stays, the error says why.
  done(overview->cancelInvite(pending));
  EXPECT_EQ(overview->error, std::optional<std::string>("No such invitation"));
  EXPECT_EQ(overview->busyId, std::nullopt);

  DataOrFailure<ShareRevokeResult> revoked = wait(revokeShare(overview->outgoing.shares.front().id));
  ASSERT_TRUE(revoked.isSuccess());
  done(overview->load());
  EXPECT_TRUE(overview->outgoing.shares.empty());
  done(offer->loadUsage());
  EXPECT_EQ(offer->usedCount, 0);
  asGuest([&] {
    DataOrFailure<std::vector<IncomingShare>> received = wait(getIncomingShares());
    ASSERT_TRUE(received.isSuccess());
    EXPECT_TRUE(received.data()->empty()) << "revoked: the guest's side ended with it";
  });
}

TEST_F(SharingStateTlsTest, NobodyAcceptsTheirOwnInvitation) {
  asGuest([&] {
    DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = ShareScope::account}));
    ASSERT_TRUE(created.isSuccess()) << created.message().value_or("");
    DataOrFailure<ShareClaimResult> claimed = wait(claimShareInvite(SharingRoutes::inviteToken(created.data()->inviteId)));
    EXPECT_EQ(claimed.message(), std::optional<std::string>("accept_own"));
  });
}

TEST_F(SharingStateTlsTest, AfterAQuickScopeSwitchOnlyTheNewestInvitationPublishes) {
  DataOrFailure<ActiveServiceList> services = wait(getActiveServices({}));
  ASSERT_TRUE(services.isSuccess() && !services.data()->empty());
  const ActiveServicePtr service = services.data()->front();
  std::shared_ptr<ShareInviteOffer> offer = ShareInviteOffer::open({.service = service});
  EXPECT_EQ(offer->scope, ShareScope::service);
  offer->scope = ShareScope::account;  // switched before the first answer came
  done(offer->createInvite());
  ASSERT_TRUE(pumpUntil([&] { return offer->usageLoaded; }));
  ASSERT_TRUE(offer->invite) << offer->error.value_or("");
  DataOrFailure<OutgoingShares> listed = wait(getOutgoingShares());
  ASSERT_EQ(listed.data()->invites.size(), 2u) << "both requests reached the backend";
  for (const PendingShareInvite& invite : listed.data()->invites) {
    if (invite.id == offer->invite->inviteId) {
      EXPECT_EQ(invite.scope, ShareScope::account) << "the service one was dropped";
    }
  }
  EXPECT_FALSE(offer->creating);
}

TEST_F(SharingStateTlsTest, ASharedSeatIsNotSharedFurtherAndAsksNothing) {
  const ActiveServicePtr seat = ActiveService::fromJson(json::Json{{"id", "seat-1"}, {"vpn_tier", "shared"}});
  ASSERT_TRUE(seat && seat->isSharedVpn());
  const std::size_t before = server->requests().size();
  std::shared_ptr<ShareInviteOffer> offer = ShareInviteOffer::open({.service = seat});
  done(offer->createInvite());
  done(offer->loadUsage());
  EXPECT_FALSE(offer->creating);
  EXPECT_FALSE(offer->invite);
  EXPECT_EQ(server->requests().size(), before);
}

TEST_F(SharingStateTlsTest, AClosedPageTakesNoResults) {
  std::shared_ptr<SharingOverview> overview = SharingOverview::open({.incoming = true});
  EXPECT_TRUE(overview->incoming);
  toolkit::async::Future<void> loading = overview->load();
  overview->close();
  done(loading);
  EXPECT_TRUE(overview->loading) << "dropped: the page went away";
  EXPECT_TRUE(overview->ownedServices.empty());
  EXPECT_EQ(overview->guestProtocolLockKey(), "guest_protocol_lock_account");
}

}  // namespace
}  // namespace korvel::app
