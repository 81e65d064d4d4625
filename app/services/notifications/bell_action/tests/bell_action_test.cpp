// What opening an inbox item from the bell does: one table of items, in the order of the
// rules, each case also showing that a later rule does not win over an earlier one; and
// the payload readers' edges.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/notifications/bell_action/bell_action.h"
#include "app/services/notifications/bell_action/bell_payloads.h"

namespace korvel::app {
namespace {

// Thirty-two characters is the shortest token the payload reader takes, so this one sits right on
// the lower bound. The "token too short" row uses 31 to fall just under it.
const std::string kToken32(32, 'a');

// Each row goes through bellActionFor once. Several rows satisfy more than one rule on purpose:
// "change_ip:7" alone gives changeIp, but with a category of "renewal" and a service id it gives
// renewal, and with an offer key it gives offer. Moving a rule in the function should therefore
// break a row here.
TEST(BellActionTest, TheFirstRuleThatHoldsDecides) {
  struct Case {
    const char* why;
    std::string category, key, payload, serviceId;
    BellAction action;
  };
  const Case cases[] = {
      {"a VPN to open", "renewal", "renewal_due_today", " vpn:42 ", "42", BellAction::openVpn},
      {"a renewal payload", "", "renewal_due_today", "service_renewal:42", "", BellAction::renewal},
      {"a renewal by its category and service", "renewal", "", "change_ip:7", "42", BellAction::renewal},
      {"a key with an offer wins over the payload", "", "Renewal_Due_Today", "announcement:spring", "7",
       BellAction::offer},
      {"an offer also before change IP", "", "free_upsell_nudge", "change_ip:7", "", BellAction::offer},
      {"change IP", "", "plain_key", "change_ip:7", "", BellAction::changeIp},
      {"an assistant token", "", "", "agent_confirm:" + kToken32, "", BellAction::agentConfirm},
      {"an assistant proposal id", "", "", "agent_confirm_id: 42", "", BellAction::agentConfirm},
      {"a support ticket", "", "", "support_ticket:S123456", "", BellAction::support},
      {"the catalogue", "", "", "catalog", "", BellAction::checkout},
      {"a checkout target", "", "", " checkout:trial ", "", BellAction::checkout},
      {"a checkout key without payload", "", " Payment_Failed ", "", "", BellAction::checkout},
      {"a checkout key with another payload is not checkout", "", "payment_failed", "home", "", BellAction::text},
      {"an announcement", "", "", "announcement: spring ", "", BellAction::announcement},
      {"an empty slug", "", "", "announcement:", "", BellAction::text},
      {"a token too short", "", "", "agent_confirm:" + std::string(31, 'a'), "", BellAction::text},
      {"a zero proposal", "", "", "agent_confirm_id:0", "", BellAction::text},
      {"a bad ticket", "", "", "support_ticket:X1", "", BellAction::text},
      {"nothing", "", "", "", "", BellAction::text},
  };
  for (const Case& c : cases) {
    // Comparing the names rather than the enumerators makes a failure print the readable action,
    // and the row's why says which rule was broken.
    EXPECT_EQ(toString(bellActionFor(c.category, c.key, c.payload, c.serviceId)), toString(c.action)) << c.why;
  }
}

// The full text is pinned, prefix included, because the table above compares only these strings.
TEST(BellActionTest, TheNamesCarryTheEnumerationsPrefix) {
  EXPECT_EQ(toString(BellAction::openVpn), "BellAction.openVpn");
  EXPECT_EQ(toString(BellAction::agentConfirm), "BellAction.agentConfirm");
  EXPECT_EQ(toString(BellAction::text), "BellAction.text");
}

// Both bounds are tested from each side: 31 and 65 are refused, 32 and 64 are accepted.
TEST(BellPayloadsTest, AssistantTokensAreThirtyTwoToSixtyFourCharacters) {
  struct Case {
    std::size_t length;
    bool token;
  };
  for (const Case c : {Case{31, false}, Case{32, true}, Case{64, true}, Case{65, false}}) {
    const std::string token(c.length, 'k');
    // The spaces before the prefix, after the colon and at the end must not count towards the
    // length, or the 64 case would be refused.
    EXPECT_EQ(bellAgentConfirmToken(" agent_confirm: " + token + " ").has_value(), c.token) << c.length;
    EXPECT_EQ(bellIsAgentConfirm("agent_confirm:" + token), c.token) << c.length;
  }
  // Characters, not bytes: 32 two-byte letters are a token.
  std::string wide;
  for (int i = 0; i < 32; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(bellAgentConfirmToken("agent_confirm:" + wide), wide);
}

// Zero, negative, non-numeric and empty ids all read as no id, while spaces around the payload or
// the number are tolerated.
TEST(BellPayloadsTest, ProposalIdsAreAboveZero) {
  EXPECT_EQ(bellAgentConfirmProposalId("agent_confirm_id: 42 "), std::optional<std::int64_t>(42));
  EXPECT_EQ(bellAgentConfirmProposalId(" agent_confirm_id:7"), std::optional<std::int64_t>(7));
  EXPECT_EQ(bellAgentConfirmProposalId("agent_confirm_id:0"), std::nullopt);
  EXPECT_EQ(bellAgentConfirmProposalId("agent_confirm_id:-3"), std::nullopt);
  EXPECT_EQ(bellAgentConfirmProposalId("agent_confirm_id:abc"), std::nullopt);
  EXPECT_EQ(bellAgentConfirmProposalId("agent_confirm_id:"), std::nullopt);
  // The yes/no check has to agree with the reader. Otherwise a zero id would be taken for a
  // confirmation that has no proposal to open.
  EXPECT_FALSE(bellIsAgentConfirm("agent_confirm_id:0"));
}

TEST(BellPayloadsTest, AnnouncementSlugsAreTrimmedAndNotEmpty) {
  EXPECT_EQ(bellAnnouncementSlug(" announcement: spring-sale "), "spring-sale");
  EXPECT_EQ(bellAnnouncementSlug("announcement:   "), std::nullopt);
  // The prefix must match up to its colon, so a longer word that merely begins the same way is not
  // an announcement.
  EXPECT_EQ(bellAnnouncementSlug("announcements:x"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
