/*
 * Drives checkFeatures with start-options texts at a fixed time and compares the error text, the
 * granted set and the reported expiry. Three helpers reach different depths of the check:
 * changedEnvelope alters members after signing, signedPayload signs arbitrary bytes, and
 * signedGrant signs altered claims, so that the signature holds and the later rules decide. The
 * tests after the table pin which error wins when two inputs are bad, and the exact size bound.
 */
#include "native/draxo/startopts/feature_grant_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/startopts/start_options.h"
#include "testing/draxo_signing/feature_grant.h"

namespace korvel::core::startopts {
namespace {

namespace signing = korvel::testing::draxo_signing;
using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;

// Fixed, so that the expiry limits can be hit exactly. It must stay above the table, whose rows
// compute their expected expiries from it during static initialization.
const time::WallTime kNow = *time::parseRfc3339("2026-12-19T12:00:00Z");
constexpr std::string_view kDevice = "0123456789abcdef0123456789abcdef";

const signing::TestTrustRoot& root() {
  static const signing::TestTrustRoot r = signing::TestTrustRoot::generate("grants-1");
  return r;
}
// Has the same key id as root() but a key pair of its own, so the lookup by id succeeds and the
// signature is what fails.
const signing::TestTrustRoot& otherRoot() {
  static const signing::TestTrustRoot r = signing::TestTrustRoot::generate("grants-1");
  return r;
}

// Valid as it stands: it expires in 23 hours, and each case changes just what it tests. The limit
// is 24 * 60 + 5 = 1445 minutes from now; a grant of exactly that length passes, one of 1450
// minutes is refused.
signing::FeatureGrant canaryGrant() {
  return {.ServiceID = 7,
          .DeviceID = std::string(kDevice),
          .Canary = true,
          .Features = {"v2", "d2_hybrid"},
          .IssuedAt = kNow - hours(1),
          .ExpiresAt = kNow + hours(23)};
}

struct Input {
  std::string options;
  // Applies when a case gives only the options, so those cases run with valid roots.
  std::string roots = root().trustRootsText();
};

Input signedGrant(const std::function<void(signing::FeatureGrant&)>& change) {
  signing::FeatureGrant grant = canaryGrant();
  change(grant);
  // The plain diagnostic_mode beside the grant shows that other start options do not disturb the
  // check.
  return {signing::signedStartOptionsText(root(), grant, json::Json{{"diagnostic_mode", "d2"}})};
}

Input changedEnvelope(const std::function<void(json::Json&)>& change) {
  // The signature covers the context text and the payload, not the other members. A changed key_id
  // or schema_version is therefore caught by its own check, a changed payload by the signature.
  json::Json options = signing::signFeatureGrant(root(), canaryGrant());
  change(options);
  return {signing::startOptionsText(options)};
}

// Signs the bytes as they are, so a malformed payload gets past the signature check and fails when
// it is decoded.
Input signedPayload(std::string_view payload) {
  return {signing::startOptionsText(signing::signGrantPayload(root(), crypto::asBytes(payload)))};
}

struct GrantCase {
  std::string name;
  // A function, so that keys are generated and grants signed when the test runs, not while the
  // table is being built.
  std::function<Input()> input;
  std::string error;  // empty: accepted
  FeatureSet features;
  std::optional<time::WallTime> expiredAt;
};

class FeatureGrantCheckTest : public ::testing::TestWithParam<GrantCase> {};

TEST_P(FeatureGrantCheckTest, Checks) {
  const GrantCase& c = GetParam();
  const Input in = c.input();
  const FeatureCheck check = checkFeatures(in.options, in.roots, kDevice, kNow);
  if (c.error.empty()) {
    EXPECT_FALSE(check.error) << check.error;
  } else {
    EXPECT_EQ(check.error.message(), c.error);
    // The rejections share one error kind; the message is what tells them apart.
    EXPECT_TRUE(runtime::is(check.error, runtime::ErrorKind::invalidArgument));
  }
  EXPECT_EQ(check.features, c.features);
  // Set only for an accepted grant that has already expired. A grant that expired 29 days ago
  // passes and reports that expiry; at exactly 30 days the grace is over, and the rejected grant
  // reports none.
  EXPECT_EQ(check.expiredAt, c.expiredAt);
}

std::string bigText(std::size_t size) {
  std::string text = R"({"pad":")";
  // The opening takes 8 characters and the end 2, so a size of 16385 gets 16375 fill characters
  // and the text comes out at exactly the size asked for.
  text.append(size - text.size() - 2, 'x');
  return text + "\"}";
}

// The rows go from the envelope through roots, key, signature and payload to the claims, the
// expiry and the feature names. An empty text is no grant and no error, while {} is an unreadable
// one. The text for another device also answers a wrong kind, a wrong payload version and service
// id 0, and device ids are compared with their case.
const GrantCase kGrantCases[] = {
    {"Valid", [] { return signedGrant([](auto&) {}); }, "", {"v2", "d2_hybrid"}, std::nullopt},
    {"EmptyTextIsNoGrant", [] { return Input{""}; }, "", {}, std::nullopt},
    {"EmptyObjectLacksTheSchemaVersion", [] { return Input{"{}"}; }, std::string(kGrantUnreadable), {}, std::nullopt},
    {"NotJSON", [] { return Input{"{\"schema_version\":1"}; }, std::string(kGrantUnreadable), {}, std::nullopt},
    {"NotAnObject", [] { return Input{"[1]"}; }, std::string(kGrantUnreadable), {}, std::nullopt},
    {"DuplicateMember",
     [] {
       Input in = changedEnvelope([](json::Json&) {});
       // Goes in right after the opening brace. The repeated key_id names the same key, yet the
       // strict reader refuses the text for the repeat alone.
       in.options.insert(1, "\"key_id\":\"grants-1\",");
       return in;
     },
     std::string(kGrantUnreadable), {}, std::nullopt},
    {"EnvelopeVersion2", [] { return changedEnvelope([](json::Json& o) { o["schema_version"] = 2; }); },
     std::string(kGrantUnreadable), {}, std::nullopt},
    {"EnvelopeVersionAsText", [] { return changedEnvelope([](json::Json& o) { o["schema_version"] = "1"; }); },
     std::string(kGrantUnreadable), {}, std::nullopt},
    {"OversizeOptions", [] { return Input{bigText(kMaxStartOptionsBytes + 1)}; }, std::string(kGrantTooLarge), {},
     std::nullopt},
    {"OversizeRoots",
     [] {
       Input in = signedGrant([](auto&) {});
       // The roots text has a size limit too, and going over it gives the same rejection as
       // oversize options.
       in.roots = bigText(16385);
       return in;
     },
     std::string(kGrantTooLarge), {}, std::nullopt},
    {"RootsNotAnObject",
     [] {
       Input in = signedGrant([](auto&) {});
       in.roots = "[]";
       return in;
     },
     std::string(kGrantInvalidRoots), {}, std::nullopt},
    {"RootsWithANumber",
     [] {
       Input in = signedGrant([](auto&) {});
       // A root that is no text spoils the whole roots text. A text that is no usable key, as in
       // the rows RootKeyNotBase64 and RootKeyOf31Bytes, only leaves that key unknown.
       in.roots = R"({"grants-1":5})";
       return in;
     },
     std::string(kGrantInvalidRoots), {}, std::nullopt},
    {"WrongKeyID", [] { return changedEnvelope([](json::Json& o) { o["key_id"] = "grants-2"; }); },
     std::string(kGrantUnknownKey), {}, std::nullopt},
    {"RootKeyNotBase64",
     [] {
       Input in = signedGrant([](auto&) {});
       in.roots = R"({"grants-1":"not base64!"})";
       return in;
     },
     std::string(kGrantUnknownKey), {}, std::nullopt},
    {"RootKeyOf31Bytes",
     [] {
       Input in = signedGrant([](auto&) {});
       // An Ed25519 public key has 32 bytes, so correct base64 of 31 bytes still gives no key.
       in.roots = json::Json{{"grants-1", crypto::base64Encode(crypto::Bytes(31, 1))}}.dump();
       return in;
     },
     std::string(kGrantUnknownKey), {}, std::nullopt},
    {"PayloadNotBase64", [] { return changedEnvelope([](json::Json& o) { o["payload"] = "e30"; }); },
     std::string(kGrantUnreadable), {}, std::nullopt},
    {"SignatureNotBase64", [] { return changedEnvelope([](json::Json& o) { o["signature"] = "%%"; }); },
     std::string(kGrantSignatureInvalid), {}, std::nullopt},
    {"SignedByAnotherKeyOfTheSameName",
     [] {
       Input in{signing::signedStartOptionsText(otherRoot(), canaryGrant())};
       return in;
     },
     std::string(kGrantSignatureInvalid), {}, std::nullopt},
    {"SignedUnderTheProfileContext",
     [] {
       const std::string payload = canaryGrant().marshalJSON();
       json::Json options = signing::signGrantPayload(root(), crypto::asBytes(payload));
       // Key and payload are right and only the context text signed before the payload differs, so
       // a signature made for a profile cannot pass as one for a grant.
       options["signature"] =
           crypto::base64Encode(root().sign(crypto::kDraxoProfileContext, crypto::asBytes(payload)));
       return Input{signing::startOptionsText(options)};
     },
     std::string(kGrantSignatureInvalid), {}, std::nullopt},
    {"PayloadChangedAfterSigning",
     [] {
       return changedEnvelope([](json::Json& o) {
         // The new payload is well formed and differs by one added feature. The signature still
         // belongs to the shorter list, so nothing is granted, not even the two names that were
         // signed.
         signing::FeatureGrant more = canaryGrant();
         more.Features.push_back("draxo2_standby");
         o["payload"] = crypto::base64Encode(crypto::asBytes(more.marshalJSON()));
       });
     },
     std::string(kGrantSignatureInvalid), {}, std::nullopt},
    {"PayloadNotAnObject", [] { return signedPayload("[]"); }, std::string(kGrantUnreadable), {}, std::nullopt},
    {"PayloadNotJSON", [] { return signedPayload("{\"kind\":"); }, std::string(kGrantUnreadable), {}, std::nullopt},
    {"PayloadExpiryNotRFC3339",
     [] {
       json::Json grant = canaryGrant().toJson();
       // Has no zone offset, which RFC 3339 requires. An expiry that does not parse makes the
       // payload unreadable.
       grant["expires_at"] = "2026-12-20 12:00:00";
       return signedPayload(grant.dump());
     },
     std::string(kGrantUnreadable), {}, std::nullopt},
    {"PayloadFeatureNotText",
     [] {
       json::Json grant = canaryGrant().toJson();
       // One entry that is no text makes the whole payload unreadable; the good "v2" before it is
       // not kept.
       grant["features"] = json::Json::array({"v2", 7});
       return signedPayload(grant.dump());
     },
     std::string(kGrantUnreadable), {}, std::nullopt},
    {"WrongDevice", [] { return signedGrant([](auto& g) { g.DeviceID = "fedcba9876543210fedcba9876543210"; }); },
     std::string(kGrantOtherDevice), {}, std::nullopt},
    {"DeviceInUpperCase",
     [] { return signedGrant([](auto& g) { g.DeviceID = "0123456789ABCDEF0123456789ABCDEF"; }); },
     std::string(kGrantOtherDevice), {}, std::nullopt},
    {"ServiceZero", [] { return signedGrant([](auto& g) { g.ServiceID = 0; }); }, std::string(kGrantOtherDevice), {},
     std::nullopt},
    {"LargeServiceID", [] { return signedGrant([](auto& g) { g.ServiceID = INT64_MAX; }); }, "", {"v2", "d2_hybrid"},
     std::nullopt},
    {"OtherKind", [] { return signedGrant([](auto& g) { g.Kind = "korvel-draxo-profile"; }); },
     std::string(kGrantOtherDevice), {}, std::nullopt},
    {"PayloadVersion2", [] { return signedGrant([](auto& g) { g.SchemaVersion = 2; }); },
     std::string(kGrantOtherDevice), {}, std::nullopt},
    {"ExpiredYesterdayIsAcceptedWithItsExpiry",
     [] { return signedGrant([](auto& g) { g.ExpiresAt = kNow - days(1); }); }, "", {"v2", "d2_hybrid"},
     kNow - days(1)},
    {"Expired29DaysAgo", [] { return signedGrant([](auto& g) { g.ExpiresAt = kNow - days(29); }); }, "",
     {"v2", "d2_hybrid"}, kNow - days(29)},
    {"ExpiringNowCountsAsExpired", [] { return signedGrant([](auto& g) { g.ExpiresAt = kNow; }); }, "",
     {"v2", "d2_hybrid"}, kNow},
    {"Expired30DaysAgo", [] { return signedGrant([](auto& g) { g.ExpiresAt = kNow - days(30); }); },
     std::string(kGrantExpired), {}, std::nullopt},
    {"Expired31DaysAgo", [] { return signedGrant([](auto& g) { g.ExpiresAt = kNow - days(31); }); },
     std::string(kGrantExpired), {}, std::nullopt},
    {"NoExpiry",
     [] {
       json::Json grant = canaryGrant().toJson();
       // A missing expiry counts as expired, not as unlimited and not as unreadable.
       grant.erase("expires_at");
       return signedPayload(grant.dump());
     },
     std::string(kGrantExpired), {}, std::nullopt},
    {"Expires24h5mFromNow", [] { return signedGrant([](auto& g) { g.ExpiresAt = kNow + hours(24) + minutes(5); }); },
     "", {"v2", "d2_hybrid"}, std::nullopt},
    {"Expires24h10mFromNow",
     [] { return signedGrant([](auto& g) { g.ExpiresAt = kNow + hours(24) + minutes(10); }); },
     std::string(kGrantExpiresTooLate), {}, std::nullopt},
    {"NonCanaryWithoutFeatures",
     [] {
       return signedGrant([](auto& g) {
         g.Canary = false;
         g.Features.clear();
       });
     },
     "", {}, std::nullopt},
    {"NonCanaryListingV2",
     [] {
       return signedGrant([](auto& g) {
         // A grant that is not canary may not list a feature: with "v2" it is malformed, while the
         // row above, with an empty list, is accepted.
         g.Canary = false;
         g.Features = {"v2"};
       });
     },
     std::string(kGrantMalformed), {}, std::nullopt},
    {"SixteenFeatures",
     [] {
       return signedGrant([](auto& g) {
         g.Features.clear();
         // f0 to f15 are exactly kMaxGrantFeatures names. Feature sets compare by content, so the
         // order in which the expected names are written does not matter.
         for (int i = 0; i < 16; ++i) g.Features.push_back("f" + std::to_string(i));
       });
     },
     "",
     {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15"},
     std::nullopt},
    {"SeventeenFeatures",
     [] {
       return signedGrant([](auto& g) {
         g.Features.clear();
         // One name over the limit rejects the whole grant; the list is not cut to the first
         // sixteen.
         for (int i = 0; i < 17; ++i) g.Features.push_back("f" + std::to_string(i));
       });
     },
     std::string(kGrantMalformed), {}, std::nullopt},
    {"FeatureOf32Characters",
     [] { return signedGrant([](auto& g) { g.Features = {"a" + std::string(31, 'b')}; }); }, "",
     {"a" + std::string(31, 'b')}, std::nullopt},
    {"FeatureOf33Characters", [] { return signedGrant([](auto& g) { g.Features = {std::string(33, 'a')}; }); },
     std::string(kGrantMalformed), {}, std::nullopt},
    {"FeatureBeginningWithADigit", [] { return signedGrant([](auto& g) { g.Features = {"2v"}; }); },
     std::string(kGrantMalformed), {}, std::nullopt},
    {"FeatureInUpperCase", [] { return signedGrant([](auto& g) { g.Features = {"v2", "D2_hybrid"}; }); },
     std::string(kGrantMalformed), {}, std::nullopt},
    {"EmptyFeatureName", [] { return signedGrant([](auto& g) { g.Features = {""}; }); },
     std::string(kGrantMalformed), {}, std::nullopt},
    {"FeatureWithANewline", [] { return signedGrant([](auto& g) { g.Features = {"v2\n"}; }); },
     std::string(kGrantMalformed), {}, std::nullopt},
};

// The row name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Grants, FeatureGrantCheckTest, ::testing::ValuesIn(kGrantCases),
                         [](const auto& info) { return info.param.name; });

TEST(FeatureGrantCheckOrderTest, SizeIsCheckedBeforeTheRootsAreRead) {
  // The roots are bad here as well, so the message shows which check comes first.
  const std::string options = bigText(kMaxStartOptionsBytes + 1);
  EXPECT_EQ(checkFeatures(options, "not json", kDevice, kNow).error.message(), kGrantTooLarge);
}

TEST(FeatureGrantCheckOrderTest, AnUnreadableEnvelopeWinsOverBadRoots) {
  // Both inputs are bad: the envelope lacks its schema version and the roots are an array.
  EXPECT_EQ(checkFeatures("{}", "[]", kDevice, kNow).error.message(), kGrantUnreadable);
  // A grant of the right form with bad roots: the roots decide.
  const std::string options = signing::signedStartOptionsText(root(), canaryGrant());
  EXPECT_EQ(checkFeatures(options, "[]", kDevice, kNow).error.message(), kGrantInvalidRoots);
}

TEST(FeatureGrantCheckOrderTest, TheExactBoundStillReads) {
  json::Json options = signing::signFeatureGrant(root(), canaryGrant());
  std::string text = signing::startOptionsText(options);
  // The member ,"pad":"" adds 9 characters besides its fill, so the new text should have exactly
  // 16384 bytes. The assertion below stops the test if the serialized form ever takes a different
  // number.
  options["pad"] = std::string(kMaxStartOptionsBytes - text.size() - 9, 'x');
  text = signing::startOptionsText(options);
  ASSERT_EQ(text.size(), kMaxStartOptionsBytes);
  const FeatureCheck check = checkFeatures(text, root().trustRootsText(), kDevice, kNow);
  EXPECT_FALSE(check.error) << check.error;
  EXPECT_TRUE(check.features.has("v2"));
}

}  // namespace
}  // namespace korvel::core::startopts
