/*
 * Signs a sample profile with a test root, verifies it, and checks what SSHConfigOf and SSHConfigs
 * derive from it. The fixture holds the clock, root and device key, and its verified() helper lets
 * a test edit the profile before it is signed. The tests then follow the primary node's settings,
 * the refusals shared by both functions, and the merging of further endpoints into a list without
 * repeated addresses.
 */
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"

#include "lib/crypto/secret_bytes.h"
#include "lib/ssh/signer.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/core/wire/code.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <gtest/gtest.h>

#include <functional>

// From a signed profile to the SSH settings of its nodes: who may have them at all, the
// device key check, and the further nodes.
namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;
namespace signing = testing::draxo_signing;

// A 32-byte seed filled with one value gives the same Ed25519 key on every call with that value,
// so a test can pick a matching or a different device key. ASSERT macros do not compile in a
// function that returns a value, so a failure is recorded and null is returned.
std::shared_ptr<ssh::Signer> deviceSigner(std::uint8_t fill) {
  auto signer = ssh::makeEd25519UserSigner(crypto::SecretBytes(crypto::Bytes(32, fill)));
  EXPECT_TRUE(signer) << signer.error();
  return signer ? std::shared_ptr<ssh::Signer>(*signer) : nullptr;
}

// GoogleTest builds a new fixture for each test, so the root is generated per test, while profiles
// made within one test share it.
class SshProfileConfigTest : public ::testing::Test {
 protected:
  // The sample profile (credential of seed 0x22) with `edit` applied, signed and verified.
  std::shared_ptr<const Profile> verified(const std::function<void(Profile&)>& edit = {}) {
    Profile profile = signing::sampleProfile(now);
    if (edit) edit(profile);
    // Edits must come before this step: a profile changed after signing would no longer match its
    // signature.
    const std::string envelope = signing::signProfile(root, profile).marshalJSON();
    auto got = VerifyProfile(crypto::asBytes(envelope), root.trust(), now);
    EXPECT_TRUE(got) << got.error();
    return got ? *got : nullptr;
  }

  const time::WallTime now = *time::parseRfc3339("2026-12-19T10:00:00.75Z");
  signing::TestTrustRoot root = signing::TestTrustRoot::generate("draxo-test-1");
  // Seed 0x22 is the one behind the sample profile's credential, so this key passes the device key
  // check, whereas the 0x33 key used below fails it.
  std::shared_ptr<ssh::Signer> device = deviceSigner(0x22);
};

TEST_F(SshProfileConfigTest, ThePrimaryNodeIsPinnedToItsHostKeyAndSignedForByTheDevice) {
  const auto profile = verified([](Profile& p) {
    p.Endpoint.IPv6 = "2001:db8::10";
    p.Endpoint.Port = 2222;
  });
  auto cfg = SSHConfigOf(profile, device, now);
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(cfg->Address, "192.0.2.10:2222");
  EXPECT_EQ(cfg->AlternateAddress, "[2001:db8::10]:2222");
  EXPECT_EQ(cfg->User, signing::kSampleUsername);
  EXPECT_EQ(cfg->Signer, device);
  EXPECT_EQ(cfg->HostKey.authorizedKeyText(), signing::sampleKeyLine(0x11));
  EXPECT_EQ(cfg->HostKeyAlgorithms, std::vector<std::string>{"ssh-ed25519"});
  // The caller's part stays empty.
  EXPECT_FALSE(cfg->DialContext);
  EXPECT_FALSE(cfg->AddressResult);
  EXPECT_FALSE(cfg->PipelinedAuth);
  EXPECT_FALSE(cfg->Fallback);
}

TEST_F(SshProfileConfigTest, NothingIsHandedOutWithoutAVerifiedLiveProfileAndTheDevicesOwnKey) {
  const auto good = verified();
  // The same profile, never through VerifyProfile.
  const auto unverified = std::make_shared<const Profile>(signing::sampleProfile(now));
  struct Case {
    const char* name;
    std::shared_ptr<const Profile> profile;
    std::shared_ptr<ssh::Signer> signer;
    time::WallTime at;
    std::string text;
  };
  const std::string denied = PolicyDenied.Error();
  // The expiry instant itself already counts as expired, while one nanosecond earlier is accepted
  // at the end of the test. In the last row, 24 h and 1.5 s past 11:00:00 prints as 11:00:01Z on
  // the next day: the message drops the fraction instead of rounding it.
  const Case cases[] = {
      {"no profile", nullptr, device, now, denied},
      {"not verified", unverified, device, now, denied},
      {"no signer", good, nullptr, now, denied},
      {"another device key", good, deviceSigner(0x33), now, "local device key does not match signed profile"},
      {"expired this instant", good, device, good->ExpiresAt,
       denied + " -- the profile expired at 2026-12-19T11:00:00Z and this machine's clock reads "
                "2026-12-19T11:00:00Z; check the system clock"},
      {"expired a day ago", good, device, good->ExpiresAt + 24h + 1500ms,
       denied + " -- the profile expired at 2026-12-19T11:00:00Z and this machine's clock reads "
                "2026-12-20T11:00:01Z; check the system clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto one = SSHConfigOf(c.profile, c.signer, c.at);
    auto all = SSHConfigs(c.profile, c.signer, c.at);
    ASSERT_FALSE(one);
    ASSERT_FALSE(all);
    EXPECT_EQ(one.error().message(), c.text);
    EXPECT_EQ(all.error().message(), c.text);
    // A key mismatch is an error of its own and carries no code, so callers can tell it from the
    // PolicyDenied refusals.
    if (c.text == "local device key does not match signed profile") {
      EXPECT_TRUE(runtime::is(one.error(), ErrDeviceKeyMismatch()));
      EXPECT_FALSE(codeOf(one.error()));
    } else {
      // Terminal for the callers: however it is worded, it is PolicyDenied.
      EXPECT_EQ(codeOf(one.error()), PolicyDenied);
    }
  }
  // The last moment before the expiry still dials.
  EXPECT_TRUE(SSHConfigOf(good, device, good->ExpiresAt - 1ns));
}

TEST_F(SshProfileConfigTest, FurtherNodesFollowThePrimaryOncePerAddress) {
  const std::string hostKey = signing::sampleKeyLine(0x44);
  struct Case {
    const char* name;
    std::vector<ProfileEndpoint> endpoints;
    std::vector<std::string> addresses;
  };
  const Case cases[] = {
      {"none", {}, {"192.0.2.10:22"}},
      {"the primary again", {{.Host = "192.0.2.10", .Port = 22, .HostKey = hostKey}}, {"192.0.2.10:22"}},
      {"the primary with its port left to the profile", {{.Host = "192.0.2.10", .HostKey = hostKey}},
       {"192.0.2.10:22"}},
      {"the primary's address with another IPv6 address",
       {{.Host = "192.0.2.10", .IPv6 = "2001:db8::20", .Port = 22, .HostKey = hostKey}},
       {"192.0.2.10:22"}},
      {"the primary's host on another port", {{.Host = "192.0.2.10", .Port = 443, .HostKey = hostKey}},
       {"192.0.2.10:22", "192.0.2.10:443"}},
      {"two nodes, one of them twice",
       {{.Host = "198.51.100.4", .HostKey = hostKey},
        {.Host = "2001:db8::30", .Port = 2222, .HostKey = hostKey},
        {.Host = "198.51.100.4", .Port = 22, .HostKey = signing::sampleKeyLine(0x55)}},
       {"192.0.2.10:22", "198.51.100.4:22", "[2001:db8::30]:2222"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto profile = verified([&](Profile& p) { p.Endpoints = c.endpoints; });
    auto configs = SSHConfigs(profile, device, now);
    ASSERT_TRUE(configs) << configs.error();
    std::vector<std::string> addresses;
    for (const SSHConfig& cfg : *configs) {
      addresses.push_back(cfg.Address);
      EXPECT_EQ(cfg.User, signing::kSampleUsername);
      EXPECT_EQ(cfg.Signer, device);
    }
    EXPECT_EQ(addresses, c.addresses);
    // The first one kept has its own host key: a later duplicate does not replace it.
    if (configs->size() > 1) {
      EXPECT_EQ((*configs)[1].HostKey.authorizedKeyText(), hostKey);
    }
  }
}

}  // namespace
}  // namespace korvel::core::draxo
