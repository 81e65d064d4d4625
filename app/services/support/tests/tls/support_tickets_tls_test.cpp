// The support tickets transport against the local backend over real TLS: what it sends,
// that a ticket made is there for the next call, every status handed back with its body,
// and nothing usable from a call whose account changed or whose path is not one of ids.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/support/support_tickets_request.h"
#include "app/utils/testing/access_token_of.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

// Drives supportTicketsRequest directly with raw bodies, methods and path suffixes, and checks the
// status and JSON that come back. Tests that need only the result use wait(), while those that
// must act in the middle of a request keep the future and pump it themselves. Status 0 without a
// body marks a call that yielded nothing usable, whereas a refusal or server error keeps its own
// status.
class SupportTicketsTlsTest : public testing::SignedInTlsTest {
 protected:
  // Pumps until the request settles, so nothing can be changed while it is under way.
  SupportTicketsAnswer wait(SupportTicketsRequestArgs args) {
    toolkit::async::Future<SupportTicketsAnswer> f = supportTicketsRequest(std::move(args)).future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }
};

TEST_F(SupportTicketsTlsTest, ATicketMadeIsListedAndAnswered) {
  SupportTicketsAnswer made = wait({.body = json::Json{{"request_id", "r-1"},
                                                       {"source", "app_support"},
                                                       {"category", "connection"},
                                                       {"message", "Connected, no pages"}},
                                    .method = "POST"});
  // Opening a ticket answers 201; the reply to it below answers 200.
  ASSERT_EQ(made.status, 201);
  ASSERT_TRUE(made.body && made.body->is_object());
  const std::string number = (*made.body)["data"]["ticket"]["number"].get<std::string>();
  // Taken before the reply is sent, while the opening request is still the newest.
  const auto sent = server->requests().back();
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("X-Client-Platform"), "windows");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);

  SupportTicketsAnswer reply = wait({.body = json::Json{{"request_id", "r-2"}, {"message", "Still broken"}},
                                     .method = "POST",
                                     .suffix = "/" + number + "/reply"});
  EXPECT_EQ(reply.status, 200);

  // Empty arguments mean a GET of the ticket list.
  SupportTicketsAnswer list = wait({});
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ((*list.body)["data"]["tickets"].size(), 1u);
  const json::Json& listed = (*list.body)["data"]["tickets"][0];
  EXPECT_EQ(listed["number"], number);
  // The opening message and the reply, oldest first, so index 1 is the reply.
  ASSERT_EQ(listed["messages"].size(), 2u);
  EXPECT_EQ(listed["messages"][1]["text"], "Still broken");
}

TEST_F(SupportTicketsTlsTest, EveryStatusComesBackWithItsBody) {
  struct Case {
    const char* what;
    SupportTicketsRequestArgs args;
    int status;
    const char* code;
  };
  // Over the server's bound for a message. The 422 expected below shows that the transport passes
  // such a text on and leaves the refusal to the server.
  const std::string tooLong(4001, 'x');
  std::vector<Case> cases;
  cases.push_back({"unknown ticket",
                   {.body = json::Json{{"source", "app_support"}}, .method = "POST", .suffix = "/S9999999/resolve"},
                   404,
                   "support_ticket_not_found"});
  cases.push_back({"no request id", {.body = json::Json{{"message", "hello"}}, .method = "POST"}, 422, "validation_error"});
  cases.push_back({"a message past the bound",
                   {.body = json::Json{{"request_id", "r"}, {"category", "other"}, {"message", tooLong}},
                    .method = "POST"},
                   422,
                   "validation_error"});
  // Not const, because each case's arguments are moved into its single call.
  for (Case& c : cases) {
    SupportTicketsAnswer answer = wait(std::move(c.args));
    EXPECT_EQ(answer.status, c.status) << c.what;
    ASSERT_TRUE(answer.body.has_value()) << c.what;
    EXPECT_EQ((*answer.body)["error_code"], c.code) << c.what;
  }
  // One use only, so the fault is spent by the call below.
  server->setFault("GET", "/support/tickets", RouteFault{.status = 503, .times = 1});
  SupportTicketsAnswer unavailable = wait({});
  EXPECT_EQ(unavailable.status, 503) << "a server error is an answer too";
}

TEST_F(SupportTicketsTlsTest, NothingUsableFromAPathOfNoIdsOrAnAccountThatChanged) {
  // In turn: a parent step, parent steps behind an id, no leading slash, a query mark, and an
  // empty id.
  for (const char* suffix : {"/../account", "/1004/../../x", "1004", "/a?b", "/"}) {
    // Cleared every round, so a request that slipped out is blamed on the right suffix.
    server->clearRequests();
    SupportTicketsAnswer answer = wait({.suffix = suffix});
    EXPECT_EQ(answer.status, 0) << suffix;
    EXPECT_FALSE(answer.body.has_value()) << suffix;
    EXPECT_TRUE(server->requests().empty()) << suffix << ": refused before any request";
  }

  server->setFault("GET", "/support/tickets", RouteFault{.delay = std::chrono::milliseconds(300)});
  // wait() would run the request to its end before the account could change, so the future is held
  // here.
  toolkit::async::Future<SupportTicketsAnswer> pending = supportTicketsRequest({}).future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/support/tickets") >= 1; }));
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().status, 0) << "the answer belongs to the account that left";
  EXPECT_FALSE(pending.value().body.has_value());

  bool current = true;
  // The test captures `current` by reference, so the variable has to outlive the request.
  toolkit::async::Future<SupportTicketsAnswer> dropped =
      supportTicketsRequest({.isCurrent = [&current] { return current; }}).future();
  // Changed before anything is pumped. Only the dropped answer is checked, not whether a request
  // went out.
  current = false;
  ASSERT_TRUE(pump(dropped));
  EXPECT_EQ(dropped.value().status, 0) << "the caller's test answered false";
}

}  // namespace
}  // namespace korvel::app
