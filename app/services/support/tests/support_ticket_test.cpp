// The support models and the service's pure parts: what a ticket and a reply take from the
// backend's JSON, the derived status and conversation order, what each call reads from an
// answer, and the texts and ids that travel with a message.

#include "app/services/support/support_ticket.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/services/api/client_identity.h"
#include "app/services/support/support_tickets.h"
#include "lib/time/local_time.h"

namespace korvel::app {
namespace {

using json::Json;

// A ticket that fromJson accepts. Members of `extra` are written over the defaults, so {"state",
// "closed"} replaces "open" and a case names only what it is about.
Json ticketJson(Json extra = Json::object()) {
  Json t{{"number", "S1234567"}, {"state", "open"}};
  for (auto& [k, v] : extra.items()) t[k] = v;
  return t;
}

// Dereferences without a check, so `extra` must leave a usable number in place; refused tickets
// are tested through fromJson directly.
SupportTicket ticketOf(Json extra) { return *SupportTicket::fromJson(ticketJson(std::move(extra))); }

SupportTicketsAnswer answer(int status, Json body) { return {.status = status, .body = std::move(body)}; }
// The shape the readers expect: they look for `ticket` and `tickets` inside `data`, while an error
// code stands at the top level and is therefore built without this helper.
Json envelope(Json data) { return Json{{"status", "success"}, {"data", std::move(data)}}; }

TEST(SupportTicketTest, TicketsAndRepliesTakeWhatTheyCanRead) {
  EXPECT_FALSE(SupportTicket::fromJson(Json::array()));
  EXPECT_FALSE(SupportTicket::fromJson(Json{{"number", "   "}})) << "a blank number";
  EXPECT_FALSE(SupportTicket::fromJson(Json{{"number", 1234567}})) << "a number that is not text";
  EXPECT_EQ(SupportTicket::fromJson(Json{{"number", "  S1234567 "}})->number, "S1234567");

  // Most members have an unexpected type or form on purpose. Of the five messages "first" and
  // "second" remain, because a blank text, a number as text and a loose string are dropped. Of the
  // five replies three remain: "hi", "b" and the one that has only an attachment.
  const SupportTicket t = ticketOf(
      {{"closed_reason", nullptr},
       {"category", 7},
       {"overdue", "true"},
       {"can_resolve", true},
       {"previous_number", 99},
       {"created_at", "2026-05-01T10:00:00Z"},
       {"messages", Json::array({Json{{"text", "  first  "}, {"created_at", "2026-05-01T10:00:00Z"}},
                                 Json{{"text", "   "}}, Json{{"text", 5}}, Json("loose"), Json{{"text", "second"}}})},
       {"replies",
        Json::array({Json{{"id", "17"}, {"text", " hi "}}, Json{{"id", "x"}, {"text", "b"}},
                     Json{{"text", ""}, {"has_attachment", true}}, Json{{"id", 3}, {"text", "  "}}, Json(4)})}});
  EXPECT_EQ(t.closedReason, "");
  EXPECT_EQ(t.category, "7") << "any value in its text form";
  EXPECT_FALSE(t.overdue) << "only the JSON value true";
  EXPECT_TRUE(t.canResolve);
  // The number 99 is not turned into text, unlike the category above: ticket numbers are taken
  // from JSON strings only.
  EXPECT_EQ(t.previousNumber, "");
  ASSERT_TRUE(t.createdAt);
  EXPECT_EQ(t.messageTexts, (std::vector<std::string>{"first", "second"}));
  // Dropped messages must leave no gap in the times. Otherwise the missing time of "second" would
  // be attributed to another message.
  ASSERT_EQ(t.messageTimes.size(), 2u);
  EXPECT_TRUE(t.messageTimes[0]);
  EXPECT_FALSE(t.messageTimes[1]);
  ASSERT_EQ(t.replies.size(), 3u) << "a reply with neither text nor attachment is dropped";
  // The text "17" is read as a number; "x" is not one and gives 0, the same id as a reply that has
  // none.
  EXPECT_EQ(t.replies[0].id, 17);
  EXPECT_EQ(t.replies[0].text, "hi");
  EXPECT_EQ(t.replies[1].id, 0);
  EXPECT_EQ(t.replies[2].id, 0);
  EXPECT_TRUE(t.replies[2].hasAttachment);
  EXPECT_EQ(t.replies[2].text, "");

  // A time without zone is the device's local time.
  const SupportTicket local = ticketOf({{"created_at", "2026-05-01T10:00:00"}});
  // Compared with the parser's own result and not with a fixed instant, since the instant depends
  // on the time zone of the machine that runs the test.
  EXPECT_EQ(local.createdAt, time::parseIso8601Local("2026-05-01T10:00:00"));
  EXPECT_FALSE(ticketOf({{"created_at", "yesterday"}}).createdAt);
}

// The rows follow the order of decisions in status(): the backend's word, then the state, then the
// latest times. ticketOf supplies an open state, so a row that names neither word nor state
// reaches the last step.
TEST(SupportTicketTest, StatusFollowsTheBackendWordThenTheStateThenWhoWroteLast) {
  const Json early = "2026-05-01T10:00:00Z";
  const Json late = "2026-05-01T11:00:00Z";
  struct Case {
    const char* what;
    Json ticket;
    SupportTicketStatus status;
  };
  // {} adds nothing to the default ticket. In the final row the undated reply counts as the
  // default time, which is before the message of 10:00, so the customer is taken to have written
  // last.
  const std::vector<Case> cases = {
      {"the word closed wins over an open state", {{"status", "closed"}}, SupportTicketStatus::closed},
      {"waiting_support", {{"status", "waiting_support"}, {"state", "closed"}}, SupportTicketStatus::waitingSupport},
      {"another state, no word", {{"state", "archived"}}, SupportTicketStatus::closed},
      {"closed as resolved", {{"state", "closed"}, {"closed_reason", "resolved"}}, SupportTicketStatus::resolved},
      {"open without replies", {}, SupportTicketStatus::waitingSupport},
      {"reply after the message",
       {{"messages", Json::array({Json{{"text", "m"}, {"created_at", early}}})},
        {"replies", Json::array({Json{{"text", "r"}, {"created_at", late}}})}},
       SupportTicketStatus::answered},
      {"reply at the same time",
       {{"messages", Json::array({Json{{"text", "m"}, {"created_at", early}}})},
        {"replies", Json::array({Json{{"text", "r"}, {"created_at", early}}})}},
       SupportTicketStatus::answered},
      {"message after the reply",
       {{"messages", Json::array({Json{{"text", "m"}, {"created_at", late}}})},
        {"replies", Json::array({Json{{"text", "r"}, {"created_at", early}}})}},
       SupportTicketStatus::waitingSupport},
      {"replies without times, a dated message",
       {{"messages", Json::array({Json{{"text", "m"}, {"created_at", early}}})},
        {"replies", Json::array({Json{{"text", "r"}}})}},
       SupportTicketStatus::waitingSupport},
  };
  for (const Case& c : cases) EXPECT_EQ(ticketOf(c.ticket).status(), c.status) << c.what;
  // Blanks around the state are tolerated, a different letter case is not.
  EXPECT_TRUE(ticketOf({{"state", " open "}}).isOpen());
  EXPECT_FALSE(ticketOf({{"state", "Open"}}).isOpen());
}

TEST(SupportTicketTest, TheConversationIsInTimeOrderCustomerFirstOnTies) {
  // "me" has index 0, "them" 1 and "earlier" 2. The sort moves index 2 past both others because
  // 09:00 is before 10:00; the equal times of 0 and 1 then leave the message before the reply.
  const SupportTicket tie =
      ticketOf({{"messages", Json::array({Json{{"text", "me"}, {"created_at", "2026-05-01T10:00:00Z"}}})},
                {"replies", Json::array({Json{{"text", "them"}, {"created_at", "2026-05-01T10:00:00Z"}},
                                         Json{{"text", "earlier"}, {"created_at", "2026-05-01T09:00:00Z"}}})}});
  std::vector<std::string> order;
  for (const SupportThreadEntry& e : tie.thread()) order.push_back(e.text);
  EXPECT_EQ(order, (std::vector<std::string>{"earlier", "me", "them"}));
  EXPECT_TRUE(tie.thread()[0].fromSupport);

  // Without any time each comparison falls back to the index, so the lines stay as they were put
  // together: messages, then replies.
  const SupportTicket undated = ticketOf({{"messages", Json::array({Json{{"text", "a"}}, Json{{"text", "b"}}})},
                                          {"replies", Json::array({Json{{"text", "c"}, {"has_attachment", true}}})}});
  order.clear();
  for (const SupportThreadEntry& e : undated.thread()) order.push_back(e.text);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(undated.thread()[2].hasAttachment);

  // A mix of dated and undated lines still ends with every line once.
  Json messages = Json::array();
  Json replies = Json::array();
  // Messages with i divisible by 3 and replies with an odd i get no time, which makes 10 + 15 = 25
  // undated lines among 60. The minutes are 10 plus a remainder below 50, so they run from 10 to
  // 59 and always have two digits: i = 8 gives the message 10 + 56 % 50 = 16.
  for (int i = 0; i < 30; ++i) {
    Json m{{"text", "m" + std::to_string(i)}};
    if (i % 3 != 0) m["created_at"] = "2026-05-01T10:" + std::to_string(10 + (i * 7) % 50) + ":00Z";
    messages.push_back(m);
    Json r{{"text", "r" + std::to_string(i)}};
    if (i % 2 == 0) r["created_at"] = "2026-05-01T10:" + std::to_string(10 + (i * 11) % 50) + ":00Z";
    replies.push_back(r);
  }
  // Only the count is compared. With undated lines between dated ones the comparison can be
  // circular, so there is no single order to expect.
  EXPECT_EQ(ticketOf({{"messages", messages}, {"replies", replies}}).thread().size(), 60u);
}

// Each answer goes through all four readers, so a row shows where they differ. Reply has no column
// of its own and must give the same outcome as send.
TEST(SupportTicketsReadTest, EachCallReadsItsAnswer) {
  const Json ticket{{"number", "S7654321"}, {"state", "open"}};
  const Json noCode{{"status", "error"}};
  const Json withCode{{"status", "error"}, {"error_code", "nope"}};
  struct Case {
    const char* what;
    SupportTicketsAnswer answer;
    SupportOutcome list, send;
    SupportResolveOutcome resolve;
  };
  using O = SupportOutcome;
  using R = SupportResolveOutcome;
  // The readers part at a few rows: 429 is rateLimited only for send and reply, the busy code
  // matters only to resolve, and a 201 with a closed ticket is a success for send and reply but
  // not for resolve. The first row, {}, is status 0 without a body, which is also what a
  // superseded account yields.
  const std::vector<Case> cases = {
      {"nothing usable", {}, O::failed, O::failed, R::failed},
      {"404 without a code", answer(404, noCode), O::unavailable, O::unavailable, R::unavailable},
      {"404 with a text body", answer(404, Json("Not Found")), O::unavailable, O::unavailable, R::unavailable},
      {"404 with a code", answer(404, withCode), O::failed, O::failed, R::failed},
      {"405", answer(405, withCode), O::unavailable, O::unavailable, R::unavailable},
      {"501", answer(501, noCode), O::unavailable, O::unavailable, R::unavailable},
      {"503", answer(503, withCode), O::unavailable, O::unavailable, R::unavailable},
      {"429", answer(429, withCode), O::failed, O::rateLimited, R::failed},
      {"409 busy", answer(409, Json{{"error_code", "support_ticket_busy"}}), O::failed, O::failed, R::busy},
      {"409 other", answer(409, Json{{"error_code", "support_ticket_closed"}}), O::failed, O::failed, R::failed},
      {"200 open ticket", answer(200, envelope({{"ticket", ticket}, {"tickets", Json::array()}})), O::sent, O::sent,
       R::failed},
      {"200 closed ticket", answer(200, envelope({{"ticket", {{"number", "S7654321"}, {"state", "closed"}}}})),
       O::failed, O::sent, R::resolved},
      {"201 closed ticket", answer(201, envelope({{"ticket", {{"number", "S7654321"}, {"state", "closed"}}}})),
       O::failed, O::sent, R::failed},
      {"200 without a ticket", answer(200, envelope({{"tickets", "none"}})), O::failed, O::failed, R::failed},
      {"500 with a ticket", answer(500, envelope({{"ticket", ticket}})), O::failed, O::failed, R::failed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SupportTickets::_readList(c.answer).outcome, c.list) << c.what;
    EXPECT_EQ(SupportTickets::_readSend(c.answer).outcome, c.send) << c.what;
    EXPECT_EQ(SupportTickets::_readReply(c.answer).outcome, c.send) << c.what;
    EXPECT_EQ(SupportTickets::_readResolve(c.answer), c.resolve) << c.what;
  }
  // A result without a ticket keeps the defaults of its fields, here created as true and 24 hours,
  // so a caller can read them after any outcome.
  const SupportSendResult limited = SupportTickets::_readSend(answer(429, noCode));
  EXPECT_FALSE(limited.ticket);
  EXPECT_TRUE(limited.created);
  EXPECT_EQ(limited.slaHours, 24);
}

TEST(SupportTicketsReadTest, SendAndReplyReadTheirExtras) {
  struct Case {
    const char* what;
    Json ticketExtra;
    Json dataExtra;
    int sla;
    bool created;
    std::string sendEmail, replyEmail;
    bool reopened;
  };
  // The sla rows try each way to miss the rule "a JSON integer of at least 1", and all of them end
  // at the default 24. The legacy key is the one row where the two e-mail columns differ.
  const std::vector<Case> cases = {
      {"all given",
       {{"sla_hours", 36}, {"created", false}},
       {{"masked_email", "a***@x"}, {"reopened", true}},
       36,
       false,
       "a***@x",
       "a***@x",
       true},
      {"sla 0", {{"sla_hours", 0}}, {}, 24, true, "", "", false},
      {"sla negative", {{"sla_hours", -3}}, {}, 24, true, "", "", false},
      {"sla 12.5", {{"sla_hours", 12.5}}, {}, 24, true, "", "", false},
      {"sla as text", {{"sla_hours", "36"}}, {}, 24, true, "", "", false},
      {"created null", {{"created", nullptr}}, {}, 24, true, "", "", false},
      {"legacy e-mail key", {}, {{"email_masked", "b***@x"}}, 24, true, "b***@x", "", false},
      {"reopened as text", {}, {{"reopened", "true"}}, 24, true, "", "", false},
  };
  for (const Case& c : cases) {
    Json ticket{{"number", "S7654321"}, {"state", "open"}};
    // ticketExtra goes into the ticket and dataExtra beside it, because sla_hours and created are
    // read from the ticket, while the e-mail and reopened are read from `data`.
    for (auto& [k, v] : c.ticketExtra.items()) ticket[k] = v;
    Json data{{"ticket", ticket}};
    for (auto& [k, v] : c.dataExtra.items()) data[k] = v;
    // The same data is read as an answer to a new message and as one to a reply, with two
    // different 2xx statuses, both of which have to be accepted.
    const SupportSendResult sent = SupportTickets::_readSend(answer(201, envelope(data)));
    const SupportSendResult replied = SupportTickets::_readReply(answer(200, envelope(data)));
    // An assertion and not an expectation: the next line dereferences the ticket, which is there
    // only when the outcome is sent.
    ASSERT_EQ(sent.outcome, SupportOutcome::sent) << c.what;
    EXPECT_EQ(sent.ticket->number, "S7654321") << c.what;
    EXPECT_EQ(sent.slaHours, c.sla) << c.what;
    EXPECT_EQ(sent.created, c.created) << c.what;
    EXPECT_EQ(sent.email, c.sendEmail) << c.what;
    // Holds for the first row too, where `data` says reopened is true: only the reply reader takes
    // that member.
    EXPECT_FALSE(sent.reopened) << c.what;
    EXPECT_EQ(replied.email, c.replyEmail) << c.what;
    EXPECT_EQ(replied.reopened, c.reopened) << c.what;
  }
}

TEST(SupportTicketsReadTest, AListDropsWhatItCannotReadAndPutsTheNewestFirst) {
  // S0000001 comes first but has no time, so it must end up last. The entry with the number 3 is
  // dropped without failing the rest of the list.
  const Json tickets =
      Json::array({Json{{"number", "S0000001"}}, Json{{"number", "S0000002"}, {"created_at", "2026-05-01T10:00:00Z"}},
                   Json{{"number", 3}}, Json{{"number", "S0000004"}, {"created_at", "2026-06-01T10:00:00Z"}}});
  const SupportListResult result = SupportTickets::_readList(answer(200, envelope({{"tickets", tickets}})));
  ASSERT_EQ(result.outcome, SupportOutcome::sent);
  std::vector<std::string> numbers;
  for (const SupportTicket& t : result.tickets) numbers.push_back(t.number);
  EXPECT_EQ(numbers, (std::vector<std::string>{"S0000004", "S0000002", "S0000001"}));
}

TEST(SupportTicketsTextTest, PayloadsNumbersAndRequestIds) {
  struct Case {
    std::optional<std::string> payload;
    std::optional<std::string> number;
  };
  // The digit count is tried on both sides of its limits: 6 and 12 pass, 5 and 13 do not. A
  // lower-case s, another prefix and a blank before the prefix are refused as well. The last row
  // ends in a full-width digit, which is several bytes in UTF-8, none of them in [0-9].
  const std::vector<Case> cases = {
      {"support_ticket: S123456 ", "S123456"},         {"support_ticket:S123456789012", "S123456789012"},
      {"support_ticket:s123456", std::nullopt},        {"support_ticket:S12345", std::nullopt},
      {"support_ticket:S1234567890123", std::nullopt}, {"ticket:S123456", std::nullopt},
      {" support_ticket:S123456", std::nullopt},       {std::nullopt, std::nullopt},
      {"support_ticket:S12345６", std::nullopt},
  };
  for (const Case& c : cases) {
    // The view points into the string held by `cases`, which outlives the call, so nothing
    // temporary is viewed.
    const std::optional<std::string_view> payload =
        c.payload ? std::optional<std::string_view>(*c.payload) : std::nullopt;
    EXPECT_EQ(SupportTickets::ticketFromPayload(payload), c.number) << c.payload.value_or("(none)");
  }
  // Besides the grouping and the lower case, the pattern fixes the version digit 4 and the variant
  // digit, which must be 8, 9, a or b.
  const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const std::string first = SupportTickets::newRequestId();
  EXPECT_TRUE(std::regex_match(first, v4)) << first;
  EXPECT_NE(first, SupportTickets::newRequestId());
}

// ClientIdentity is shared by the whole process, so it is reset after each test; otherwise a
// version set here would show up in tests that run later.
class SupportClientFactsTest : public ::testing::Test {
 protected:
  void TearDown() override { ClientIdentity::reset(); }
  void identify(const std::string& version) {
    ClientIdentity::reset();
    // The lambda holds its own copy of the version, so it stays usable however long ClientIdentity
    // keeps the source. It reports "2.3.0+41" in two parts, version "2.3.0" and build number "41",
    // and leaves the build number empty when there is no plus.
    ClientIdentity::setPackageInfoSource([version] {
      const std::size_t plus = version.find('+');
      return toolkit::async::makeReadyFuture(
          PackageInfo{.version = version.substr(0, plus),
                      .buildNumber = plus == std::string::npos ? "" : version.substr(plus + 1)});
    });
    toolkit::async::Future<void> loaded = ClientIdentity::load();
    // The source answers with a ready future, so loading is expected to be finished at once and no
    // event loop has to run.
    ASSERT_TRUE(loaded.isReady());
  }
};

TEST_F(SupportClientFactsTest, TheClientFactsAndThePlainTextFollowTheVersion) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  identify("2.3.0+41");
  // A failed assertion inside identify() leaves only that helper, not the test, so the loaded
  // version is asserted here before the checks that build on it.
  ASSERT_EQ(ClientIdentity::version(), "2.3.0+41");
  EXPECT_EQ(SupportTickets::clientFields(),
            (Fields{{"platform", "windows"}, {"app_version", "2.3.0"}, {"build", "41"}, {"channel", "direct"}}));
  EXPECT_EQ(SupportTickets::fallbackText("Billing", "  refund?  "),
            "Billing: refund?\n\nKorvelVPN 2.3.0+41 (windows, setup)");
  identify("2.3.0");
  EXPECT_EQ(SupportTickets::clientFields(),
            (Fields{{"platform", "windows"}, {"app_version", "2.3.0"}, {"channel", "direct"}}));
  // With nothing loaded the version and the install kind are empty: app_version and build
  // disappear from the fields, and the text ends in a bare "(windows)". The channel is still sent,
  // as "direct".
  ClientIdentity::reset();
  EXPECT_EQ(SupportTickets::clientFields(), (Fields{{"platform", "windows"}, {"channel", "direct"}}));
  EXPECT_EQ(SupportTickets::fallbackText("Other", "hi"), "Other: hi\n\nKorvelVPN (windows)");
}

}  // namespace
}  // namespace korvel::app
