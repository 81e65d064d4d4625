// What a ticket card says: the status text and colour, the footer hint, where a sent reply
// landed, and times in the card's form.

#include "app/widgets/support/support_ticket_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/time/local_time.h"

namespace korvel::app {
namespace {

using json::Json;

// The ticket starts as S1234567 and the members are written over that, so a case names just the
// fields it is about and may replace the number too. fromJson must accept the result, as it is
// dereferenced directly.
SupportTicket ticket(Json members) {
  Json t{{"number", "S1234567"}};
  for (auto& [k, v] : members.items()) t[k] = v;
  return *SupportTicket::fromJson(t);
}

TEST(SupportTicketTextsTest, StatusAndHintFollowTheTicket) {
  struct Case {
    const char* what;
    Json ticket;
    std::string status;
    toolkit::ui::Color color;
    std::optional<std::string> hint;
  };
  // The three answered cases change one condition at a time: with can_resolve and an open state
  // the hint appears, and dropping either one removes it while the look stays violet. The last
  // case sets the status closed against an open state, and the status word wins.
  const std::vector<Case> cases = {
      {"waiting", {{"state", "open"}}, "support_status_waiting", kSupportBlue, std::nullopt},
      {"overdue", {{"state", "open"}, {"overdue", true}}, "support_status_overdue", kSupportAmber, std::nullopt},
      {"answered, may resolve",
       {{"state", "open"}, {"status", "answered"}, {"can_resolve", true}},
       "support_status_answered",
       kSupportViolet,
       "support_answered_hint"},
      {"answered, may not resolve",
       {{"state", "open"}, {"status", "answered"}},
       "support_status_answered",
       kSupportViolet,
       std::nullopt},
      {"answered but closed",
       {{"state", "closed"}, {"status", "answered"}, {"can_resolve", true}},
       "support_status_answered",
       kSupportViolet,
       std::nullopt},
      {"resolved by the customer",
       {{"state", "closed"}, {"closed_reason", "resolved"}, {"resolved_by_customer", true}},
       "support_status_resolved",
       kSupportGreen,
       "support_resolved_by_you"},
      {"resolved by support",
       {{"state", "closed"}, {"closed_reason", "resolved"}},
       "support_status_resolved",
       kSupportGreen,
       "support_resolved_by_support"},
      {"closed", {{"state", "closed"}}, "support_status_closed", kSupportGrey, std::nullopt},
      {"open state, closed word",
       {{"state", "open"}, {"status", "closed"}},
       "support_status_closed",
       kSupportGrey,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const SupportTicket t = ticket(c.ticket);
    EXPECT_EQ(supportStatusLook(t).key, c.status) << c.what;
    EXPECT_EQ(supportStatusLook(t).color, c.color) << c.what;
    EXPECT_EQ(supportStatusHintKey(t), c.hint) << c.what;
  }
}

TEST(SupportTicketTextsTest, ASentReplySaysWhereItLanded) {
  // The ticket is built open with the given number, and slaHours is 12 in each result, though only
  // the appended line prints it.
  const auto result = [](std::optional<std::string> number, bool created, bool reopened) {
    SupportSendResult r{.outcome = SupportOutcome::sent, .created = created, .slaHours = 12, .reopened = reopened};
    if (number) r.ticket = ticket({{"number", *number}, {"state", "open"}});
    return r;
  };
  struct Case {
    const char* what;
    SupportSendResult result;
    SupportText line;
  };
  const std::vector<Case> cases = {
      {"same ticket", result("S1234567", false, false), {"support_reply_sent", {}}},
      {"same ticket reopened", result("S1234567", false, true), {"support_reply_reopened", {{"number", "S1234567"}}}},
      {"a new ticket", result("S7654321", true, false), {"support_reply_sent_new", {{"number", "S7654321"}}}},
      {"another open ticket",
       result("S7654321", false, false),
       {"support_appended", {{"number", "S7654321"}, {"hours", "12"}}}},
  };
  // Each result is judged as a reply to S1234567, so S7654321 counts as another ticket; there,
  // created alone separates the new ticket from the open one that took the reply.
  for (const Case& c : cases) EXPECT_EQ(supportReplyLine(c.result, "S1234567"), c.line) << c.what;
}

// The input has no offset and is read as local time, and the card formats in local time, so the
// expected hour does not depend on the machine's zone. Month 3 and hour 4 check the zero padding,
// and the 9 seconds are dropped.
TEST(SupportTicketTextsTest, TimesAreLocalDayMonthYearAndTheClock) {
  const std::optional<time::MicroTime> at = time::parseIso8601Local("2026-03-05T04:07:09");
  ASSERT_TRUE(at);
  EXPECT_EQ(supportCardTime(*at), "05.03.2026 04:07");
}

}  // namespace
}  // namespace korvel::app
