// The release manifest's rules and the signature check through librnp: what a file object
// needs to be downloadable, and which signatures the trusted key accepts.

#include <gtest/gtest.h>

#include <string>

#include "app/services/update/manifest/release_manifest.h"
#include "app/services/update/manifest/release_signature.h"
#include "lib/log/capture.h"
#include "testing/backend/core/release_signer.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::ReleaseSigner;

// Sixty-four characters is the length of a SHA-256 digest in hexadecimal. The short_digest case
// below passes 63 and expects the file to be refused.
const std::string kDigest(64, 'a');

// Starts from an entry that meets every rule and lays the changes over it, so a case names just
// the field it is about. {"bytes", 0} replaces the 1024, "version_v2" is added as a new field, and
// an empty object leaves the entry as it is. A field can't be removed this way.
json::Json file(json::Json changes) {
  json::Json f{{"key", "KorvelVPN-Setup.exe"},
               {"version", "2.5.0+40"},
               {"bytes", 1024},
               {"sha256", kDigest},
               {"url", "https://updates.korvelvpn.test/builds/KorvelVPN-Setup.exe"}};
  for (auto& [k, v] : changes.items()) f[k] = v;
  return f;
}

// One row of the rules table. `downloadable` says whether the key is expected in the parsed
// `files` map, and gtest finds PrintTo through the type and shows the name instead of raw bytes.
struct FileCase {
  std::string name;
  json::Json changes;
  bool downloadable;
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class ReleaseFileRules : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReleaseFileRules, DecideWhetherTheKeyIsDownloadableWhileItsVersionStaysOfferable) {
  const FileCase& c = GetParam();
  // The bare 7 beside the entry is not an object. The manifest must still parse, so one bad
  // element does not cost the whole document.
  const std::optional<ReleaseManifest> m =
      ReleaseManifest::tryParse(json::Json{{"version", "2.5.0"}, {"files", json::Json::array({file(c.changes), 7})}});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->files.count("KorvelVPN-Setup.exe"), c.downloadable ? 1u : 0u);
}

// The last case separates two outcomes: a plain http `url` makes the file unusable, while a plain
// http `versioned_url` leaves it downloadable. The case names become test names, where gtest
// accepts letters, digits and underscores, hence no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Files, ReleaseFileRules,
    ::testing::Values(FileCase{"well_formed", json::Json::object(), true},
                      FileCase{"upper_case_digest", {{"sha256", std::string(64, 'A')}}, true},
                      FileCase{"zero_bytes", {{"bytes", 0}}, false},
                      FileCase{"fractional_bytes", {{"bytes", 1.5}}, false},
                      FileCase{"short_digest", {{"sha256", std::string(63, 'a')}}, false},
                      FileCase{"plain_http", {{"url", "http://updates.korvelvpn.test/x.exe"}}, false},
                      FileCase{"v2_not_text", {{"version_v2", 3}}, false},
                      FileCase{"http_versioned_url_dropped", {{"versioned_url", "http://x.test/a"}}, true}),
    [](const auto& info) { return info.param.name; });

TEST(ReleaseManifest, KeepsVersionsChannelsAndFilesAsTheRulesSay) {
  // The entry keeps the default version 2.5.0+40 next to version_v2, so the checks below also show
  // which of the two wins. Of the three channels just "play" holds a non-empty text.
  const json::Json document{
      {"version", "  2.5.0 "},
      {"channels", {{"play", "2.4.0"}, {"empty", ""}, {"number", 3}}},
      {"files", json::Json::array({file({{"version_v2", " 2.5.1+2 "},
                                         {"sha256", std::string(64, 'B')},
                                         {"versioned_url", "https://updates.korvelvpn.test/v/2.5.1/x.exe"}})})}};
  const std::optional<ReleaseManifest> m = ReleaseManifest::tryParse(document);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->version, "2.5.0");
  EXPECT_EQ(m->channels, (std::map<std::string, std::string>{{"play", "2.4.0"}}));
  EXPECT_EQ(m->versions.at("KorvelVPN-Setup.exe"), " 2.5.1+2 ") << "as published; the offer trims it";
  // `at` throws when the key is missing, which fails the test here instead of reading an absent
  // entry. The digest went in as upper-case B and is expected back in lower case.
  const ReleaseFile& f = m->files.at("KorvelVPN-Setup.exe");
  EXPECT_EQ(f.version, "2.5.1+2");
  EXPECT_EQ(f.sha256, std::string(64, 'b'));
  // The vector comparison fixes the order too: the versioned address comes first and the plain
  // `url` second.
  EXPECT_EQ(f.urls(), (std::vector<std::string>{"https://updates.korvelvpn.test/v/2.5.1/x.exe", f.url}));

  EXPECT_TRUE(ReleaseManifest::tryParse(json::Json{{"channels", {{"play", "1.0.0"}}}})) << "channels alone";
  // An empty object, an array and a bare string carry neither a version nor channels nor files,
  // and each must give an empty result.
  for (const json::Json& invalid : {json::Json::object(), json::Json::array(), json::Json("release")}) {
    EXPECT_FALSE(ReleaseManifest::tryParse(invalid)) << invalid.dump();
  }
}

class ReleaseSignatureTest : public ::testing::Test {
 protected:
  const ReleaseSigner& signer = ReleaseSigner::shared();
  const std::string manifest = R"({"files":[{"key":"KorvelVPN-Setup.exe","version":"2.5.0"}]})";
};

TEST_F(ReleaseSignatureTest, AcceptsOnlyTheExactBytesSignedByTheTrustedKey) {
  // Signing at the key's own creation time gives a known value, so signedAt can be compared
  // exactly and not against a moving clock.
  const std::string asc = signer.sign(manifest, signer.createdAt());
  const std::optional<ReleaseSignature::Verified> good = ReleaseSignature::verify(manifest, asc, signer.publicKey());
  ASSERT_TRUE(good);
  EXPECT_EQ(good->signedAt, signer.createdAt());

  std::string changed = manifest;
  // Index 10 is the brace that opens the first file object. Flipping its lowest bit turns it into
  // the letter z and leaves the length unchanged.
  changed[10] ^= 1;
  EXPECT_FALSE(ReleaseSignature::verify(changed, asc, signer.publicKey())) << "one byte changed";
  EXPECT_FALSE(ReleaseSignature::verify(manifest + "\n", asc, signer.publicKey())) << "a newline appended";
  EXPECT_FALSE(ReleaseSignature::verify(manifest, asc, ReleaseSignature::builtInPublicKey()))
      << "the product's key did not sign it";
  // A signer constructed here has a key of its own. Its signature is checked against the shared
  // signer's key, so a well-made signature from the wrong key must fail.
  const ReleaseSigner other;
  EXPECT_FALSE(ReleaseSignature::verify(manifest, other.sign(manifest), signer.publicKey())) << "another key";
  // This signature block has no closing line. Like the empty signature and the unreadable key
  // after it, it must give an empty result.
  EXPECT_FALSE(ReleaseSignature::verify(manifest, "-----BEGIN PGP SIGNATURE-----\n\nAAAA\n", signer.publicKey()));
  EXPECT_FALSE(ReleaseSignature::verify(manifest, "", signer.publicKey()));
  EXPECT_FALSE(ReleaseSignature::verify(manifest, asc, "not a key"));
}

TEST_F(ReleaseSignatureTest, RefusesWeakHashesAndKeysThatAreNotStrongRsa) {
  // Key and manifest are the same in this line and the next, so the hash alone decides: SHA1 is
  // refused and SHA512 passes.
  EXPECT_FALSE(ReleaseSignature::verify(manifest, signer.sign(manifest, 0, "SHA1"), signer.publicKey()));
  EXPECT_TRUE(ReleaseSignature::verify(manifest, signer.sign(manifest, 0, "SHA512"), signer.publicKey()));
  // Each signer below is checked against its own public key. The signature therefore belongs to
  // the trusted key, and the refusal has to come from the kind or size of that key.
  const ReleaseSigner small(2048);
  EXPECT_FALSE(ReleaseSignature::verify(manifest, small.sign(manifest), small.publicKey())) << "RSA below 3072 bits";
  const ReleaseSigner eddsa(0, "EDDSA");
  EXPECT_FALSE(ReleaseSignature::verify(manifest, eddsa.sign(manifest), eddsa.publicKey())) << "not RSA";
}

// The trusted key text in one armoured block holding both keys, as a keyring export makes it.
std::string oneBlockOfBoth(const ReleaseSigner& first, const ReleaseSigner& second) {
  // Both keys are imported into one key store and saved together, which is what puts them in a
  // single block. EXPECT is used throughout because gtest's ASSERT macros need a function that
  // returns void.
  rnp_ffi_t ffi = nullptr;
  EXPECT_EQ(rnp_ffi_create(&ffi, "GPG", "GPG"), RNP_SUCCESS);
  for (const std::string& key : {first.publicKey(), second.publicKey()}) {
    rnp_input_t input = nullptr;
    // The last argument, false, makes librnp read from the string's own memory. The string has to
    // outlive the input, which is destroyed at the end of each pass.
    EXPECT_EQ(rnp_input_from_memory(&input, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), false),
              RNP_SUCCESS);
    EXPECT_EQ(rnp_import_keys(ffi, input, RNP_LOAD_SAVE_PUBLIC_KEYS, nullptr), RNP_SUCCESS);
    rnp_input_destroy(input);
  }
  rnp_output_t memory = nullptr;
  rnp_output_t armour = nullptr;
  EXPECT_EQ(rnp_output_to_memory(&memory, 0), RNP_SUCCESS);
  EXPECT_EQ(rnp_output_to_armor(memory, &armour, "public key"), RNP_SUCCESS);
  EXPECT_EQ(rnp_save_keys(ffi, "GPG", armour, RNP_LOAD_SAVE_PUBLIC_KEYS), RNP_SUCCESS);
  // The armour layer writes into `memory`, so it is closed first. Its closing lines must have
  // arrived before the buffer is read.
  rnp_output_destroy(armour);
  std::uint8_t* buffer = nullptr;
  std::size_t length = 0;
  // With false the buffer stays owned by `memory`. The text is therefore copied out before that
  // output is destroyed.
  EXPECT_EQ(rnp_output_memory_get_buf(memory, &buffer, &length, false), RNP_SUCCESS);
  std::string text(reinterpret_cast<const char*>(buffer), length);
  rnp_output_destroy(memory);
  rnp_ffi_destroy(ffi);
  return text;
}

// A trusted key text that holds a second key trusts neither: not the one that signed, nor
// the one beside it.
TEST_F(ReleaseSignatureTest, AKeyTextHoldingTwoKeysTrustsNeither) {
  const ReleaseSigner other;
  const std::string asc = signer.sign(manifest);
  // The signer's key stands first in one text and second in another, so a check that looks at just
  // the first or the last key would be caught.
  const struct {
    const char* name;
    std::string keys;
  } cases[] = {
      {"two armoured blocks, the signer's first", signer.publicKey() + other.publicKey()},
      {"two armoured blocks, the signer's second", other.publicKey() + "\n" + signer.publicKey()},
      {"one armoured block with both keys", oneBlockOfBoth(signer, other)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the message of an earlier case from satisfying this one.
    // The message shows that the number of keys caused the refusal.
    log::ScopedLogCapture logs;
    EXPECT_FALSE(ReleaseSignature::verify(manifest, asc, c.keys));
    EXPECT_TRUE(logs.containsFragment("holds 2 keys instead of one"));
  }
  EXPECT_TRUE(ReleaseSignature::verify(manifest, asc, signer.publicKey())) << "the key alone still verifies";
}

TEST(ReleasePublicKey, TheBuiltInKeyIsTheProductsRsa4096Key) {
  const std::string& key = ReleaseSignature::builtInPublicKey();
  EXPECT_EQ(key.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0), 0u);
  EXPECT_EQ(key.find("PRIVATE"), std::string::npos);
  rnp_ffi_t ffi = nullptr;
  ASSERT_EQ(rnp_ffi_create(&ffi, "GPG", "GPG"), RNP_SUCCESS);
  rnp_input_t input = nullptr;
  ASSERT_EQ(rnp_input_from_memory(&input, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), false),
            RNP_SUCCESS);
  ASSERT_EQ(rnp_import_keys(ffi, input, RNP_LOAD_SAVE_PUBLIC_KEYS, nullptr), RNP_SUCCESS);
  rnp_key_handle_t handle = nullptr;
  // librnp reports success with a null handle when no key matches, so the handle needs its own
  // check.
  ASSERT_EQ(rnp_locate_key(ffi, "userid", "KorvelVPN release signing", &handle), RNP_SUCCESS);
  ASSERT_NE(handle, nullptr);
  std::uint32_t bits = 0;
  EXPECT_EQ(rnp_key_get_bits(handle, &bits), RNP_SUCCESS);
  EXPECT_EQ(bits, 4096u);
  // Starting from true, like `bits` starting from 0, means that a call which writes nothing can't
  // pass the check.
  bool secret = true;
  EXPECT_EQ(rnp_key_have_secret(handle, &secret), RNP_SUCCESS);
  EXPECT_FALSE(secret);
  rnp_key_handle_destroy(handle);
  rnp_input_destroy(input);
  rnp_ffi_destroy(ffi);
}

}  // namespace
}  // namespace korvel::app
