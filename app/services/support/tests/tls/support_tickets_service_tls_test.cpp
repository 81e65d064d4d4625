// SupportTickets against the local backend's support desk over real TLS: a message opens a
// ticket and the next one joins it, a resubmitted request id lands once, replies reopen a
// closed ticket, resolving closes it (or is busy), the request bodies carry their keys in
// order with the client facts, and nothing is sent or applied for an account that is not
// (or no longer) the signed-in one.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/support/support_tickets.h"
#include "app/utils/testing/access_token_of.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/support_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using backend::RouteFault;

// Every test starts from the fixture's signed-in account, awaits SupportTickets calls and checks
// both ends: the typed result the client returned, and the request or ticket the backend holds.
// Support's side of a conversation is played by changing the desk's state directly, and failures
// come from faults set on a route. The steps inside a test build on each other, because a ticket
// made early is the one later calls join, resolve or reopen.
class SupportTicketsServiceTlsTest : public testing::SignedInTlsTest {
 protected:
  // Returned by reference, so a reply or busy switch set through it is what the next client call
  // meets.
  backend::ServiceApiState& desk() { return server->serviceApi().state(); }
  // The last body the client posted to that route.
  json::Json lastBody(const std::string& route) {
    // Searched from the back, because a route may have been posted to several times in one test.
    const std::vector<backend::ReceivedRequest> seen = server->requests();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      // A body that cannot be read within 64 KiB gives the same default Json as no matching
      // request at all.
      if (it->method == "POST" && it->route == route)
        return json::readBounded(it->body, 64 * 1024).value_or(json::Json());
    }
    return json::Json();
  }
};

TEST_F(SupportTicketsServiceTlsTest, AMessageOpensATicketTheNextJoinsItAndARetryLandsOnce) {
  // Kept in a variable because the retry below has to carry this very id.
  const std::string id = SupportTickets::newRequestId();
  const SupportSendResult first =
      wait(SupportTickets::send(SupportCategory::billing, "  Charged twice  ", id, SupportSource::appZel));
  ASSERT_EQ(first.outcome, SupportOutcome::sent);
  ASSERT_TRUE(first.ticket);
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.slaHours, 24);
  EXPECT_EQ(first.email, backend::SupportRoutes::kMaskedEmail);
  EXPECT_TRUE(first.ticket->isOpen());
  EXPECT_EQ(first.ticket->category, "billing");
  // Read before the next send, which would become the newest POST on this route.
  const json::Json body = lastBody("/support/tickets");
  std::vector<std::string> keys;
  for (auto& [k, v] : body.items()) keys.push_back(k);
  // Compares order as well as names: an alphabetically sorted body would start with "category" and
  // fail.
  EXPECT_EQ(keys, (std::vector<std::string>{"request_id", "source", "category", "message", "client"}));
  EXPECT_EQ(body["request_id"], id);
  EXPECT_EQ(body["source"], "app_zel");
  EXPECT_EQ(body["message"], "Charged twice") << "sent trimmed";
  EXPECT_EQ(body["client"]["platform"], "windows");
  EXPECT_EQ(body["client"]["channel"], "direct");

  // The same request again (a retry after a lost answer) is the same message.
  const SupportSendResult again =
      wait(SupportTickets::send(SupportCategory::billing, "Charged twice", id, SupportSource::appZel));
  // An equal number does not yet prove the retry landed once, since a new message would join the
  // open ticket too. The two texts in the list below prove it.
  EXPECT_EQ(again.ticket->number, first.ticket->number);
  // A fresh id makes this a new message. Its category differs from the ticket's "billing", and it
  // still joins.
  const SupportSendResult joined = wait(SupportTickets::send(
      SupportCategory::other, "And a second question", SupportTickets::newRequestId(), SupportSource::appSupport));
  ASSERT_EQ(joined.outcome, SupportOutcome::sent);
  EXPECT_FALSE(joined.created) << "an open ticket takes the next message";
  EXPECT_EQ(joined.ticket->number, first.ticket->number);

  const SupportListResult list = wait(SupportTickets::list());
  ASSERT_EQ(list.outcome, SupportOutcome::sent);
  ASSERT_EQ(list.tickets.size(), 1u);
  // Three sends, two texts: the repeated id added nothing.
  EXPECT_EQ(list.tickets[0].messageTexts, (std::vector<std::string>{"Charged twice", "And a second question"}));
  EXPECT_EQ(list.tickets[0].status(), SupportTicketStatus::waitingSupport);
}

// Walks one ticket through answered, busy, closed, refused and reopened. The order matters, as
// each step needs the state the one before it left.
TEST_F(SupportTicketsServiceTlsTest, RepliesAndResolvesChangeTheTicket) {
  const SupportSendResult made = wait(SupportTickets::send(SupportCategory::connection, "No traffic",
                                                           SupportTickets::newRequestId(), SupportSource::appSupport));
  ASSERT_EQ(made.outcome, SupportOutcome::sent);
  const std::string number = made.ticket->number;
  // Goes straight into the desk's state, so the client learns of it only from the next list().
  ASSERT_TRUE(backend::SupportRoutes::addSupportReply(desk(), number, "Try another protocol", true));
  SupportListResult list = wait(SupportTickets::list());
  ASSERT_EQ(list.tickets.size(), 1u);
  EXPECT_EQ(list.tickets[0].status(), SupportTicketStatus::answered);
  EXPECT_TRUE(list.tickets[0].replies[0].hasAttachment);

  // The busy refusal must leave the ticket open: the resolve after it succeeds, which a closed
  // ticket would not allow.
  backend::SupportRoutes::setResolveBusy(desk(), true);
  EXPECT_EQ(wait(SupportTickets::resolve(number, SupportSource::appSupport)), SupportResolveOutcome::busy);
  backend::SupportRoutes::setResolveBusy(desk(), false);
  EXPECT_EQ(wait(SupportTickets::resolve(number, SupportSource::appZel)), SupportResolveOutcome::resolved);
  // Compares the whole body, so "source" must be its only key. It has to run before the next
  // resolve, which names another source on the same route.
  EXPECT_EQ(lastBody("/support/tickets/" + number + "/resolve"), (json::Json{{"source", "app_zel"}}));
  EXPECT_EQ(wait(SupportTickets::resolve(number, SupportSource::appSupport)), SupportResolveOutcome::failed)
      << "an already closed ticket is refused";

  // The blanks show that replies are trimmed like first messages, and the fixed id can be looked
  // up in the body below.
  const SupportSendResult reopened = wait(SupportTickets::reply(" It broke again ", number, "r-again"));
  ASSERT_EQ(reopened.outcome, SupportOutcome::sent);
  EXPECT_TRUE(reopened.reopened);
  EXPECT_EQ(reopened.ticket->number, number);
  EXPECT_TRUE(reopened.ticket->isOpen());
  const json::Json body = lastBody("/support/tickets/" + number + "/reply");
  EXPECT_EQ(body["message"], "It broke again");
  EXPECT_EQ(body["request_id"], "r-again");
  EXPECT_FALSE(body.contains("source"));
}

TEST_F(SupportTicketsServiceTlsTest, MissingDesksAndLimitsBecomeOutcomes) {
  struct Case {
    const char* what;
    RouteFault fault;
    // Two expectations per row, because a 429 is told apart only when sending: list() gives
    // failed, send() gives rateLimited.
    SupportOutcome list, send;
  };
  // The two 404 rows differ only in the refusal code. A bare 404 means there is no desk to talk
  // to, while one with a code is an ordinary failure.
  const std::vector<Case> cases = {
      {"no such route", {.status = 404}, SupportOutcome::unavailable, SupportOutcome::unavailable},
      {"a 404 with a code",
       {.status = 404, .refusalCode = "not_found"},
       SupportOutcome::failed,
       SupportOutcome::failed},
      {"503", {.status = 503}, SupportOutcome::unavailable, SupportOutcome::unavailable},
      {"429", {.status = 429, .refusalCode = "rate_limited"}, SupportOutcome::failed, SupportOutcome::rateLimited},
  };
  for (const Case& c : cases) {
    // Faults are set per method, so the shared path needs one for listing and one for sending.
    server->setFault("GET", "/support/tickets", c.fault);
    server->setFault("POST", "/support/tickets", c.fault);
    EXPECT_EQ(wait(SupportTickets::list()).outcome, c.list) << c.what;
    EXPECT_EQ(wait(SupportTickets::send(SupportCategory::other, "hello", "r", SupportSource::appSupport)).outcome,
              c.send)
        << c.what;
    server->clearFaults();
  }
}

TEST_F(SupportTicketsServiceTlsTest, NothingIsSentOrAppliedForAnotherAccount) {
  // Drops whatever was logged earlier, so the empty() checks below count only this test's calls.
  server->clearRequests();
  // "S12345" has too few digits and "s1234567" a small letter; compare the well-formed "S1234567"
  // used further down.
  EXPECT_EQ(wait(SupportTickets::reply("hello", "S12345", "r")).outcome, SupportOutcome::failed);
  EXPECT_EQ(wait(SupportTickets::resolve("s1234567", SupportSource::appSupport)), SupportResolveOutcome::failed);
  EXPECT_TRUE(server->requests().empty()) << "a malformed number makes no request";

  MyAPI::_clearTokensForAccountChange();
  EXPECT_EQ(wait(SupportTickets::list()).outcome, SupportOutcome::failed);
  EXPECT_EQ(wait(SupportTickets::send(SupportCategory::other, "hello", "r", SupportSource::appSupport)).outcome,
            SupportOutcome::failed);
  // Well formed this time, so the number's shape is not what refuses the call.
  EXPECT_EQ(wait(SupportTickets::resolve("S1234567", SupportSource::appSupport)), SupportResolveOutcome::failed);
  EXPECT_TRUE(server->requests().empty()) << "signed out: nothing is sent";

  MyAPI::_adoptTokens(testing::accessTokenOf(kOwner, std::chrono::hours(1)), "rt-1");
  // The delay leaves time to change the account between the request's arrival and its answer.
  server->setFault("POST", "/support/tickets", RouteFault{.delay = std::chrono::milliseconds(300)});
  toolkit::async::Future<SupportSendResult> pending =
      SupportTickets::send(SupportCategory::other, "hello there", "r-late", SupportSource::appSupport).future();
  // Without this wait the switch could come before the request leaves, and the test would no
  // longer be about a late answer.
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("POST", "/support/tickets") >= 1; }));
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().outcome, SupportOutcome::failed) << "the answer belongs to the account that left";
  EXPECT_FALSE(pending.value().ticket);
}

}  // namespace
}  // namespace korvel::app
