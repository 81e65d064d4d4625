/*
 * Tests VerifyProfile against envelopes signed on the spot. The usual path is to take a sample
 * profile or plan, change one thing, sign the result with the fixture's root and verify it at the
 * fixed time kNow; since the signing comes after the change, a refusal is due to the content and
 * not to a stale signature. The envelope tests go the other way and alter what was already signed.
 * Refusals are compared by their code where it matters, and the last test pins exact bytes from a
 * fixed seed.
 */
#include "native/draxo/core/profile/profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/writer.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/core/wire/code.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

namespace korvel::testing::draxo_signing {
namespace {

using core::draxo::Code;
using core::draxo::FeatureUnsupported;
using core::draxo::PolicyDenied;
using core::draxo::Profile;
using core::draxo::ProfileEnvelope;
using core::split::Plan;

// Signing and verifying share this time, so the expiry cases can sit exactly on their limits.
const time::WallTime kNow = *time::parseRfc3339("2026-12-19T12:00:00Z");

// Verifies with the trust of its own root at kNow. GoogleTest builds a new fixture for each test,
// so each one gets a newly generated key.
class VerifyProfileTest : public ::testing::Test {
 protected:
  runtime::Result<std::shared_ptr<const Profile>> verify(const std::string& envelope) const {
    return core::draxo::VerifyProfile(crypto::asBytes(envelope), root.trust(), kNow);
  }
  // Goes through the JSON text, so an edited envelope is also written and parsed again on its way
  // to the check.
  runtime::Result<std::shared_ptr<const Profile>> verify(const ProfileEnvelope& envelope) const {
    return verify(envelope.marshalJSON());
  }
  // The code the verification failed with, or nothing when it passed.
  std::optional<Code> outcome(const ProfileEnvelope& envelope) const {
    const auto result = verify(envelope);
    if (result) {
      // A passing result has to carry the verified mark as well; without it the test fails here,
      // whatever the caller compares.
      EXPECT_TRUE((*result)->verified());
      return std::nullopt;
    }
    const std::optional<Code> code = core::draxo::codeOf(result.error());
    EXPECT_TRUE(code.has_value()) << result.error().message();
    // A failure without a code must not look like success, which is the empty optional. The value
    // 0xffff stands in for the missing code, after the expectation above has already failed.
    return code.value_or(Code(0xffff));
  }

  TestTrustRoot root = TestTrustRoot::generate("draxo-test-1");
};

// An RSA key line that lib/ssh parses: e = 65537 and a 2048-bit odd modulus.
std::string rsaKeyLine() {
  crypto::Bytes blob;
  // Appends one field in the SSH wire form: a four-byte length, highest byte first, then the
  // bytes. "ssh-rsa" has seven characters and so begins with 00 00 00 07.
  const auto put = [&blob](const crypto::Bytes& field) {
    const auto n = static_cast<std::uint32_t>(field.size());
    for (int shift = 24; shift >= 0; shift -= 8) blob.push_back(static_cast<std::uint8_t>(n >> shift));
    blob.insert(blob.end(), field.begin(), field.end());
  };
  put(crypto::toBytes("ssh-rsa"));
  // The exponent 65537 is 0x010001, written in three bytes.
  put({0x01, 0x00, 0x01});
  // 257 bytes are a leading zero and 256 bytes of modulus. The first of those, 0xc3, has its top
  // bit set, which gives the full 2048 bits, and the last one is odd. SSH integers are signed, so
  // without the zero the number would read as negative.
  crypto::Bytes modulus(257, 0xc3);
  modulus[0] = 0x00;
  put(modulus);
  return "ssh-rsa " + crypto::base64Encode(blob);
}

// One change to the sample profile and the outcome it has to lead to.
struct ProfileCase {
  const char* name;
  std::function<void(Profile&)> edit;
  std::optional<Code> want;  // nothing: verified
};

TEST_F(VerifyProfileTest, ChecksEveryMemberOfTheProfile) {
  const std::optional<Code> ok;
  const std::optional<Code> denied = PolicyDenied;
  const std::optional<Code> feature = FeatureUnsupported;
  // Adds a further node and returns it for the case to edit. Port and user name stay unset, which
  // is allowed. The reference points into the vector and is good only until the next node is
  // added.
  const auto endpoint = [](Profile& p) -> core::draxo::ProfileEndpoint& {
    p.Endpoints.push_back({.Host = "198.51.100.7", .HostKey = sampleKeyLine(0x44)});
    return p.Endpoints.back();
  };
  // Limits come in pairs: 48 hours of validity pass and one second more fails; a key id of 128
  // characters passes and one of 129 fails. The refused user name is one digit shorter than the
  // sample's. Feature cases fail with their own code instead of the policy one: "tcp" and "udp"
  // must both be there, "ipv6" may be added, order is free, and repeats or other names are
  // refused. The IPv4 host may be a private address, while a unique-local address is refused as
  // the node's IPv6.
  const std::vector<ProfileCase> cases = {
      {"sample", [](Profile&) {}, ok},
      {"protocol", [](Profile& p) { p.Protocol = "korvel-draxo2"; }, denied},
      {"profile schema version", [](Profile& p) { p.ProfileSchemaVersion = 2; }, denied},
      {"wire major", [](Profile& p) { p.WireMajor = 2; }, denied},
      {"upper-case device id", [](Profile& p) { p.DeviceID[0] = 'A'; }, denied},
      {"subsystem", [](Profile& p) { p.Subsystem = "sftp"; }, denied},
      {"expires at now", [](Profile& p) { p.ExpiresAt = kNow; }, denied},
      {"expired", [](Profile& p) { p.ExpiresAt = kNow - std::chrono::seconds(1); }, denied},
      {"expires in 48 hours", [](Profile& p) { p.ExpiresAt = kNow + std::chrono::hours(48); }, ok},
      {"expires a second later",
       [](Profile& p) { p.ExpiresAt = kNow + std::chrono::hours(48) + std::chrono::seconds(1); }, denied},
      {"port 0", [](Profile& p) { p.Endpoint.Port = 0; }, denied},
      {"user name", [](Profile& p) { p.Endpoint.Username = "kd_0123456789abcdef0123456"; }, denied},
      {"mtu", [](Profile& p) { p.MTU = 1400; }, denied},
      {"no credential key id", [](Profile& p) { p.Credential.KeyID.clear(); }, denied},
      {"credential key id of 128", [](Profile& p) { p.Credential.KeyID = std::string(128, 'k'); }, ok},
      {"credential key id of 129", [](Profile& p) { p.Credential.KeyID = std::string(129, 'k'); }, denied},
      {"host name", [](Profile& p) { p.Endpoint.Host = "node.example.com"; }, denied},
      {"private host", [](Profile& p) { p.Endpoint.Host = "10.1.2.3"; }, ok},
      {"loopback host", [](Profile& p) { p.Endpoint.Host = "127.0.0.1"; }, denied},
      {"link-local host", [](Profile& p) { p.Endpoint.Host = "169.254.1.1"; }, denied},
      {"multicast host", [](Profile& p) { p.Endpoint.Host = "224.0.0.1"; }, denied},
      {"host with a zone", [](Profile& p) { p.Endpoint.Host = "2001:db8::1%eth0"; }, denied},
      {"ipv6 host", [](Profile& p) { p.Endpoint.Host = "2001:db8::7"; }, ok},
      {"ipv6 that is ipv4", [](Profile& p) { p.Endpoint.IPv6 = "192.0.2.1"; }, denied},
      {"ipv6 that is mapped", [](Profile& p) { p.Endpoint.IPv6 = "::ffff:192.0.2.1"; }, denied},
      {"ipv6 link-local", [](Profile& p) { p.Endpoint.IPv6 = "fe80::1"; }, denied},
      {"ipv6 unique-local", [](Profile& p) { p.Endpoint.IPv6 = "fd00::1"; }, denied},
      {"ipv6 documentation", [](Profile& p) { p.Endpoint.IPv6 = "2001:db8::1"; }, ok},
      {"features udp tcp", [](Profile& p) { p.RequiredFeatures = {"udp", "tcp"}; }, ok},
      {"features with ipv6", [](Profile& p) { p.RequiredFeatures = {"ipv6", "udp", "tcp"}; }, ok},
      {"features with quic", [](Profile& p) { p.RequiredFeatures = {"tcp", "udp", "quic"}; }, feature},
      {"four features", [](Profile& p) { p.RequiredFeatures = {"tcp", "udp", "ipv6", "quic"}; }, feature},
      {"feature twice", [](Profile& p) { p.RequiredFeatures = {"tcp", "udp", "udp"}; }, feature},
      {"tcp alone", [](Profile& p) { p.RequiredFeatures = {"tcp"}; }, feature},
      {"feature name", [](Profile& p) { p.RequiredFeatures = {"tcp", "UDP"}; }, feature},
      {"two dns servers", [](Profile& p) { p.DNS.push_back("1.1.1.1"); }, denied},
      {"other dns server", [](Profile& p) { p.DNS = {"8.8.8.8"}; }, denied},
      {"tunnel ipv6 unique-local", [](Profile& p) { p.TunnelIPv6 = "fd00::2"; }, denied},
      {"tunnel ipv6", [](Profile& p) { p.TunnelIPv6 = "2001:db8::2"; }, ok},
      {"host key with an option", [](Profile& p) { p.Endpoint.HostKey = "no-pty " + p.Endpoint.HostKey; }, denied},
      {"two host keys", [](Profile& p) { p.Endpoint.HostKey += "\n" + sampleKeyLine(0x55); }, denied},
      {"host key and CRLF", [](Profile& p) { p.Endpoint.HostKey += "\r\n"; }, ok},
      {"rsa host key", [](Profile& p) { p.Endpoint.HostKey = rsaKeyLine(); }, ok},
      {"rsa credential", [](Profile& p) { p.Credential.PublicKey = rsaKeyLine(); }, denied},
      {"bad credential", [](Profile& p) { p.Credential.PublicKey = "ssh-ed25519 AAAA"; }, denied},
      {"further node", [&](Profile& p) { endpoint(p); }, ok},
      {"further node's user", [&](Profile& p) { endpoint(p).Username = "kd_other"; }, denied},
      {"further node's name", [&](Profile& p) { endpoint(p).Host = "node2.example.com"; }, denied},
      {"further node's ipv6", [&](Profile& p) { endpoint(p).IPv6 = "fd00::9"; }, denied},
      {"further node's host key", [&](Profile& p) { endpoint(p).HostKey = "x"; }, denied},
      {"session id without type", [](Profile& p) { p.FreeSessionID = "1b4e28ba-2fa1-41d2-883f-0016d3cca427"; }, denied},
      {"free type without policy",
       [](Profile& p) { p.ProfileType = "free", p.FreeSessionID = "1b4e28ba-2fa1-41d2-883f-0016d3cca427"; }, denied},
  };
  for (const ProfileCase& c : cases) {
    // Each case starts from a fresh sample, so no change carries over to the next one.
    Profile profile = sampleProfile(kNow);
    c.edit(profile);
    EXPECT_EQ(outcome(signProfile(root, profile)), c.want) << c.name;
  }
}

TEST_F(VerifyProfileTest, FurtherNodesTakeThePrimaryPortAndUser) {
  Profile profile = sampleProfile(kNow);
  // A port other than the sample's 22 shows that the first further node takes the value from the
  // primary endpoint and not from a constant.
  profile.Endpoint.Port = 2222;
  profile.Endpoints = {{.Host = "198.51.100.7", .HostKey = sampleKeyLine(0x44)},
                       {.Host = "198.51.100.8", .Port = 443, .Username = std::string(kSampleUsername),
                        .HostKey = sampleKeyLine(0x45)}};
  const auto verified = verify(signProfile(root, profile));
  ASSERT_TRUE(verified) << verified.error().message();
  const auto& endpoints = (*verified)->Endpoints;
  ASSERT_EQ(endpoints.size(), 2u);
  EXPECT_EQ(endpoints[0].Port, 2222);
  EXPECT_EQ(endpoints[0].Username, kSampleUsername);
  // A port the node sets itself is kept and not replaced by the primary's 2222.
  EXPECT_EQ(endpoints[1].Port, 443);
}

TEST_F(VerifyProfileTest, VerifiedProfileIsTheSignedOneMarkedVerified) {
  const Profile profile = sampleProfile(kNow);
  const auto verified = verify(signProfile(root, profile));
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_TRUE((*verified)->verified());
  // The mark belongs to the profile that verification returns; the one that was signed does not
  // gain it.
  EXPECT_FALSE(profile.verified());
  // Comparing the JSON shows that verification changed none of the written members.
  EXPECT_EQ((*verified)->marshalJSON(), profile.marshalJSON());
  EXPECT_FALSE((*verified)->Routing.has_value());
}

TEST_F(VerifyProfileTest, EnvelopeChecks) {
  const Profile profile = sampleProfile(kNow);
  const std::string payload = profile.marshalJSON();
  // Same key id, different key: the id is found among the trust roots, so only the signature can
  // give the difference away.
  const TestTrustRoot other = TestTrustRoot::generate("draxo-test-1");
  struct Case {
    const char* name;
    std::function<void(ProfileEnvelope&)> edit;
    bool ok;
  };
  // Each edit starts from a correctly signed envelope. Cases that call signPayload again carry a
  // valid signature for their new payload, so the document or its encoding has to cause the
  // refusal; the others leave payload and signature out of step or damage one field.
  const std::vector<Case> cases = {
      {"as signed", [](ProfileEnvelope&) {}, true},
      {"schema version", [](ProfileEnvelope& e) { e.SchemaVersion = 2; }, false},
      {"unknown key id", [](ProfileEnvelope& e) { e.KeyID = "draxo-test-2"; }, false},
      {"payload without padding",
       [&](ProfileEnvelope& e) {
         // White space after the document, so that its base64 ends in padding.
         const std::string spaced = payload + std::string(3 - payload.size() % 3 + 1, ' ');
         // The number of spaces brings the length to one more than a multiple of three, whatever
         // it was before: 300 bytes get four and become 304, 302 get two and also become 304.
         // Base64 then ends in "==", so there is padding to remove.
         e = signPayload(root, crypto::asBytes(spaced));
         // Removes all the padding at the end and leaves the encoded characters as they are.
         e.Payload.erase(e.Payload.find_last_not_of('=') + 1);
       },
       false},
      {"signature without padding", [](ProfileEnvelope& e) { e.Signature.erase(e.Signature.find('=')); }, false},
      {"payload changed",
       [&](ProfileEnvelope& e) {
         std::string changed = payload;
         // One digit for another keeps the text valid JSON of the same length, while the signature
         // remains that of the original payload.
         changed.replace(changed.find("1280"), 4, "1281");
         e.Payload = crypto::base64Encode(crypto::asBytes(changed));
       },
       false},
      {"signed by another key",
       [&](ProfileEnvelope& e) { e.Signature = signPayload(other, crypto::asBytes(payload)).Signature; }, false},
      {"signed as a feature grant",
       [&](ProfileEnvelope& e) {
         // The right key over the right payload, but under the context of another kind of
         // document; the context is what keeps a signature from being used for both.
         e.Signature = crypto::base64Encode(root.sign(crypto::kDraxoGrantContext, crypto::asBytes(payload)));
       },
       false},
      {"short signature",
       [](ProfileEnvelope& e) {
         auto bytes = *crypto::base64Decode(e.Signature);
         // Leaves 63 of the 64 bytes, encoded as proper base64 again, so the length is what is
         // wrong.
         bytes.pop_back();
         e.Signature = crypto::base64Encode(bytes);
       },
       false},
      {"payload not JSON",
       [&](ProfileEnvelope& e) { e = signPayload(root, crypto::asBytes(payload.substr(1))); }, false},
  };
  for (const Case& c : cases) {
    ProfileEnvelope envelope = signPayload(root, crypto::asBytes(payload));
    c.edit(envelope);
    const auto result = verify(envelope);
    EXPECT_EQ(result.ok(), c.ok) << c.name;
    if (!result) {
      // Every refusal in the table has to carry the policy code, whether the encoding, the key or
      // the document is at fault.
      EXPECT_EQ(core::draxo::codeOf(result.error()), PolicyDenied) << c.name;
    }
  }

  // A signature whose last character carries a stray low bit: a lenient decoder reads the
  // same 64 bytes, the strict one refuses it.
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  ProfileEnvelope envelope = signPayload(root, crypto::asBytes(payload));
  // A reference into the signature text, so the assignment below edits the envelope itself. The
  // character before the first "=" is the last one that carries data.
  char& last = envelope.Signature[envelope.Signature.find('=') - 1];
  // 64 bytes leave one byte after the last full group of three. Its eight bits fill one character
  // and two bits of the next, so the low four bits of this character are zero, and it can only be
  // A, Q, g or w.
  ASSERT_EQ(alphabet.find(last) & 0x0f, 0u);
  // Sets the lowest unused bit: Q, at index 16, becomes R, at index 17.
  last = alphabet[alphabet.find(last) | 1];
  EXPECT_FALSE(verify(envelope)) << envelope.Signature;

  // A trust root whose key is not 32 bytes finds no key.
  core::draxo::TrustRoots shortKey = root.trust();
  // The key id still matches, but its key is now 31 bytes long.
  shortKey.begin()->second.pop_back();
  EXPECT_FALSE(core::draxo::VerifyProfile(crypto::asBytes(signPayload(root, crypto::asBytes(payload)).marshalJSON()),
                                          shortKey, kNow));
}

TEST_F(VerifyProfileTest, EnvelopeThatIsNoStrictJSON) {
  const std::string good = signProfile(root, sampleProfile(kNow)).marshalJSON();
  // Besides broken or trailing text, the list holds members given twice, once with equal values
  // and once by adding a second "key_id" to a good envelope. The schema version 4294967297 is 2^32
  // + 1, which would turn into the valid 1 if it were cut to 32 bits.
  for (const std::string& text : std::vector<std::string>{
           "not json",
           good.substr(0, good.size() - 1),
           good + "{}",
           R"({"schema_version":1,"schema_version":1})",
           R"({"schema_version":4294967297,"key_id":"draxo-test-1"})",
           std::string("[]"),
           good.substr(0, good.size() - 1) + R"(,"key_id":"x"})",
       }) {
    const auto result = verify(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(core::draxo::codeOf(result.error()), PolicyDenied) << text;
  }
}

TEST_F(VerifyProfileTest, SizeBoundsOfEnvelopeAndPayload) {
  const std::string envelope = signProfile(root, sampleProfile(kNow)).marshalJSON();
  // JSON allows white space after the document, so the padding changes only the size and brings
  // the envelope exactly to its limit. One more space then has to be refused.
  std::string padded = envelope + std::string(core::draxo::kMaxEnvelopeBytes - envelope.size(), ' ');
  EXPECT_TRUE(verify(padded));
  padded.push_back(' ');
  EXPECT_FALSE(verify(padded));

  const std::string payload = sampleProfile(kNow).marshalJSON();
  // The same for the payload. The spaces are added before signing, so the signature covers them
  // and the size alone separates the two cases.
  const std::string largest = payload + std::string(core::draxo::kMaxProfilePayloadBytes - payload.size(), ' ');
  EXPECT_TRUE(verify(signPayload(root, crypto::asBytes(largest))));
  EXPECT_FALSE(verify(signPayload(root, crypto::asBytes(largest + " "))));
}

TEST_F(VerifyProfileTest, RoutingPlanIsBoundByItsDigest) {
  const Plan plan = samplePlan(7);
  const auto verified = verify(signProfile(root, sampleProfile(kNow), &plan));
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_EQ((*verified)->Routing, std::optional<Plan>(plan));
  // The digest is taken over the plan's exact text, and signProfile has put it into the signed
  // profile. That is how the signature reaches the routing, which travels outside the payload.
  EXPECT_EQ((*verified)->RoutingSHA256, crypto::sha256Hex(crypto::asBytes(routingText(plan))));
  EXPECT_EQ((*verified)->Limits().RoutingRevision, 7);

  const std::string text = routingText(plan);
  const std::string digest = crypto::sha256Hex(crypto::asBytes(text));
  // An envelope over a profile whose digest is `sha` and whose routing text is `routing`.
  const auto envelopeWith = [&](std::string sha, std::string routing) {
    Profile profile = sampleProfile(kNow);
    profile.RoutingSHA256 = std::move(sha);
    // Signs the payload directly instead of using signProfile, which would fill in the matching
    // digest and so rule out the mismatches wanted here.
    return signPayload(root, crypto::asBytes(profile.marshalJSON()), std::move(routing));
  };
  std::string upper = digest;
  // The cast matters because std::toupper is undefined for negative values other than EOF, and
  // char may be signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    ProfileEnvelope envelope;
  };
  // In each case the signature is valid and only the link between digest and text is wrong. The
  // upper-case digest names the same hash, yet only the lower-case spelling is accepted. Digest
  // and text have to be present together or absent together.
  const std::vector<Case> refused = {
      {"upper-case digest", envelopeWith(upper, text)},
      {"text without digest", envelopeWith("", text)},
      {"digest without text", envelopeWith(digest, "")},
      {"other text", envelopeWith(digest, routingText(samplePlan(8)))},
  };
  for (const Case& c : refused) {
    const auto result = verify(c.envelope);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(core::draxo::codeOf(result.error()), PolicyDenied) << c.name;
  }
}

TEST_F(VerifyProfileTest, RoutingPlanMustBeUsable) {
  // Returns the sample plan with one edit applied, so each case differs from a usable plan in a
  // single point.
  const auto withPlan = [](std::function<void(Plan&)> edit) {
    Plan plan = samplePlan(7);
    edit(plan);
    return plan;
  };
  struct Case {
    const char* name;
    Plan plan;
  };
  // In the sample plan rule 0 holds the domains and rule 1 the networks, so the edits rely on that
  // order. A prefix of 33 is beyond the 32 bits of an IPv4 address.
  const std::vector<Case> refused = {
      {"revision 0", withPlan([](Plan& p) { p.Revision = 0; })},
      {"negative revision", withPlan([](Plan& p) { p.Revision = -1; })},
      {"no entry service", withPlan([](Plan& p) { p.EntryServiceID.clear(); })},
      {"bad network", withPlan([](Plan& p) { p.Rules[1].Networks = {"10.0.0.0/33"}; })},
      {"bad domain", withPlan([](Plan& p) { p.Rules[0].Domains = {"exa mple.com"}; })},
  };
  for (const Case& c : refused) {
    // signProfile computes the digest from the edited plan, so digest and signature agree and the
    // refusal comes from the plan itself.
    const auto result = verify(signProfile(root, sampleProfile(kNow), &c.plan));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(core::draxo::codeOf(result.error()), PolicyDenied) << c.name;
  }

  // A routing text that is not a plan, bound by its digest all the same.
  Profile profile = sampleProfile(kNow);
  // Valid JSON, but the revision is a string where the plan has a number.
  const std::string notAPlan = R"({"revision":"7"})";
  profile.RoutingSHA256 = crypto::sha256Hex(crypto::asBytes(notAPlan));
  EXPECT_FALSE(verify(signPayload(root, crypto::asBytes(profile.marshalJSON()), notAPlan)));
}

TEST_F(VerifyProfileTest, NumbersBeyondTheWireAreRefusedByName) {
  // The Hello carries the revision in 32 bits: the largest passes and makes a valid offer.
  const Plan largest = samplePlan(4294967295);
  const auto verified = verify(signProfile(root, sampleProfile(kNow), &largest));
  ASSERT_TRUE(verified) << verified.error().message();
  // A false result means that validation found no error, so the limits with the largest revision
  // can be offered.
  EXPECT_FALSE((*verified)->Limits().Validate(false));

  // 2^32 is one past the largest 32-bit value and would become 0 if it were cut down.
  const Plan wider = samplePlan(4294967296);
  const auto revision = verify(signProfile(root, sampleProfile(kNow), &wider));
  ASSERT_FALSE(revision);
  EXPECT_EQ(core::draxo::codeOf(revision.error()), PolicyDenied);
  // The full number in the message shows that the value was refused before any narrowing.
  EXPECT_NE(revision.error().message().find("routing revision 4294967296"), std::string::npos)
      << revision.error().message();

  Profile free = sampleFreeProfile(kNow);
  // The list and the default are changed together, so the default stays one of the selected cities
  // and the size of the number is what is left to refuse.
  free.FreePolicy->SelectedCityIDs = {12, 4294967296};
  free.FreePolicy->DefaultExitCityID = 4294967296;
  const Plan freePlan = sampleFreePlan();
  const auto city = verify(signProfile(root, free, &freePlan));
  ASSERT_FALSE(city);
  EXPECT_EQ(core::draxo::codeOf(city.error()), PolicyDenied);
  EXPECT_NE(city.error().message().find("city ids"), std::string::npos) << city.error().message();
  EXPECT_NE(city.error().message().find("4294967296"), std::string::npos) << city.error().message();
}

TEST_F(VerifyProfileTest, FreeProfileWithItsPlan) {
  const Plan plan = sampleFreePlan();
  const auto verified = verify(signProfile(root, sampleFreeProfile(kNow), &plan));
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_EQ((*verified)->FreePolicy->DefaultExitCityID, 34);

  struct Case {
    const char* name;
    std::function<void(Plan&)> edit;
  };
  // Each edit leaves a plan that is well formed but no longer the one this policy calls for.
  // Swapping the two domains keeps the same set, so the comparison depends on order.
  const std::vector<Case> refused = {
      {"everything else direct", [](Plan& p) { p.Others = "direct"; }},
      {"first rule with networks", [](Plan& p) { p.Rules[0].Networks = {"192.0.2.0/24"}; }},
      {"domains in another order", [](Plan& p) { std::swap(p.Rules[0].Domains[0], p.Rules[0].Domains[1]); }},
  };
  for (const Case& c : refused) {
    Plan edited = sampleFreePlan();
    c.edit(edited);
    EXPECT_EQ(outcome(signProfile(root, sampleFreeProfile(kNow), &edited)), std::optional<Code>(PolicyDenied))
        << c.name;
  }
  // A free profile without a plan is refused, unlike the ordinary sample, which passes without
  // one.
  EXPECT_EQ(outcome(signProfile(root, sampleFreeProfile(kNow))), std::optional<Code>(PolicyDenied)) << "no plan";
}

// Pins the exact bytes of an envelope. Seed, time and samples are all fixed and Ed25519 adds no
// randomness, so any change to the sample values, the member order or the JSON writing alters the
// signature and has to be made here on purpose.
TEST(SignedEnvelopeGoldenTest, FixedSeedGivesTheSameEnvelope) {
  const crypto::Bytes seed(32, 0x5a);
  auto root = TestTrustRoot::fromSeed("draxo-golden", seed);
  ASSERT_TRUE(root);
  Profile profile = sampleProfile(kNow);
  const Plan plan = samplePlan(7);
  const ProfileEnvelope envelope = signProfile(*root, profile, &plan);
  const std::string routing = routingText(plan);
  EXPECT_EQ(routing,
            R"({"revision":7,"entry_service_id":"svc-1","rules":[{"domains":["*.example.com"],"destination":"direct"},)"
            R"({"networks":["10.0.0.0/8"],"destination":"exit-2"}],"others":"exit-1"})");
  // Signing left the local profile without a digest. Setting it here rebuilds the payload that
  // signProfile should have signed.
  profile.RoutingSHA256 = crypto::sha256Hex(crypto::asBytes(routing));
  EXPECT_EQ(envelope.Payload, crypto::base64Encode(crypto::asBytes(profile.marshalJSON())));
  const std::string text = envelope.marshalJSON();
  // rfind with position 0 looks only at the start, so this tests a prefix: the routing comes
  // first, and as an escaped string rather than a nested object, which keeps its bytes the ones
  // the digest was taken over.
  EXPECT_EQ(text.rfind(R"({"routing":"{\"revision\":7,\"entry_service_id\":\"svc-1\",)", 0), 0u) << text;
  EXPECT_NE(text.find(R"(","schema_version":1,"key_id":"draxo-golden","payload":")"), std::string::npos) << text;
  EXPECT_EQ(envelope.Signature,
            "Yi4Ipg1E2VLGzYayE/OXNlJDgo3DGW2euT0e50IxBQB9GT+8dZqc6EhFHYmMZpuQRgzFpggp92WjypPlGigKDA==");
  EXPECT_EQ(root->trustRootsText(), R"({"draxo-golden":"DXVQdU4IAKXSN+71gmA1dmubPloVhoqUCrKJlYeI47A="})");
  // The pinned text must also pass verification, so the golden values cannot settle on an envelope
  // that would be refused.
  EXPECT_TRUE(core::draxo::VerifyProfile(crypto::asBytes(text), root->trust(), kNow));
  EXPECT_FALSE(TestTrustRoot::fromSeed("short", crypto::Bytes(31, 1)));
}

}  // namespace
}  // namespace korvel::testing::draxo_signing
