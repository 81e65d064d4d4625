// The home cards of running operations: their keys, the dismissed cards forgotten once their
// episode is over, the stamps of the account a listed service was read for, and the card under
// the ring for the selected service.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/local_stores/home_card_dismissals.h"
#include "app/widgets/home/operations/operation_widgets.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Adds to the shared connection world a WireGuard service with a running operation of a chosen
// kind, and the account revision that the stamps are compared with.
class HomeOperationCardsTest : public testing::HomeConnectionWorld {
 protected:
  ActiveServicePtr operating(const std::string& id, const std::string& kind) {
    // The start is counted back from the tester's clock, not the machine's, so the operation is
    // ten seconds old by the page's time however long the test run takes.
    const std::string since = time::formatIso8601(time::toMicroTime(tester.clock().wallNow() - 10s));
    return service(R"({"id":")" + id + R"(","protocol_id":"wireguard","config_base64":")" +
                   testing::base64Of(testing::kWireGuardProfile) + R"(","operation":{"kind":")" + kind +
                   R"(","since":")" + since + "\"}}");
  }
  int revision() const { return MyAPI::accountRevision().value(); }
};

TEST_F(HomeOperationCardsTest, CardKeysNameTheSetUpOrTheOperation) {
  // An empty provisioning object is enough for a set-up key; the key then carries the id alone,
  // without an operation kind.
  EXPECT_EQ(HomePageState::_operationCardKey(*service(R"({"id":"p","provisioning":{}})")),
            std::optional<std::string>("setup:p"));
  EXPECT_EQ(HomePageState::_operationCardKey(*operating("o", "change_ip")),
            std::optional<std::string>("op:o:change_ip"));
  // A kind the app does not know is folded into "other", so the card still has a stable key to be
  // dismissed by.
  EXPECT_EQ(HomePageState::_operationCardKey(*operating("o", "strange")), std::optional<std::string>("op:o:other"));
  EXPECT_FALSE(HomePageState::_operationCardKey(*wireGuard("idle")));
  EXPECT_FALSE(HomePageState::_operationCardKey(*service(R"({"id":"u"})"))) << "no record, no activity";
}

// Walks one dismissal through three lists: the same operation, no services, and another operation
// on the same service. Only the last one shows that the restart has ended; an empty list may just
// mean that nothing is loaded.
TEST_F(HomeOperationCardsTest, ADismissedCardIsForgottenOnceItsEpisodeIsOverAndAnEmptyListKeepsIt) {
  openPage();
  HomeCardDismissals& dismissals = HomeCardDismissals::instance();
  settle(dismissals.dismiss("op:svc-1:restart"));
  state()._servicesList._services = {operating("svc-1", "restart")};
  state()._reconcileHomeCards();
  tester.pump();
  EXPECT_TRUE(dismissals.isDismissed("op:svc-1:restart")) << "still running";
  state()._servicesList._services.clear();
  state()._reconcileHomeCards();
  tester.pump();
  EXPECT_TRUE(dismissals.isDismissed("op:svc-1:restart")) << "an empty list never clears dismissals";
  // The service id stays svc-1 and only the kind changes, so the current key becomes
  // op:svc-1:change_ip and the dismissed restart key no longer matches a running card.
  state()._servicesList._services = {operating("svc-1", "change_ip")};
  state()._reconcileHomeCards();
  tester.pump();
  EXPECT_FALSE(dismissals.isDismissed("op:svc-1:restart")) << "the restart is over: its card may come back";
}

// Calls the stamping directly with hand-made lists. Its result tells whether a stamp was added,
// and the map shows which objects received one.
TEST_F(HomeOperationCardsTest, StampsMarkTheListedCopiesOfFetchedServices) {
  openPage();
  const ActiveServicePtr listed = operating("svc-1", "restart");
  // A second object with the same JSON: the listed copy has to be found through its service, not
  // through being the same pointer as the fetched one.
  const ActiveServicePtr fetched = ActiveService::fromJson(listed->toJson());
  const ActiveServicePtr stale = operating("svc-2", "restart");
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  EXPECT_TRUE(state()._stampOperationSnapshot({fetched}, {listed, stale}, revision(), owner, scope));
  ASSERT_NE(state()._servicesList._operationSnapshots.find(listed), nullptr);
  EXPECT_EQ(*state()._servicesList._operationSnapshots.find(listed),
            (OperationStamp{.owner = owner, .revision = revision()}));
  EXPECT_NE(state()._servicesList._operationSnapshots.find(fetched), nullptr);
  EXPECT_EQ(state()._servicesList._operationSnapshots.find(stale), nullptr) << "not in the answer";
  // The same call for the listed copy now returns false, because the first call has already left
  // an equal stamp on it.
  EXPECT_FALSE(state()._stampOperationSnapshot({fetched}, {listed}, revision(), owner, scope)) << "nothing new";
  EXPECT_FALSE(state()._stampOperationSnapshot({fetched}, {stale}, revision() + 1, owner, scope)) << "another revision";
  EXPECT_FALSE(state()._stampOperationSnapshot({fetched}, {stale}, revision(), "someone-else", scope));
}

TEST_F(HomeOperationCardsTest, TheSelectedServicesOperationShowsItsCardUntilDismissed) {
  openPage();
  const ActiveServicePtr restarting = operating("svc-1", "restart");
  served = {restarting};
  // Goes through the real revalidation loop instead of setting the list by hand, so selection and
  // stamping both come from the fetch.
  settle(state()._revalidateActiveServersInBackground(true));
  tester.pump();
  ASSERT_TRUE(state()._selectedService);
  EXPECT_TRUE(state()._servicesList._operationSnapshots.find(state()._selectedService) != nullptr)
      << "the fetch stamped it";
  toolkit::ui::WidgetPtr card = state()._operationHomeCard(state().context());
  ASSERT_TRUE(card);
  settle(HomeCardDismissals::instance().dismiss("op:svc-1:restart"));
  // Service and context are the same as for the card above; the dismissal is the one thing that
  // changed, so it must be what hides the card.
  EXPECT_FALSE(state()._operationHomeCard(state().context()));
  settle(HomeCardDismissals::instance().reconcile({}));
}

}  // namespace
}  // namespace korvel::app
