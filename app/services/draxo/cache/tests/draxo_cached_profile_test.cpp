/*
 * Checks how a signed envelope becomes a cached record, how that record survives its JSON file
 * form, and how the verdict and revision functions judge it later. The cases typically build a
 * valid payload whose expiry is relative to the fixed kNow, change one fact and compare the
 * outcome, so a refusal can be traced to that change. The device, host and key literals in the
 * expectations repeat what the shared payload helper writes, so both have to change together. Time
 * is passed in as an argument, so results do not depend on when the tests run.
 */
#include "app/services/draxo/cache/draxo_cached_profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/services/draxo/cache/draxo_cache_verdict.h"
#include "app/services/draxo/cache/draxo_lease_ticket.h"
#include "app/services/draxo/cache/tests/draxo_test_envelope.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using json::Json;
using std::chrono::seconds;
using testing::draxoTestEnvelope;
using testing::draxoTestPayload;

// 20000 days of 24 hours is a whole number of seconds, so expiries of kNow plus whole seconds lose
// nothing when written as text and read back.
const time::WallTime kNow = time::WallTime(std::chrono::hours(24 * 20000));

// Without a keyId the envelope is not held to a particular key, yet the record still carries the
// payload's own key; the verdict tests rely on that when they ask for "key-1".
std::optional<DraxoCachedProfile> fromPayload(const Json& payload, std::optional<std::string> keyId = std::nullopt) {
  return DraxoCachedProfile::fromEnvelope(draxoTestEnvelope(payload), "owner-1", "svc-1", keyId, kNow);
}

TEST(DraxoCachedProfileTest, TakesThePayloadFactsAndKeepsTheEnvelopeAsReceived) {
  const Json payload = draxoTestPayload(kNow + seconds(3600));
  const std::string envelope = draxoTestEnvelope(payload);
  const std::optional<DraxoCachedProfile> p =
      DraxoCachedProfile::fromEnvelope(envelope, "owner-1", "svc-1", std::string("key-1"), kNow);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->serviceId, "svc-1");
  EXPECT_EQ(p->owner, "owner-1");
  EXPECT_EQ(p->keyId, "key-1");
  EXPECT_EQ(p->deviceId, "dev-1");
  // Compared as text, so an envelope that was parsed and re-encoded into equivalent JSON would
  // fail here.
  EXPECT_EQ(p->envelope, envelope);
  EXPECT_EQ(p->expiresAt, kNow + seconds(3600));
  EXPECT_EQ(p->storedAt, kNow);
  EXPECT_EQ(p->host, "node.test");
  EXPECT_EQ(p->ipv6, "fd00::1");
  EXPECT_EQ(p->hostKey, "ssh-ed25519 AAAAbody") << "the comment is dropped";
  EXPECT_EQ(p->routingSha256, "abc123");
}

TEST(DraxoCachedProfileTest, RefusesEnvelopesOfTheWrongShape) {
  // change edits a valid payload in place; keyId is the key the caller insists on, or nullopt for
  // no demand.
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::optional<std::string> keyId;
  };
  // "bound to another key" leaves the payload intact and asks for key-2 while the payload names
  // key-1, so the mismatch alone causes the refusal.
  const std::vector<Case> cases = {
      {"no endpoint", [](Json& p) { p.erase("endpoint"); }, std::nullopt},
      {"endpoint not an object", [](Json& p) { p["endpoint"] = "node.test"; }, std::nullopt},
      {"no credential", [](Json& p) { p.erase("credential"); }, std::nullopt},
      {"key id not a text", [](Json& p) { p["credential"]["key_id"] = 7; }, std::nullopt},
      {"bound to another key", [](Json&) {}, std::string("key-2")},
      {"no device id", [](Json& p) { p.erase("device_id"); }, std::nullopt},
      {"expiry not a time", [](Json& p) { p["expires_at"] = "soon"; }, std::nullopt},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case so that one case's erased or replaced field does not carry over into
    // the next.
    Json payload = draxoTestPayload(kNow + seconds(3600));
    c.change(payload);
    EXPECT_FALSE(fromPayload(payload, c.keyId)) << c.name;
  }
  // These go round fromPayload because the envelope text itself is what is broken, not a field
  // inside a well-formed payload.
  EXPECT_FALSE(DraxoCachedProfile::fromEnvelope("not json", "o", "s", std::nullopt, kNow));
  EXPECT_FALSE(DraxoCachedProfile::fromEnvelope(R"({"payload":"%%%"})", "o", "s", std::nullopt, kNow));
  EXPECT_FALSE(DraxoCachedProfile::fromEnvelope(std::string(DraxoCachedProfile::kMaxEnvelopeChars + 1, ' '), "o", "s",
                                                std::nullopt, kNow));
}

TEST(DraxoCachedProfileTest, OptionalEndpointFactsDefaultToEmpty) {
  Json payload = draxoTestPayload(kNow + seconds(3600));
  // An endpoint that is present but empty is accepted, whereas a missing one is refused in the
  // test above: the object is required, its members are not.
  payload["endpoint"] = Json::object();
  payload.erase("routing_sha256");
  const std::optional<DraxoCachedProfile> p = fromPayload(payload);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->host, "");
  EXPECT_EQ(p->ipv6, "");
  EXPECT_EQ(p->hostKey, "");
  EXPECT_EQ(p->routingSha256, "");
}

// The key is split on runs of spaces or tabs and its first two words are joined by one space, so "
// ssh-ed25519   AAAA  me@host " loses its padding and its comment. A type without a key body gives
// an empty result, not half a key.
TEST(DraxoCachedProfileTest, HostKeysAreNormalised) {
  EXPECT_EQ(normalizedHostKey("  ssh-ed25519   AAAA  me@host "), "ssh-ed25519 AAAA");
  EXPECT_EQ(normalizedHostKey("ssh-ed25519\tAAAA"), "ssh-ed25519 AAAA");
  EXPECT_EQ(normalizedHostKey("ssh-ed25519"), "");
  EXPECT_EQ(normalizedHostKey("   "), "");
}

TEST(DraxoCachedProfileTest, FileFormRoundTripsInItsKeyOrder) {
  const std::optional<DraxoCachedProfile> p = fromPayload(draxoTestPayload(kNow + seconds(3600)));
  ASSERT_TRUE(p);
  const Json file = p->toJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : file.items()) keys.push_back(k);
  // Vector equality is order-sensitive, so this pins the order in which toJson adds the keys as
  // well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "service_id", "owner", "key_id", "device_id", "envelope",
                                            "expires_at", "stored_at", "host", "ipv6", "host_key", "routing_sha256"}));
  EXPECT_TRUE(file["stored_at"].get<std::string>().ends_with("Z"));
  // kNow has no fraction, so this also shows that the fractional part is written when it is zero.
  EXPECT_NE(file["stored_at"].get<std::string>().find('.'), std::string::npos) << "fractional seconds";
  EXPECT_EQ(DraxoCachedProfile::fromJson(file), p);
}

TEST(DraxoCachedProfileTest, FileFormRefusesOtherSchemasAndMissingTexts) {
  const Json good = fromPayload(draxoTestPayload(kNow + seconds(3600)))->toJson();
  // The schema version must be the number 1, and the text "1" is not converted. A record may hold
  // an empty host, but the file must still have the key, so toJson has to write empty texts
  // instead of leaving them out.
  const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
      {"schema 2", [](Json& f) { f["schema_version"] = 2; }},
      {"schema as text", [](Json& f) { f["schema_version"] = "1"; }},
      {"no host", [](Json& f) { f.erase("host"); }},
      {"owner not a text", [](Json& f) { f["owner"] = nullptr; }},
      {"expiry not a time", [](Json& f) { f["expires_at"] = "later"; }},
  };
  for (const auto& [name, change] : cases) {
    Json file = good;
    change(file);
    EXPECT_FALSE(DraxoCachedProfile::fromJson(file)) << name;
  }
  EXPECT_FALSE(DraxoCachedProfile::fromJson(Json::array()));
}

TEST(DraxoCacheVerdictTest, VerdictsByRemainingLifetime) {
  struct Case {
    int remaining;
    DraxoCacheVerdict verdict;
    DraxoCacheVerdict warm;
  };
  // Each limit belongs to the stricter side: exactly 7200 s left already renews and exactly 900 s
  // already enrolls. The warm verdict differs only in moving the enroll limit down to 300 s, so
  // with 301 s left the plain verdict enrolls while the warm one still uses the profile and renews
  // it.
  const std::vector<Case> cases = {
      {7201, DraxoCacheVerdict::use, DraxoCacheVerdict::use},
      {7200, DraxoCacheVerdict::useAndRenew, DraxoCacheVerdict::useAndRenew},
      {901, DraxoCacheVerdict::useAndRenew, DraxoCacheVerdict::useAndRenew},
      {900, DraxoCacheVerdict::enroll, DraxoCacheVerdict::useAndRenew},
      {301, DraxoCacheVerdict::enroll, DraxoCacheVerdict::useAndRenew},
      {300, DraxoCacheVerdict::enroll, DraxoCacheVerdict::enroll},
      {-10, DraxoCacheVerdict::enroll, DraxoCacheVerdict::enroll},
  };
  for (const Case& c : cases) {
    // For -10 the record is still built from an expired payload; turning it down is left to the
    // verdict, not to fromEnvelope.
    const std::optional<DraxoCachedProfile> p = fromPayload(draxoTestPayload(kNow + seconds(c.remaining)));
    EXPECT_EQ(draxoVerdict(p, "key-1", "owner-1", kNow), c.verdict) << c.remaining;
    EXPECT_EQ(draxoWarmVerdict(p, "key-1", "owner-1", kNow), c.warm) << c.remaining;
  }
}

TEST(DraxoCacheVerdictTest, AnotherOwnerKeyOrNoEnvelopeMeansEnroll) {
  // 9000 s is above the 7200 s limit, so lifetime alone would give use and each enroll below comes
  // from the owner, the key or the missing envelope.
  std::optional<DraxoCachedProfile> p = fromPayload(draxoTestPayload(kNow + seconds(9000)));
  EXPECT_EQ(draxoVerdict(p, "key-1", "owner-2", kNow), DraxoCacheVerdict::enroll) << "another account, same key";
  EXPECT_EQ(draxoVerdict(p, "key-2", "owner-1", kNow), DraxoCacheVerdict::enroll);
  EXPECT_EQ(draxoVerdict(std::nullopt, "key-1", "owner-1", kNow), DraxoCacheVerdict::enroll);
  p->envelope.clear();
  EXPECT_EQ(draxoWarmVerdict(p, "key-1", "owner-1", kNow), DraxoCacheVerdict::enroll);
}

TEST(DraxoCacheVerdictTest, RevisionMatchAndReconnect) {
  const DraxoCachedProfile p = *fromPayload(draxoTestPayload(kNow + seconds(9000)));
  const DraxoRevision same{.deviceId = "dev-1",
                           .leaseActive = true,
                           .host = "node.test",
                           .ipv6 = "fd00::1",
                           .hostKey = "ssh-ed25519 AAAAbody",
                           .routingSha256 = "abc123"};
  // The two answers are separate: a different device or an inactive lease ends the match without
  // asking for a reconnect, while a changed host, address, host key or routing does both.
  struct Case {
    const char* name;
    std::function<void(DraxoRevision&)> change;
    bool matches;
    bool reconnect;
  };
  const std::vector<Case> cases = {
      {"same", [](DraxoRevision&) {}, true, false},
      {"other device", [](DraxoRevision& r) { r.deviceId = "dev-2"; }, false, false},
      {"lease inactive", [](DraxoRevision& r) { r.leaseActive = false; }, false, false},
      {"other host", [](DraxoRevision& r) { r.host = "other.test"; }, false, true},
      {"other ipv6", [](DraxoRevision& r) { r.ipv6 = "fd00::2"; }, false, true},
      {"other host key", [](DraxoRevision& r) { r.hostKey = "ssh-ed25519 BBBB"; }, false, true},
      {"other routing", [](DraxoRevision& r) { r.routingSha256 = "def"; }, false, true},
  };
  for (const Case& c : cases) {
    DraxoRevision r = same;
    c.change(r);
    EXPECT_EQ(draxoProfileMatches(p, r), c.matches) << c.name;
    EXPECT_EQ(draxoNeedsReconnect(p, r), c.reconnect) << c.name;
  }
  // Both sides are emptied so that they are equal; equality alone must not count as a match when
  // there is no host key to compare.
  DraxoCachedProfile keyless = p;
  keyless.hostKey.clear();
  DraxoRevision r = same;
  r.hostKey.clear();
  EXPECT_FALSE(draxoProfileMatches(keyless, r)) << "an empty host key never matches";
}

TEST(DraxoCacheVerdictTest, RevisionExistsOnlyForCachedProfilesWithAnEndpoint) {
  // ipv6 is left out to show that it is optional, and host_key carries a comment to show that it
  // is normalised as in the cached record; otherwise equal keys would compare as different.
  const Json answer = {{"profile_cache", true},
                       {"device_id", "dev-1"},
                       {"lease_active", true},
                       {"endpoint", {{"host", "n"}, {"host_key", "ssh-ed25519 K c"}}},
                       {"routing_sha256", "r"}};
  const std::optional<DraxoRevision> r = DraxoRevision::fromJson(answer);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->leaseActive);
  EXPECT_EQ(r->hostKey, "ssh-ed25519 K");
  EXPECT_EQ(r->ipv6, "");
  EXPECT_EQ(r->routingSha256, "r");
  for (const char* key : {"profile_cache", "endpoint", "device_id"}) {
    Json changed = answer;
    changed.erase(key);
    EXPECT_FALSE(DraxoRevision::fromJson(changed)) << key;
  }
  Json off = answer;
  // An explicit false has the same effect as the missing key in the loop above.
  off["profile_cache"] = false;
  EXPECT_FALSE(DraxoRevision::fromJson(off));
}

// Accepted ids are plain decimal numbers that do not start with 0: the 19-digit one passes and the
// 20-digit one does not.
TEST(DraxoCacheVerdictTest, PersonalServices) {
  for (const char* id : {"1", "42", "1234567890123456789"}) EXPECT_TRUE(isPersonalDraxoService(id)) << id;
  for (const char* id : {"", "0", "01", "12345678901234567890", "free:1", "12a"}) {
    EXPECT_FALSE(isPersonalDraxoService(id)) << id;
  }
}

// Stripping also takes out lease_valid_until, which goes with the ticket. The spaces inside the
// second text show that an envelope without a ticket comes back character for character.
TEST(DraxoLeaseTicketTest, StripsTheTicketOnlyWhenPresent) {
  const std::string with = R"({"key_id":"k","lease_ticket":{"t":1},"lease_valid_until":"x","payload":"p"})";
  EXPECT_EQ(DraxoLeaseTicket::stripFrom(with), R"({"key_id":"k","payload":"p"})");
  EXPECT_EQ(DraxoLeaseTicket::of(with), (Json{{"t", 1}}));
  const std::string without = R"({ "key_id": "k" })";
  EXPECT_EQ(DraxoLeaseTicket::stripFrom(without), without) << "unchanged, not re-encoded";
  EXPECT_EQ(DraxoLeaseTicket::stripFrom("not json"), "not json");
  EXPECT_FALSE(DraxoLeaseTicket::of(R"({"lease_ticket":""})"));
  EXPECT_EQ(DraxoLeaseTicket::of(R"({"lease_ticket":"abc"})"), Json("abc"));
}

}  // namespace
}  // namespace korvel::app
