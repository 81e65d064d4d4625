/*
 * Tests the functions behind the signing command: decoding a seed, making an envelope and reading
 * a bounded file. The envelope test runs the whole path, from a sample profile's JSON through
 * envelopeForProfileText to VerifyProfile with the same root's trust, so it shows that the output
 * is accepted and not merely produced.
 */
#include "testing/draxo_signing/sign_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/profile/profile.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

namespace korvel::testing::draxo_signing {
namespace {

const time::WallTime kNow = *time::parseRfc3339("2026-12-19T12:00:00Z");

TEST(SignCommandTest, SeedTextIsHexOrBase64) {
  const crypto::Bytes seed(32, 0x7e);
  // The base64 form has white space on both sides, which has to be trimmed before the length picks
  // a decoder.
  for (const std::string& text : {crypto::hexEncode(seed), " " + crypto::base64Encode(seed) + "\n"}) {
    const auto read = readSeedText(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(crypto::Bytes(read->view().begin(), read->view().end()), seed);
  }
  // The 62 hexadecimal digits miss the length for hexadecimal and go to the base64 decoder. The 33
  // bytes are valid base64 and fail only on their decoded size. The 64 letters "g" have the length
  // of hexadecimal but are no digits of it.
  for (const std::string& text : {std::string(), crypto::hexEncode(crypto::Bytes(31, 1)),
                                  crypto::base64Encode(crypto::Bytes(33, 1)), std::string(64, 'g')}) {
    EXPECT_FALSE(readSeedText(text)) << text;
  }
}

TEST(SignCommandTest, EnvelopeForAProfileTextVerifiesWithAndWithoutAPlan) {
  auto root = TestTrustRoot::fromSeed("draxo-test-1", crypto::Bytes(32, 0x7e));
  ASSERT_TRUE(root);
  const std::string profile = sampleProfile(kNow).marshalJSON();
  const std::string plan = routingText(samplePlan(9));
  for (const std::string& routing : {std::string(), plan}) {
    const auto envelope = envelopeForProfileText(*root, profile, routing);
    ASSERT_TRUE(envelope) << envelope.error().message();
    const auto verified = core::draxo::VerifyProfile(crypto::asBytes(*envelope), root->trust(), kNow);
    ASSERT_TRUE(verified) << verified.error().message();
    // Without a plan the revision reads 0, so 9 can only come from the plan text.
    EXPECT_EQ((*verified)->Limits().RoutingRevision, routing.empty() ? 0 : 9);
  }
  EXPECT_FALSE(envelopeForProfileText(*root, "[]", ""));
  // A repeated member is refused even though both values agree.
  EXPECT_FALSE(envelopeForProfileText(*root, R"({"mtu":1280,"mtu":1280})", ""));
  EXPECT_FALSE(envelopeForProfileText(*root, profile, "not a plan"));
  EXPECT_FALSE(envelopeForProfileText(*root, std::string(core::draxo::kMaxProfilePayloadBytes + 1, ' '), ""));
}

TEST(SignCommandTest, FilesAreReadWithinTheirBound) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvel_draxo_sign_test." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "seed.txt";
  // The temporary stream closes at the end of this statement, so the ten bytes are in the file
  // before it is read.
  std::ofstream(path) << "0123456789";
  // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9.
  EXPECT_EQ(readBoundedFile(path, 10).valueOr(""), "0123456789");
  EXPECT_FALSE(readBoundedFile(path, 9));
  EXPECT_FALSE(readBoundedFile(dir / "missing", 10));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvel::testing::draxo_signing
