// Which service a verified payload belongs to, and the saved-routing requirements.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/draxo/envelope/draxo_profile_match.h"
#include "lib/crypto/sha256.h"
#include "lib/json/writer.h"

namespace korvel::app {
namespace {

// Written in lower case because the service id pattern accepts only lower-case hexadecimal.
constexpr const char* kSession = "0c9e3a4b-1d2e-4f5a-8b6c-7d8e9f0a1b2c";

std::string compact(const json::Json& value) { return json::writeCompact(value, json::Utf8Policy::RefuseInvalid).value(); }

TEST(DraxoProfileMatch, PayloadAndService) {
  // The two ordinary kinds of payload; cases that need an odd mix of members build their own.
  const json::Json free{{"profile_type", "free"}, {"free_session_id", kSession}};
  const json::Json paid{{"profile_type", "standard"}};
  struct Case {
    const char* name;
    json::Json payload;
    std::string serviceId;
    bool matches;
  };
  // In the upper-case and "abc" cases the profile and the service id agree with each other, so
  // only the UUID pattern can refuse them. The other session differs in its first digit alone. A
  // payload without a type counts as not free, yet a session id in it is enough to refuse it.
  const std::vector<Case> cases{
      {"free session's own profile", free, std::string("free:") + kSession, true},
      {"another session", free, "free:1c9e3a4b-1d2e-4f5a-8b6c-7d8e9f0a1b2c", false},
      {"upper-case session id", json::Json{{"profile_type", "free"}, {"free_session_id", "0C9E3A4B-1D2E-4F5A-8B6C-7D8E9F0A1B2C"}},
       "free:0C9E3A4B-1D2E-4F5A-8B6C-7D8E9F0A1B2C", false},
      {"free id not a UUID", json::Json{{"profile_type", "free"}, {"free_session_id", "abc"}}, "free:abc", false},
      {"paid profile for a free session", paid, std::string("free:") + kSession, false},
      {"paid profile", paid, "svc-1", true},
      {"no type", json::Json::object(), "svc-1", true},
      {"free profile for a paid service", free, "svc-1", false},
      {"paid type with a session id", json::Json{{"free_session_id", kSession}}, "svc-1", false},
      {"not an object", json::Json::array(), "svc-1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(draxoProfileMatchesService(c.payload, c.serviceId), c.matches) << c.name;
}

// An envelope carrying a routing plan of `revision`, and the payload naming the digest of
// `digestOf` (the routing itself unless told).
struct Signed {
  std::string envelope;
  json::Json payload;
};
// Without a revision, neither the routing nor its digest is written, which is how a profile with
// no routing looks. Passing digestOf hashes another text, giving a digest that does not fit the
// routing.
Signed withRouting(std::optional<std::int64_t> revision, std::optional<std::string> digestOf = std::nullopt) {
  // The members besides "routing" are only filler: satisfiedBy checks no signature and takes the
  // payload as a separate argument.
  json::Json envelope{{"schema_version", 1}, {"key_id", "k"}, {"payload", ""}, {"signature", ""}};
  json::Json payload = json::Json::object();
  if (revision) {
    // The plan is stored as a text inside the envelope, not as a nested object, and the digest is
    // taken over that exact text.
    const std::string routing = compact(json::Json{{"revision", *revision}, {"entry_service_id", "svc-1"}});
    envelope["routing"] = routing;
    payload["routing_sha256"] = crypto::sha256Hex(crypto::asBytes(digestOf.value_or(routing)));
  }
  return {compact(envelope), payload};
}

TEST(DraxoSavedRoutingTest, ARequirementNeedsItsRevisionBoundToThePayload) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> required;
    Signed profile;
    bool satisfied;
  };
  // Revisions 6, 7 and 8 against a required 7 show that the saved revision is a minimum. A
  // requirement of none is not the same as no requirement: it refuses a profile that carries
  // routing.
  const std::vector<Case> cases{
      {"revision 7 for 7", 7, withRouting(7), true},
      {"revision 8 for 7", 7, withRouting(8), true},
      {"revision 6 for 7", 7, withRouting(6), false},
      {"digest of another text", 7, withRouting(7, "{}"), false},
      {"no routing for 7", 7, withRouting(std::nullopt), false},
      {"no routing for none", std::nullopt, withRouting(std::nullopt), true},
      {"routing for none", std::nullopt, withRouting(3), false},
      {"envelope not JSON", 7, Signed{"{", json::Json::object()}, false},
  };
  for (const Case& c : cases) {
    DraxoSavedRouting routing;
    // With nothing registered each profile passes, even the one whose envelope is not JSON,
    // because the lookup ends before the envelope is read.
    EXPECT_TRUE(routing.satisfiedBy("owner-a", "svc-1", c.profile.envelope, c.profile.payload)) << c.name;
    // The release action is dropped unused. That does not release anything, so the requirement
    // stands for the checks below.
    routing.require("owner-a", "svc-1", c.required);
    EXPECT_EQ(routing.satisfiedBy("owner-a", "svc-1", c.profile.envelope, c.profile.payload), c.satisfied) << c.name;
    // The requirement is the owner's and the service's alone.
    EXPECT_TRUE(routing.satisfiedBy("owner-b", "svc-1", c.profile.envelope, c.profile.payload)) << c.name;
    EXPECT_TRUE(routing.satisfiedBy("owner-a", "svc-2", c.profile.envelope, c.profile.payload)) << c.name;
  }
}

// Both registrations ask for revision 7, so only their registration numbers can tell them apart.
TEST(DraxoSavedRoutingTest, ReleasingAnOlderRegistrationKeepsTheNewer) {
  DraxoSavedRouting routing;
  const std::function<void()> older = routing.require("owner-a", "svc-1", 7);
  const std::function<void()> newer = routing.require("owner-a", "svc-1", 7);
  // The entry now holds registration 2 while this action remembers 1, so it leaves the entry
  // alone.
  older();
  EXPECT_TRUE(routing.has("owner-a", "svc-1"));
  // The requirement still has its effect, not just its entry: revision 6 is below 7. The two calls
  // build equal profiles, so envelope and payload belong together.
  EXPECT_FALSE(routing.satisfiedBy("owner-a", "svc-1", withRouting(6).envelope, withRouting(6).payload));
  newer();
  EXPECT_FALSE(routing.has("owner-a", "svc-1"));
  // A release after the requirements were cleared touches nothing registered since.
  const std::function<void()> stale = routing.require("owner-a", "svc-1", 1);
  routing.clear();
  routing.require("owner-a", "svc-1", 2);
  // clear() expired the pointer this action holds, so it returns before looking at the map. The
  // numbers would differ as well, 3 against 4, since clear() does not restart the count.
  stale();
  EXPECT_TRUE(routing.has("owner-a", "svc-1"));
}

}  // namespace
}  // namespace korvel::app
