/*
 * Runs the deletion gateway, and in two tests the controller on top of it, against a test backend
 * whose state the tests can read and change. A test sets the account's capability or a fault
 * first, makes the call while pumping the loop, then checks the returned code together with the
 * backend's directory and the client's token. The session lives in MyAPI's static state, which the
 * gateways and direct calls share. The fake browser stands for the user's confirmation, and
 * opening a launch URI in it moves the challenge on at the backend.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/models/account_deletion/account_deletion_error.h"
#include "app/services/account_deletion/account_confirmation_request.h"
#include "app/services/account_deletion/account_deletion_api_gateway.h"
#include "app/services/account_deletion/account_deletion_calls.h"
#include "app/services/account_deletion/account_deletion_controller.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/deletion_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using Stage = AccountDeletionStage;
using json::Json;

// Signed in with a session the backend's directory issued for its test account, the outbound
// links opening in the fake browser.
class AccountDeletionTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base class may leave the test inactive, in which case no session is issued and the
    // outbound links stay as they were.
    if (!active) return;
    backend::ServiceApiState& state = server->serviceApi().state();
    {
      // The directory works on shared backend state and is built with the lock held. The inner
      // block releases it before the client takes over the tokens.
      auto lock = backend::lockState(state);
      backend::AccountDirectory accounts(state, lock, server->settings());
      issued = accounts.issueSession(server->settings().testAccountClientId, "password", "Windows PC");
    }
    MyAPI::_adoptTokens(issued.accessToken, issued.refreshToken);
    // The context points at a member of this fixture, so TearDown() has to clear it before the
    // fixture is destroyed.
    KorvelOutboundLinks::setContext({.launcher = &browser});
  }
  void TearDown() override {
    KorvelOutboundLinks::setContext({});
    SignedInTlsTest::TearDown();
  }

  // Sets what the backend will report, in the wire's own spelling of the modes. It has to run
  // before the client loads the capability, since a value already loaded does not change.
  void capability(std::string provider, std::string mode, bool grant = false) {
    backend::DeletionRoutes::setCapability(server->serviceApi().state(), server->settings(),
                                           server->settings().testAccountClientId,
                                           {.provider = std::move(provider), .mode = std::move(mode), .grantRequired = grant});
  }
  // Asks the backend's directory and not the client, so it still answers after the client has been
  // signed out.
  bool accountExists() {
    backend::ServiceApiState& state = server->serviceApi().state();
    auto lock = backend::lockState(state);
    backend::AccountDirectory accounts(state, lock, server->settings());
    return accounts.byEmail(server->settings().testAccountEmail) != nullptr;
  }
  AccountDeletionConfirmation loaded() {
    const DataOrFailure<AccountDeletionConfirmation> c = waitFuture(gateway.capability());
    EXPECT_TRUE(c.isSuccess()) << c.code().value_or("") << " " << c.message().value_or("");
    // On a failure this hands back a default value, so the test records the failure and goes on
    // without reading missing data.
    return c.data().value_or(AccountDeletionConfirmation{});
  }
  template <class T>
  T waitFuture(toolkit::async::Future<T> f) {
    // The future is completed by work on the loop, so the loop has to be pumped here; blocking on
    // the future would keep it from finishing.
    EXPECT_TRUE(pump(f));
    return f.value();
  }
  void waitFor(const std::function<bool()>& done) { EXPECT_TRUE(pumpUntil(done)); }

  std::shared_ptr<AccountDeletionController> flow() {
    // The flow gets a gateway of its own, yet acts on the same session as the fixture's, and
    // launchUrl() reaches the fake browser through the context set in SetUp().
    return std::make_shared<AccountDeletionController>(std::make_shared<AccountDeletionApiGateway>(), [](std::string uri) {
      return launchUrl(std::move(uri), LaunchMode::externalApplication);
    });
  }

  // Kept to compare with MyAPI's token afterwards: an equal token means the client was not signed
  // out.
  backend::IssuedSession issued;
  testing::FakeBrowser browser;
  AccountDeletionApiGateway gateway;
  // As a member it captures from before SetUp() until the fixture is gone, so the checks for
  // secrets cover the sign-in as well.
  log::ScopedLogCapture logs;
};

TEST_F(AccountDeletionTlsTest, APasswordDeletionNeedsTheRightPasswordAndTheAccountThenSignsInNoMore) {
  const AccountDeletionConfirmation c = loaded();
  EXPECT_EQ(c.provider, "regular");
  EXPECT_EQ(c.mode, AccountDeletionMode::password);
  const AccountDeletionSession session = accountDeletionSession();
  EXPECT_FALSE(session.sid.empty());

  // The refusal comes first, while the account still exists, and has to leave both the account and
  // the client's token as they were.
  const DataOrFailure<> refused = waitFuture(gateway.deleteAccount(std::nullopt, c, std::string("wrong-password"), session));
  EXPECT_EQ(refused.code(), deletion_error::passwordRejected);
  EXPECT_TRUE(accountExists());
  EXPECT_EQ(MyAPI::accessToken, issued.accessToken);

  // Read after the refused attempt, so the increase by exactly one belongs to the successful
  // deletion.
  const int revision = MyAPI::accountRevision().value();
  const DataOrFailure<> deleted = waitFuture(gateway.deleteAccount(
      std::nullopt, c, server->settings().testAccountPassword, accountDeletionSession()));
  ASSERT_TRUE(deleted.isSuccess()) << deleted.message().value_or("");
  EXPECT_FALSE(MyAPI::accessToken) << "signed out";
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_FALSE(accountExists()) << "the directory account is gone";

  // The old session's token is refused from now on.
  MyAPI::accessToken = issued.accessToken;
  const DataOrFailure<AccountDeletionConfirmation> after = waitFuture(gateway.capability());
  EXPECT_FALSE(after.isSuccess());
  EXPECT_FALSE(logs.containsFragment(server->settings().testAccountPassword)) << "no password in the log";
}

TEST_F(AccountDeletionTlsTest, TheProviderFlowConfirmsInTheBrowserAndDeletesWithAOneTimeGrant) {
  capability("google", "provider_confirmation", true);
  auto deletion = flow();
  deletion->load().ignore();
  waitFor([&] { return deletion->stage() == Stage::ready; });
  ASSERT_TRUE(deletion->confirmation());
  EXPECT_EQ(deletion->confirmation()->mode, AccountDeletionMode::providerConfirmation);

  deletion->start("en").ignore();
  // The stage is still ready just after start(), so an idle flow alone would not prove that it has
  // finished. Leaving ready covers failure too, and the assertion below then prints the error.
  waitFor([&] { return !deletion->busy() && deletion->stage() != Stage::ready; });
  ASSERT_EQ(deletion->stage(), Stage::browserPending) << deletion->error().value_or("");
  ASSERT_EQ(browser.opened.size(), 1u);
  const std::string challengeId = deletion->challenge()->challengeId;
  // The opened address must carry the id of the challenge the flow holds; a different id would
  // confirm a challenge that nobody is polling.
  EXPECT_EQ(browser.opened[0], *deletionApiBase() + "/account/oauth-action/browser?challenge_id=" + challengeId);
  EXPECT_EQ(browser.pageStatus, 200);

  // Polling by hand spares the test the wait for the flow's 3 s timer. The page has already been
  // opened, so the backend can report the challenge as verified.
  deletion->poll().ignore();
  waitFor([&] { return deletion->stage() == Stage::providerVerified; });
  deletion->deleteAccount(std::nullopt).ignore();
  // Any of the three end stages stops the wait, so a deletion that goes wrong shows its error
  // instead of running into the time limit.
  waitFor([&] { return deletion->stage() == Stage::deleted || deletion->stage() == Stage::failed ||
                       deletion->stage() == Stage::outcomeUnknown; });
  EXPECT_EQ(deletion->stage(), Stage::deleted) << deletion->error().value_or("");
  EXPECT_FALSE(accountExists());
  EXPECT_FALSE(MyAPI::accessToken);
  // The backend marks the challenge as used, so it cannot yield a grant for a second deletion.
  EXPECT_EQ(backend::DeletionRoutes::challenge(server->serviceApi().state(), challengeId)->at("status"), "consumed");
  deletion->dispose();
}

TEST_F(AccountDeletionTlsTest, AGrantIsIssuedOnceAndAMadeUpOneDeletesNothing) {
  capability("google", "provider_confirmation");
  const AccountDeletionConfirmation c = loaded();
  const DataOrFailure<AccountDeletionChallenge> started = waitFuture(gateway.start(false, "en"));
  ASSERT_TRUE(started.isSuccess()) << started.code().value_or("");
  ASSERT_TRUE(waitFuture(launchUrl(started.data()->launchUri, LaunchMode::externalApplication)));
  // Opening the page was enough to verify the challenge, which the completion request below
  // depends on.
  const DataOrFailure<AccountDeletionStatus> verified = waitFuture(gateway.status(*started.data()));
  ASSERT_TRUE(verified.isSuccess());
  EXPECT_EQ(verified.data()->status, "verified");

  const Json body{{"challenge_id", started.data()->challengeId}};
  // Completion is requested directly, since the gateway's deleteAccount() would go on to use the
  // grant and leave no account to check.
  const DataOrFailure<Json> first = wait(accountConfirmationRequest(
      std::string(AccountDeletionApiGateway::kDeleteCompletePath), accountDeletionSession(), "POST", body));
  ASSERT_TRUE(first.isSuccess());
  EXPECT_EQ(first.data()->at("deletion_grant").get<std::string>().size(), 43u);
  // The identical request is repeated. The first has consumed the challenge, so no second grant
  // comes back.
  const DataOrFailure<Json> second = wait(accountConfirmationRequest(
      std::string(AccountDeletionApiGateway::kDeleteCompletePath), accountDeletionSession(), "POST", body));
  EXPECT_EQ(second.code(), deletion_error::challengeAlreadyUsed);

  // The invented grant has the 43 characters of a real one, so its length cannot be the reason for
  // the refusal. The real grant is never presented, which is why the account has to survive.
  const DataOrFailure<> madeUp =
      waitFuture(MyAPI::deleteAccount(c, accountDeletionSession(), std::nullopt, std::string(43, 'x')));
  EXPECT_EQ(madeUp.code(), deletion_error::confirmationRequired);
  EXPECT_TRUE(accountExists());
  const std::string grant = first.data()->at("deletion_grant");
  EXPECT_FALSE(logs.containsFragment(grant)) << "no grant in the log";
}

TEST_F(AccountDeletionTlsTest, AnEnrolmentTakesTheMailedCodeAndTurnsTheAccountToProviderConfirmation) {
  capability("apple", "identity_enrollment_required");
  EXPECT_EQ(loaded().mode, AccountDeletionMode::identityEnrollmentRequired);
  const DataOrFailure<AccountDeletionChallenge> started = waitFuture(gateway.start(true, "ar"));
  ASSERT_TRUE(started.isSuccess()) << started.code().value_or("");
  EXPECT_EQ(started.data()->purpose, AccountDeletionChallenge::kEnrollPurpose);
  const AccountDeletionChallenge challenge = *started.data();
  // The status before and after the launch shows that it is the visit to the page, and not the
  // start, that verifies the challenge.
  EXPECT_EQ(waitFuture(gateway.status(challenge)).data()->status, "created");
  ASSERT_TRUE(waitFuture(launchUrl(challenge.launchUri, LaunchMode::externalApplication)));
  EXPECT_EQ(waitFuture(gateway.status(challenge)).data()->status, "verified");

  // Six digits, so the form of the code is not what gets it refused. The challenge survives the
  // wrong guess and accepts the mailed code afterwards.
  EXPECT_EQ(waitFuture(gateway.enroll(challenge, "000000")).code(), deletion_error::invalidAccountCode);
  // Read from the backend's state in place of a mailbox, and looked up by challenge, because the
  // code belongs to this one enrolment.
  const std::optional<std::string> code = backend::DeletionRoutes::sentCode(server->serviceApi().state(), challenge.challengeId);
  ASSERT_TRUE(code);
  if (*code == "000000") GTEST_SKIP() << "the mailed code happened to be the wrong one";
  const DataOrFailure<> enrolled = waitFuture(gateway.enroll(challenge, *code));
  EXPECT_TRUE(enrolled.isSuccess()) << enrolled.code().value_or("");
  // This loads the capability again, so the new mode is the backend's own record and not something
  // the client assumed.
  EXPECT_EQ(loaded().mode, AccountDeletionMode::providerConfirmation);
  EXPECT_TRUE(accountExists()) << "an enrolment deletes nothing";
}

TEST_F(AccountDeletionTlsTest, ABrowserThatReportsAFailedConfirmationEndsTheFlow) {
  capability("google", "provider_confirmation");
  // Set before start(), because the page is opened during that call and reports its outcome then.
  browser.outcome = "failed";
  auto deletion = flow();
  deletion->load().ignore();
  waitFor([&] { return deletion->stage() == Stage::ready; });
  deletion->start("en").ignore();
  // The page opened, so the flow is still pending although the provider has already refused. It
  // learns of the refusal only from the status read that follows.
  waitFor([&] { return !deletion->busy() && deletion->stage() == Stage::browserPending; });
  deletion->poll().ignore();
  waitFor([&] { return deletion->stage() == Stage::failed; });
  EXPECT_EQ(deletion->error(), deletion_error::providerConfirmationFailed);
  EXPECT_TRUE(accountExists());
  deletion->dispose();
}

// Server errors leave the result open and get the code for an unknown outcome. A refusal with a
// known code keeps its meaning, an unknown code becomes the general one, and a bare 401 is read as
// a wrong password.
TEST_F(AccountDeletionTlsTest, RefusedAndLostDeletionsMapToTheirCodesAndKeepTheSession) {
  struct Case {
    const char* name;
    backend::RouteFault fault;
    std::string_view code;
  };
  const Case cases[] = {
      {"server error", {.status = 500}, deletion_error::deletionStatusUnavailable},
      {"bad gateway", {.status = 502}, deletion_error::deletionStatusUnavailable},
      {"refused 401 with a known code", {.status = 401, .refusalCode = "session_confirmation_required"},
       deletion_error::sessionConfirmationRequired},
      {"refused with an unknown code", {.status = 403, .refusalCode = "weird"}, deletion_error::confirmationUnavailable},
      {"refused 401 without a code", {.status = 401}, deletion_error::passwordRejected},
  };
  const AccountDeletionConfirmation c = loaded();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    backend::RouteFault fault = k.fault;
    // One use only, so the fault is spent on this round's request and cannot spill into the next
    // case.
    fault.times = 1;
    server->setFault("POST", "/account/delete", fault);
    // A wrong password: the backend refuses, and the fault only changes how the refusal reads.
    const DataOrFailure<> result =
        waitFuture(gateway.deleteAccount(std::nullopt, c, std::string("not-the-password"), accountDeletionSession()));
    EXPECT_EQ(result.code(), k.code);
    // Even the 401 answers must not sign the client out, and the next round needs the same session
    // again.
    EXPECT_EQ(MyAPI::accessToken, issued.accessToken) << "nothing torn down";
    EXPECT_TRUE(accountExists());
  }
}

// A bare 401 means something else here than on the deletion itself: no password was sent, so it
// asks for the session to be confirmed. The redirect ends in the same code as a plain 403.
TEST_F(AccountDeletionTlsTest, ReauthenticationRefusalsMapToTheirCodes) {
  capability("google", "provider_confirmation");
  struct Case {
    const char* name;
    backend::RouteFault fault;
    std::string_view code;
  };
  const Case cases[] = {
      {"401 without a code", {.status = 401}, deletion_error::sessionConfirmationRequired},
      {"403 without a code", {.status = 403}, deletion_error::confirmationUnavailable},
      {"rate limited", {.status = 429, .refusalCode = "confirmation_rate_limited"}, deletion_error::confirmationRateLimited},
      {"a redirect is not followed", {.status = 302, .headers = {{"Location", "https://evil.test/"}}},
       deletion_error::confirmationUnavailable},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    backend::RouteFault fault = k.fault;
    fault.times = 1;
    server->setFault("POST", "/account/delete/reauth/start", fault);
    EXPECT_EQ(waitFuture(gateway.start(false, "en")).code(), k.code);
  }
}

TEST_F(AccountDeletionTlsTest, AStartWithoutASessionIdSendsNothing) {
  capability("google", "provider_confirmation");
  // The token is for the same client and lasts an hour, so neither a foreign account nor expiry
  // explains the refusal; what differs from the issued token is the session id.
  MyAPI::accessToken = testing::accessTokenOf(server->settings().testAccountClientId, std::chrono::hours(1));
  EXPECT_EQ(waitFuture(gateway.start(false, "en")).code(), deletion_error::sessionConfirmationRequired);
}

TEST_F(AccountDeletionTlsTest, BillingIsReadAndAnythingUnusableIsTheEmptyValue) {
  backend::DeletionRoutes::setBilling(server->serviceApi().state(), server->settings().testAccountClientId,
                                      Json::parse(R"({"complete": true, "subscriptions": [
                                        {"provider": "site", "renewal": "on"}, {"provider": "googleplay", "renewal": "unknown"}]})"));
  const AccountDeletionBilling billing = wait(getAccountDeletionBilling());
  EXPECT_TRUE(billing.complete);
  // An entry whose renewal is "unknown" is kept, so both subscriptions are counted.
  EXPECT_EQ(billing.subscriptions.size(), 2u);
  // The billing set above is still in place, so the empty value comes from the failed request. The
  // caller gets no error code, only that value.
  server->setFault("GET", "/account/deletion-billing", {.status = 500, .times = 1});
  EXPECT_EQ(wait(getAccountDeletionBilling()), AccountDeletionBilling{});
}

}  // namespace
}  // namespace korvel::app
