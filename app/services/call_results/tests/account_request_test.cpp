/*
 * Checks how an account request is sent, retried after a 401 and dropped once its account is no
 * longer current. Each test scripts the server through ScriptedClient, starts a request and moves
 * the loop's clock, so that sign-outs and token rotations fall before, between or after the
 * answers. The client and the fixture share one FakeAccountState: the client reads the bearer
 * token from it and its refresh writes the new token back. What was sent, checked, refreshed and
 * finished is recorded and compared at the end. The replay tests drive _refreshForReplay()
 * directly, with a refresh plan of their own.
 */
#include "app/services/call_results/account_request.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::FakeAccountState;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::http::HttpException;
using toolkit::http::RequestOptions;
using toolkit::http::RequestOptionsPtr;
using toolkit::http::Response;

// One scripted answer of the server: a status after a delay, or no answer at all.
struct Reply {
  // The defaults make Reply{} a 200 after one second, which is also what send() answers once the
  // script has run out.
  int status = 200;
  time::Duration after = 1s;
  bool unanswered = false;
};

// The API client as the account request sees it, scripted: answers in order, a refresh
// that rotates the token (or fails), and a record of what was sent.
class ScriptedClient : public AccountRequestClient {
 public:
  // Keeps a reference, so the state has to outlive the client.
  explicit ScriptedClient(FakeAccountState& state) : _state(state) {}

  RequestOptionsPtr accountOptions(const AccountRequestScope& scope, const CurrencyTest& isCurrent,
                                   const toolkit::http::Headers& headers, toolkit::http::Extras extra,
                                   time::Duration receiveTimeout) override {
    // Thrown before any options exist, so nothing can reach send() for a scope that is already
    // stale.
    if (!scope.isCurrent()) throw AccountRequestSuperseded();
    auto options = std::make_shared<RequestOptions>();
    options->headers = headers;
    // Read from the live state on each call, not from the scope; this is how a retry that asks for
    // new options picks up the rotated token.
    options->headers.set("Authorization", "Bearer " + _state.token.value_or(""));
    options->extra = std::move(extra);
    // The caller's currency test travels with the request, so that code holding only the options
    // can still ask whether the request is wanted.
    options->extra[kAccountOwnerGuardMark] = isCurrent;
    options->receiveTimeout = receiveTimeout;
    return options;
  }

  Future<Response> send(RequestOptionsPtr options) override {
    // Stores a copy taken at the moment of sending, so each record keeps the header and marks that
    // this attempt had, whatever happens to the shared options later.
    sent.push_back(*options);
    Reply reply = replies.empty() ? Reply{} : replies.front();
    if (!replies.empty()) replies.pop_front();
    return answer(std::move(options), reply);
  }

  std::optional<DataOrFailure<>> alreadyRotatedSince(const std::optional<std::string>& authorization) override {
    rotationChecks.push_back(authorization.value_or(""));
    // Compares the header of the refused request with the one the state would give now. For
    // example, "Bearer ann:1" against a current "ann:2" means another request has refreshed
    // already, and a success without data tells the caller to retry at once. rotatedElsewhere
    // keeps this path off unless a test asks for it.
    if (rotatedElsewhere && authorization != "Bearer " + _state.token.value_or("")) return DataOrFailure<>();
    return std::nullopt;
  }

  Future<DataOrFailure<>> refreshToken(CurrencyTest isCurrent) override {
    // Counted here and not in the coroutine, so the call counts even if the refresh later fails.
    ++refreshes;
    return refresh(std::move(isCurrent));
  }

  void requestFinished(const RequestOptionsPtr& options, const std::optional<Response>& response,
                       const std::exception_ptr&) override {
    // -1 stands for a finish without a response, so such a call would show up in the comparisons
    // with {401}.
    finished.push_back(response ? response->statusCode : -1);
    (void)options;
  }

  std::deque<Reply> replies;
  std::vector<RequestOptions> sent;
  std::vector<std::string> rotationChecks;
  std::vector<int> finished;
  int refreshes = 0;
  bool refreshFails = false;
  bool rotatedElsewhere = false;
  std::function<void()> duringRefresh;  // what happens while the refresh waits

 private:
  Task<Response> answer(RequestOptionsPtr options, Reply reply) {
    co_await toolkit::async::delay(reply.after);
    // Checked before the status is looked at, so the status of an unanswered reply has no effect.
    if (reply.unanswered)
      throw HttpException(toolkit::http::FailureKind::receiveTimeout, options, "receive timed out");
    Response response;
    response.request = options;
    response.statusCode = reply.status;
    // The options decide whether a status is an answer or an error: the same 401 is thrown by
    // default and returned when the request accepts any status.
    if (!options->acceptsStatus(reply.status)) throw HttpException::badStatus(std::move(response));
    co_return response;
  }

  Task<DataOrFailure<>> refresh(CurrencyTest isCurrent) {
    co_await toolkit::async::delay(500ms);
    // Runs before the token is written, so a test can change the account in the middle of a
    // refresh.
    if (duringRefresh) duringRefresh();
    if (refreshFails) co_return DataOrFailure<>::expected("Session expired");
    // The suffix keeps the owner: "ann:1" becomes "ann:1r", still owned by ann, so the running
    // request stays current and its retry can be told apart by its header.
    _state.rotate(_state.token.value_or("") + "r");
    // The test is asked after the wait and the hook, so an account that changed meanwhile turns a
    // refresh that worked into a failure.
    co_return (isCurrent && !isCurrent()) ? DataOrFailure<>::expected("superseded") : DataOrFailure<>();
  }

  FakeAccountState& _state;
};

class AccountRequestTest : public testing::AppLoopTest {
 protected:
  AccountRequestTest() { state.signIn("ann:1"); }
  // The streamed front() is evaluated only when the expectation fails, that is when there is an
  // entry to show; an empty list is never read.
  ~AccountRequestTest() override { EXPECT_TRUE(unhandled.empty()) << unhandled.front(); }

  // Captures the scope at the moment of the call, so a test that wants a stale start has to change
  // the state before it, and one that wants a change on the way has to do so after it.
  Future<Response> call(AccountCallerRequest request = {}) {
    if (request.path.empty()) request.path = "https://api.test/account/info";
    return _callerAccountRequest(&client, captureAccountRequestScope(state), std::move(request)).future();
  }
  std::exception_ptr failureOf(const Future<Response>& f) {
    settle(f);
    return f.error();
  }

  // Declared before the client, which holds a reference to it: members are built in this order and
  // destroyed in reverse.
  FakeAccountState state;
  ScriptedClient client{state};
};

TEST_F(AccountRequestTest, AnswerForTheSameAccountIsReturned) {
  AccountCallerRequest request;
  request.method = "POST";
  request.data = json::Json{{"a", 1}};
  request.queryParameters = {{"q", "a b"}};
  const Response response = await(call(request));
  EXPECT_EQ(response.statusCode, 200);
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0].method, "POST");
  // The query is already part of the path when the request is sent, with the space encoded as %20.
  EXPECT_EQ(client.sent[0].path, "https://api.test/account/info?q=a%20b");
  EXPECT_TRUE(toolkit::http::extraFlag(client.sent[0].extra, kAuthRetryableMark));
}

TEST_F(AccountRequestTest, AnswerArrivingAfterSignOutIsDropped) {
  auto f = call();
  // Half of the default one-second answer time, so the sign-out falls between sending and
  // answering.
  executor.advance(500ms);
  state.signOut();
  auto error = failureOf(f);
  EXPECT_EQ(toolkit::async::describe(error), "StateError: Account request superseded");
}

TEST_F(AccountRequestTest, NotCurrentAtTheStartSendsNothing) {
  state.signOut();
  auto error = failureOf(call());
  EXPECT_EQ(toolkit::async::messageOf(error), "Account request superseded");
  EXPECT_TRUE(client.sent.empty());
}

TEST_F(AccountRequestTest, CallersOwnTestCounts) {
  bool stillWanted = true;
  AccountCallerRequest request;
  // Captures the local by reference; the account stays the same throughout, so only this test can
  // end the request.
  request.isCurrent = [&] { return stillWanted; };
  auto f = call(request);
  executor.advance(500ms);
  stillWanted = false;
  EXPECT_EQ(toolkit::async::messageOf(failureOf(f)), "Account request superseded");
}

TEST_F(AccountRequestTest, Unauthorized_RefreshesOnceAndRetriesWithTheNewToken) {
  // The 401 comes after 1s, the refresh takes 500ms, and the second send then carries the token
  // the refresh wrote.
  client.replies = {{401}, {200}};
  const Response response = await(call());
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(client.refreshes, 1);
  ASSERT_EQ(client.sent.size(), 2u);
  EXPECT_EQ(client.sent[0].headers.value("Authorization"), "Bearer ann:1");
  EXPECT_EQ(client.sent[1].headers.value("Authorization"), "Bearer ann:1r");
  EXPECT_FALSE(client.sent[1].extra.count(kAuthRetryableMark)) << "a second 401 must be final";
}

TEST_F(AccountRequestTest, TokenRotatedByAnotherRequest_RetriesAtOnceWithoutRefresh) {
  // The request leaves with ann:1 and gets its 401 at 2s, while the rotation happens at 1s. By the
  // time of the check the refused header is older than the state's token, so a refresh would be
  // wasted.
  client.replies = {{401, 2s}, {200}};
  client.rotatedElsewhere = true;
  auto f = call();
  executor.advance(1s);
  state.rotate("ann:2");  // another request's refresh finished meanwhile
  EXPECT_EQ(await(f).statusCode, 200);
  EXPECT_EQ(client.refreshes, 0);
  EXPECT_EQ(client.rotationChecks, (std::vector<std::string>{"Bearer ann:1"}));
  EXPECT_EQ(client.sent.at(1).headers.value("Authorization"), "Bearer ann:2");
}

// The refresh every replaying caller shares: tried again after each pause while it finds
// no answer, a refusal ends it at once, and only its first try may be served by a rotation.
TEST_F(AccountRequestTest, RefreshForReplay_TriesAgainAfterEachPauseOnlyWhileUnanswered) {
  struct Case {
    const char* name;
    std::vector<ReplayRefresh> answers;  // of the refreshes, in order
    int refreshes;
    std::vector<time::Duration> at;  // when each refresh began
    bool success;
  };
  // The second value tells the failures apart: true means no answer was found and another try
  // makes sense, false means the result is final.
  const ReplayRefresh noAnswer{DataOrFailure<>::expected("offline"), true};
  const ReplayRefresh refused{DataOrFailure<>::expected("Session expired"), false};
  const ReplayRefresh done{DataOrFailure<>(), false};
  // Two pauses allow three tries at most, at 0s, 0+1=1s and 1+3=4s. Some rows hold a `done` behind
  // the expected end, so one try too many would change the result to success and be noticed.
  const std::vector<Case> cases = {
      {"answered at once", {done}, 1, {0s}, true},
      {"refused at once", {refused, done}, 1, {0s}, false},
      {"found on the third try", {noAnswer, noAnswer, done}, 3, {0s, 1s, 4s}, true},
      {"never found", {noAnswer, noAnswer, noAnswer, done}, 3, {0s, 1s, 4s}, false},
      {"refused after no answer", {noAnswer, refused, done}, 2, {0s, 1s}, false},
  };
  for (const Case& c : cases) {
    auto answers = std::make_shared<std::deque<ReplayRefresh>>(c.answers.begin(), c.answers.end());
    auto began = std::make_shared<std::vector<time::Duration>>();
    // The clock keeps running from case to case, so times are measured from the start of each one.
    const time::MonoTime start = executor.now();
    ReplayRefreshPlan plan;
    plan.authorization = "Bearer ann:1";
    plan.pausesWhileUnanswered = {1s, 3s};
    plan.refresh = [this, answers, began, start](CurrencyTest) {
      began->push_back(executor.now() - start);
      ReplayRefresh next = answers->front();
      answers->pop_front();
      // The future is ready at once, so all the time between two tries comes from the pauses.
      return toolkit::async::makeReadyFuture(std::move(next));
    };
    // The client is shared by all cases; without this the earlier checks would add up and the
    // single expected entry would not match.
    client.rotationChecks.clear();
    const ReplayRefresh result = await(_refreshForReplay(&client, std::move(plan)).future());
    EXPECT_EQ(result.result.isSuccess(), c.success) << c.name;
    EXPECT_EQ(static_cast<int>(began->size()), c.refreshes) << c.name;
    EXPECT_EQ(*began, c.at) << c.name;
    EXPECT_EQ(client.rotationChecks, (std::vector<std::string>{"Bearer ann:1"})) << c.name;
  }
}

TEST_F(AccountRequestTest, RefreshForReplay_ARotationServesWithoutARefreshAndSupersededStops) {
  client.rotatedElsewhere = true;
  state.rotate("ann:2");
  int refreshes = 0;
  ReplayRefreshPlan plan;
  plan.authorization = "Bearer ann:1";
  plan.refresh = [&refreshes](CurrencyTest) {
    ++refreshes;
    return toolkit::async::makeReadyFuture(ReplayRefresh{DataOrFailure<>(), false});
  };
  EXPECT_TRUE(await(_refreshForReplay(&client, plan).future()).result.isSuccess());
  EXPECT_EQ(refreshes, 0);

  // Without a refresh of its own the plan takes the client's.
  client.rotatedElsewhere = false;
  plan.refresh = nullptr;
  // Equals the state's token now, and rotatedElsewhere is off, so no rotation can serve the plan
  // and a real refresh has to run.
  plan.authorization = "Bearer ann:2";
  EXPECT_TRUE(await(_refreshForReplay(&client, plan).future()).result.isSuccess());
  EXPECT_EQ(client.refreshes, 1);

  // A caller whose request was superseded meanwhile gets its own failure.
  plan.requireCurrent = [] { throw AccountRequestSuperseded(); };
  auto superseded = _refreshForReplay(&client, plan).future();
  settle(superseded);
  ASSERT_TRUE(superseded.hasError());
  EXPECT_THROW(std::rethrow_exception(superseded.error()), AccountRequestSuperseded);
  // Still 1 from the step before: the superseded caller was stopped before it could start another
  // refresh.
  EXPECT_EQ(client.refreshes, 1);
}

TEST_F(AccountRequestTest, SecondUnauthorized_IsThrownWithoutAnotherRefresh) {
  client.replies = {{401}, {401}};
  auto error = failureOf(call());
  const HttpException* http = toolkit::http::asHttpException(error);
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->statusCode(), 401);
  EXPECT_EQ(client.refreshes, 1);
  EXPECT_EQ(client.sent.size(), 2u);
}

// With statuses accepted the first 401 arrives as a normal response, yet it must still start the
// one refresh; only the second one goes back to the caller.
TEST_F(AccountRequestTest, SecondUnauthorized_IsReturnedWhenStatusesAreAccepted) {
  client.replies = {{401}, {401}};
  AccountCallerRequest request;
  request.acceptHttpStatus = true;
  EXPECT_EQ(await(call(request)).statusCode, 401);
  EXPECT_EQ(client.refreshes, 1);
}

TEST_F(AccountRequestTest, FailedRefresh_ThrowsWithTheFirstFailureAndTheRefreshText) {
  client.replies = {{401}};
  client.refreshFails = true;
  auto error = failureOf(call());
  try {
    std::rethrow_exception(error);
  } catch (const detail::AccountRefreshFailed& failed) {
    // The error carries both causes: the text of the refresh and, in error(), the 401 that led to
    // it.
    EXPECT_EQ(failed.refreshMessage(), "Session expired");
    const HttpException* first = toolkit::http::asHttpException(failed.error());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->statusCode(), 401);
  } catch (...) {
    FAIL() << toolkit::async::describe(std::current_exception());
  }
  EXPECT_EQ(client.finished, (std::vector<int>{401})) << "the held-back record is closed";
  EXPECT_EQ(client.sent.size(), 1u);
}

TEST_F(AccountRequestTest, FailedRefresh_KeepsTheAcceptedAnswer) {
  client.replies = {{401}};
  client.refreshFails = true;
  AccountCallerRequest request;
  request.acceptHttpStatus = true;
  // The refresh failed, but the caller had asked for any status, so it gets the first 401 instead
  // of an exception.
  EXPECT_EQ(await(call(request)).statusCode, 401);
  EXPECT_EQ(client.finished, (std::vector<int>{401}));
}

TEST_F(AccountRequestTest, AccountChangedDuringTheRefresh_IsSuperseded) {
  client.replies = {{401}, {200}};
  // The sign-in happens inside the refresh, which then rotates bob's token. The scripted 200 must
  // stay unused, since a retry would send bob's token for a request made by ann.
  client.duringRefresh = [this] { state.signIn("bob:1"); };
  EXPECT_EQ(toolkit::async::messageOf(failureOf(call())), "Account request superseded");
  EXPECT_EQ(client.sent.size(), 1u);
}

TEST_F(AccountRequestTest, WithoutRetryAuth_UnauthorizedIsFinal) {
  client.replies = {{401}};
  AccountCallerRequest request;
  request.retryAuth = false;
  EXPECT_EQ(toolkit::http::asHttpException(failureOf(call(request)))->statusCode(), 401);
  EXPECT_EQ(client.refreshes, 0);
  EXPECT_FALSE(client.sent.at(0).extra.count(kAuthRetryableMark));
}

TEST_F(AccountRequestTest, NoAnswer_PassesThroughUnchanged) {
  client.replies = {{0, 1s, true}};
  const HttpException* http = toolkit::http::asHttpException(failureOf(call()));
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->kind(), toolkit::http::FailureKind::receiveTimeout);
  EXPECT_EQ(client.refreshes, 0);
}

// The timeout itself is no longer of interest: the account is checked before a failure is passed
// on, just as it is for an answer.
TEST_F(AccountRequestTest, NoAnswerAfterSignOut_IsSuperseded) {
  client.replies = {{0, 1s, true}};
  auto f = call();
  executor.advance(500ms);
  state.signOut();
  EXPECT_EQ(toolkit::async::messageOf(failureOf(f)), "Account request superseded");
}

TEST_F(AccountRequestTest, DeferredRecordIsClosedOnlyWhileTheGuardHolds) {
  auto options = std::make_shared<RequestOptions>();
  bool current = true;
  // Wrapped in CurrencyTest so that the stored value has the same type as the one accountOptions()
  // puts there.
  options->extra[kAccountOwnerGuardMark] = CurrencyTest([&] { return current; });
  Response response;
  response.request = options;
  response.statusCode = 401;
  _finishDeferredAuthError(client, nullptr, response);
  current = false;
  _finishDeferredAuthError(client, nullptr, response);
  // Neither an error nor a response, so there is no request whose guard could be asked; a call to
  // requestFinished() would add -1 to the list.
  _finishDeferredAuthError(client, nullptr, std::nullopt);
  EXPECT_EQ(client.finished, (std::vector<int>{401}));
}

}  // namespace
}  // namespace korvel::app
