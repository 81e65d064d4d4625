// Reading the assistant's messages and actions: which actions a message keeps, which
// replies cannot be read at all, expiry, and the parameter readers the screens share.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/features/assistant/models/zel_action.h"
#include "app/features/assistant/models/zel_message.h"
#include "app/features/assistant/models/zel_parameters.h"
#include "app/features/assistant/models/zel_request_id.h"
#include "app/services/assistant/assistant_request.h"
#include "lib/crypto/uuid.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Builds an app_vpn_connect action that is kept as it stands, then applies the changes on top, so
// a case names just the member it is about. A null change removes the member: {"title", nullptr}
// gives an action without a title, not one whose title is null.
json::Json actionObject(json::Json changes) {
  json::Json a{{"id", "a1"},
               {"kind", "app_vpn_connect"},
               {"title", "Connect"},
               {"description", ""},
               {"status", "pending"},
               {"requires_confirmation", false},
               {"parameters", json::Json::object()},
               {"expires_at", "2030-01-01T00:00:00Z"},
               {"result", nullptr}};
  for (const auto& [name, value] : changes.items()) {
    // For "result", null is an ordinary value and the default above, so it is stored instead of
    // erasing the member.
    if (value.is_null() && name != "result") {
      a.erase(name);
    } else {
      a[name] = value;
    }
  }
  return a;
}

// Wraps a single action in an otherwise valid message, so the parsed message holds either one
// action or none.
json::Json messageWith(json::Json action) {
  return json::Json{{"id", "m1"}, {"role", "assistant"}, {"text", "Here"}, {"actions", json::Json::array({action})}};
}

// A left_out action is dropped while its message still parses; unreadable means that reading the
// whole message throws.
enum class Verdict { kept, left_out, unreadable };

TEST(ZelModelsTest, AMessageKeepsTheActionsThatFollowTheRules) {
  struct Case {
    std::string name;
    json::Json changes;
    Verdict verdict;
  };
  // The table separates two kinds of bad input. Parameters that are missing or a list, or a result
  // that is a text, make the whole message unreadable. An unknown status, kind, protocol or
  // screen, a missing title or a flag of the wrong type costs just the action. The two
  // order_create rows differ in requires_confirmation alone: an order must carry true, whereas the
  // default device action is kept with false.
  const std::vector<Case> cases = {
      {"a device action", json::Json::object(), Verdict::kept},
      {"an order that needs no confirmation", {{"kind", "order_create"}}, Verdict::left_out},
      {"an order confirmed on the server", {{"kind", "order_create"}, {"requires_confirmation", true}}, Verdict::kept},
      {"a status the app does not know", {{"status", "queued"}}, Verdict::left_out},
      {"a kind the app does not know", {{"kind", "app_reboot"}}, Verdict::left_out},
      {"parameters that are a list", {{"parameters", json::Json::array()}}, Verdict::unreadable},
      {"no parameters", {{"parameters", nullptr}}, Verdict::unreadable},
      {"a result that is a text", {{"result", "done"}}, Verdict::unreadable},
      {"a confirmation flag that is a text", {{"requires_confirmation", "no"}}, Verdict::left_out},
      {"an expiry that does not parse", {{"expires_at", "tomorrow"}}, Verdict::left_out},
      {"no title", {{"title", nullptr}}, Verdict::left_out},
      {"a protocol with spaces", {{"kind", "app_set_protocol"}, {"parameters", {{"protocol", " wireguard "}}}},
       Verdict::kept},
      {"a protocol by its kind name", {{"kind", "app_set_protocol"}, {"parameters", {{"protocol", "korvelDraxo"}}}},
       Verdict::kept},
      {"an unknown protocol", {{"kind", "app_set_protocol"}, {"parameters", {{"protocol", "carrier-pigeon"}}}},
       Verdict::left_out},
      {"a protocol that is a number", {{"kind", "app_set_protocol"}, {"parameters", {{"protocol", 3}}}},
       Verdict::left_out},
      {"a screen of the list", {{"kind", "app_open_screen"}, {"parameters", {{"screen", "transactions"}}}},
       Verdict::kept},
      {"a screen off the list", {{"kind", "app_open_screen"}, {"parameters", {{"screen", "settings"}}}},
       Verdict::left_out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Json object = messageWith(actionObject(c.changes));
    // The exception's type is left open here; the next test checks the type and message for a
    // message's own members.
    if (c.verdict == Verdict::unreadable) {
      EXPECT_ANY_THROW(ZelMessage::fromJson(object));
      continue;
    }
    const ZelMessage m = ZelMessage::fromJson(object);
    EXPECT_EQ(m.text, "Here") << "the text stays in every case";
    EXPECT_EQ(m.actions.size(), c.verdict == Verdict::kept ? 1u : 0u);
  }
}

TEST(ZelModelsTest, AMessageNeedsItsRoleIdAndText) {
  struct Case {
    json::Json object;
    std::string failure;
  };
  // A role that is a text but not a known one has its own failure message. A role or id of the
  // wrong type, or a missing text, shares the general one.
  const std::vector<Case> cases = {
      {{{"id", "m"}, {"role", "system"}, {"text", ""}}, "Invalid Zel role"},
      {{{"id", "m"}, {"role", 1}, {"text", ""}}, "Invalid Zel response"},
      {{{"id", 5}, {"role", "user"}, {"text", ""}}, "Invalid Zel response"},
      {{{"id", "m"}, {"role", "user"}}, "Invalid Zel response"},
  };
  for (const Case& c : cases) {
    // The exception is caught by hand because its message is compared as well. Reaching
    // ADD_FAILURE means that the object was accepted, and an exception of another type leaves the
    // test body, which gtest also counts as a failure.
    try {
      ZelMessage::fromJson(c.object);
      ADD_FAILURE() << c.object.dump();
    } catch (const ZelFormatException& e) {
      EXPECT_EQ(e.message(), c.failure) << c.object.dump();
    }
  }
  // Null actions read as an empty list, and an empty text is valid: a text has to be present, not
  // filled.
  const ZelMessage plain = ZelMessage::fromJson({{"id", "m"}, {"role", "user"}, {"text", ""}, {"actions", nullptr}});
  EXPECT_TRUE(plain.actions.empty());
  const ZelMessage mixed = ZelMessage::fromJson(
      {{"id", "m"}, {"role", "assistant"}, {"text", "x"}, {"actions", json::Json::array({1, actionObject({})})}});
  EXPECT_EQ(mixed.actions.size(), 1u) << "an element that is no object is skipped";
}

// Covers the expiry boundary and the local copy used to show a status before the server reports
// one.
TEST(ZelModelsTest, AnActionIsPendingOnlyBeforeItsExpiry) {
  const ZelActionPtr a = ZelAction::fromJson(actionObject({{"expires_at", "2030-01-01T00:00:00Z"}}));
  // The same instant as the action's expires_at, so one millisecond earlier is still pending and
  // the instant itself is not.
  const time::WallTime at = *time::toWallTime(*time::parseIso8601("2030-01-01T00:00:00Z"));
  EXPECT_TRUE(a->isPending(at - 1ms));
  EXPECT_FALSE(a->isPending(at)) << "an expiry equal to now";
  // withLocalStatus returns a separate action with the new status; the id and the confirmation
  // flag carry over.
  const ZelActionPtr local = a->withLocalStatus(zel_status::processing);
  EXPECT_EQ(local->status, "processing");
  EXPECT_FALSE(local->requiresConfirmation);
  EXPECT_EQ(local->id, a->id);
  EXPECT_EQ(a->status, "pending") << "the original is not changed";
}

// The readers take raw JSON values and answer with an empty optional for a wrong type or an
// unusable value, so a caller has to test the result before using it.
TEST(ZelModelsTest, TheParameterReadersGuardWhatTheScreensUse) {
  // Surrounding spaces are trimmed before the name is looked up, so a text of spaces alone counts
  // as no protocol.
  EXPECT_EQ(zelProtocolParameter(" wireguard "), std::optional<VPNProtocolType>(VPNProtocolType::wireguard));
  EXPECT_EQ(zelProtocolParameter("vlessXhttp"), std::optional<VPNProtocolType>(VPNProtocolType::vlessXhttp));
  EXPECT_FALSE(zelProtocolParameter("  "));
  EXPECT_FALSE(zelProtocolParameter(json::Json()));

  EXPECT_EQ(zelPaymentMethod("payssion_sbp_ru"), std::optional<std::string>("payssion_sbp_ru"));
  EXPECT_FALSE(zelPaymentMethod("PAYPAL"));
  EXPECT_FALSE(zelPaymentMethod(7));

  struct UriCase {
    std::string uri;
    bool accepted;
  };
  // Each refused address breaks one rule: plain http, a user name before the host, an empty host
  // between the slashes, and a scheme other than https.
  const std::vector<UriCase> uris = {{"https://pay.example.test/o/1?x=2", true},
                                     {"http://pay.example.test/o/1", false},
                                     {"https://user@pay.example.test/", false},
                                     {"https:///nohost", false},
                                     {"javascript:alert(1)", false}};
  for (const UriCase& c : uris) EXPECT_EQ(zelPaymentUri(c.uri).has_value(), c.accepted) << c.uri;

  // The exit and api lines are removed, so the exit address does not travel with the report, while
  // the status and node lines keep their order and line ends.
  EXPECT_EQ(zelConnectionReport("status: down\nexit: 203.0.113.9\napi: ok\nnode: 7\n"), "status: down\nnode: 7\n");

  const std::string id = zelRequestId();
  // The text form of a UUID has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_TRUE(crypto::isUuidV4Text(id));
  EXPECT_NE(zelRequestId(), id);
}

}  // namespace
}  // namespace korvel::app
