/*
 * Checks the key exchange layer without any connection: the encoding of offers, the choice of
 * algorithms, the derivation of keys and the server's extension info. The offer tests start from
 * one sample KexInit and change copies of it, so a case differs from a working negotiation just by
 * its own edit. Key derivation is checked against the hash chain rebuilt by hand with Sha256.
 * Refusals are told apart by their SshErrorKind: malformedMessage for cut-off bytes and
 * noCommonAlgorithm for a failed negotiation.
 */
#include "lib/ssh/kex.h"

#include "lib/crypto/sha256.h"
#include "lib/ssh/kex_ext_info.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/test_bytes.h"

#include <gtest/gtest.h>

namespace korvel::ssh {
namespace {

using testing::sequenceBytes;

// The client's side of an offer: it carries the client's strict marker, and the two cipher
// directions differ, so a mix-up of directions shows up in the results.
KexInit sampleInit() {
  KexInit init;
  init.cookie[0] = 9;
  init.kex = {"curve25519-sha256", "kex-strict-c-v00@openssh.com"};
  init.hostKey = {"ssh-ed25519", "rsa-sha2-512"};
  init.ciphersClientToServer = {"aes128-gcm@openssh.com", "chacha20-poly1305@openssh.com"};
  init.ciphersServerToClient = {"chacha20-poly1305@openssh.com"};
  init.compressionClientToServer = init.compressionServerToClient = {"none"};
  return init;
}

TEST(KexTest, KexInitRoundTrips) {
  KexInit init = sampleInit();
  init.firstKexPacketFollows = true;
  auto parsed = KexInit::parse(init.encode());
  ASSERT_TRUE(parsed) << parsed.error();
  // Comparing the encodings covers the fields that have no check of their own, such as the cookie
  // and the name lists.
  EXPECT_EQ(parsed->encode(), init.encode());
  EXPECT_TRUE(parsed->firstKexPacketFollows);
  EXPECT_TRUE(parsed->offersKex("kex-strict-c-v00@openssh.com"));
}

TEST(KexTest, KexInitParseRefusesTruncationAndTrailingBytes) {
  const Bytes good = sampleInit().encode();
  // One byte and ten bytes both end before the 16-byte cookie is complete; size() - 1 loses just
  // the last byte of the closing uint32, so even the final field must be read in full.
  for (std::size_t cut : {std::size_t{1}, std::size_t{10}, good.size() - 1}) {
    auto parsed = KexInit::parse(ByteView(good).first(cut));
    EXPECT_TRUE(isSsh(parsed.error(), SshErrorKind::malformedMessage)) << cut;
  }
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_FALSE(KexInit::parse(longer));
}

struct NegotiationCase {
  const char* name;
  // Edits two fresh offers in place just before they are negotiated. The three expected values
  // below are compared only when ok is true, so failing cases leave them empty.
  std::function<void(KexInit& client, KexInit& server)> change;
  bool ok;
  std::string hostKey;
  std::string cipherToServer;
  bool strict;
};

TEST(KexTest, NegotiationFollowsTheClientsPreference) {
  const NegotiationCase cases[] = {
      {"same lists", [](KexInit&, KexInit&) {}, true, "ssh-ed25519", "aes128-gcm@openssh.com", false},
      {"client order wins",
       [](KexInit&, KexInit& s) { s.ciphersClientToServer = {"chacha20-poly1305@openssh.com", "aes128-gcm@openssh.com"}; },
       true, "ssh-ed25519", "aes128-gcm@openssh.com", false},
      {"server lacks the first host key", [](KexInit&, KexInit& s) { s.hostKey = {"rsa-sha2-512"}; }, true,
       "rsa-sha2-512", "aes128-gcm@openssh.com", false},
      {"strict when both announce",
       [](KexInit&, KexInit& s) { s.kex = {"curve25519-sha256", "kex-strict-s-v00@openssh.com"}; }, true,
       "ssh-ed25519", "aes128-gcm@openssh.com", true},
      {"no common host key", [](KexInit&, KexInit& s) { s.hostKey = {"ecdsa-sha2-nistp256"}; }, false, "", "", false},
      {"no common cipher", [](KexInit&, KexInit& s) { s.ciphersClientToServer = {"aes128-ctr"}; }, false, "", "",
       false},
      {"markers are no key exchange",
       [](KexInit& c, KexInit& s) {
         // Both sides name the same string here, yet negotiation must fail: a strict marker sits
         // in the kex list but can't be chosen as a method.
         c.kex = {"kex-strict-s-v00@openssh.com"};
         s.kex = {"kex-strict-s-v00@openssh.com"};
       },
       false, "", "", false},
      {"compression other than none", [](KexInit&, KexInit& s) { s.compressionServerToClient = {"zlib"}; }, false,
       "", "", false},
  };
  for (const auto& c : cases) {
    KexInit client = sampleInit();
    KexInit server = sampleInit();
    // The sample carries the client's marker, which a server would not send, so the list is
    // replaced before the case's edit. Strict mode then stays off unless a case adds the server's
    // marker.
    server.kex = {"curve25519-sha256"};
    c.change(client, server);
    auto result = negotiate(client, server, true);
    ASSERT_EQ(result.ok(), c.ok) << c.name << ": " << result.error();
    if (!c.ok) {
      EXPECT_TRUE(isSsh(result.error(), SshErrorKind::noCommonAlgorithm)) << c.name;
      // A failed negotiation holds no result, so the dereferences below must not be reached.
      continue;
    }
    EXPECT_EQ(result->kex, "curve25519-sha256") << c.name;
    EXPECT_EQ(result->hostKey, c.hostKey) << c.name;
    EXPECT_EQ(result->cipherClientToServer, c.cipherToServer) << c.name;
    // None of the cases that succeed touch this direction, so its cipher stays the same while the
    // other direction's lists change.
    EXPECT_EQ(result->cipherServerToClient, "chacha20-poly1305@openssh.com") << c.name;
    EXPECT_EQ(result->strictKex, c.strict) << c.name;
  }
}

TEST(KexTest, StrictMarkersCountOnlyInTheFirstExchange) {
  KexInit client = sampleInit();
  KexInit server = sampleInit();
  server.kex = {"curve25519-sha256", "kex-strict-s-v00@openssh.com"};
  // The third argument says whether this is the connection's first exchange; with the same two
  // offers, it alone turns strict mode on or off.
  EXPECT_TRUE(negotiate(client, server, true)->strictKex);
  EXPECT_FALSE(negotiate(client, server, false)->strictKex);
}

TEST(KexTest, DeriveKeyChainsHashesPastOneDigest) {
  const Bytes secret = sequenceBytes(37);
  const Bytes hash = sequenceBytes(32, 100);
  const Bytes session = sequenceBytes(32, 200);
  // 64 bytes need two SHA-256 digests of 32 bytes, so the second half can come only from the
  // chaining step.
  const auto key = deriveKey(secret, hash, 'C', session, 64);

  const std::uint8_t letter = 'C';
  crypto::Sha256 h;
  h.update(secret).update(hash).update(ByteView(&letter, 1)).update(session);
  const auto k1 = h.finish();
  // The second block hashes the first digest in place of the letter and session id. The same
  // hasher is used again, which relies on finish() leaving it ready for a new message.
  h.update(secret).update(hash).update(k1);
  const auto k2 = h.finish();
  EXPECT_TRUE(std::equal(k1.begin(), k1.end(), key.data()));
  EXPECT_TRUE(std::equal(k2.begin(), k2.end(), key.data() + 32));

  // A 12-byte key is the front of the first digest: asking for less cuts the output and does not
  // change it.
  const auto shorter = deriveKey(secret, hash, 'C', session, 12);
  EXPECT_TRUE(std::equal(shorter.view().begin(), shorter.view().end(), key.data()));
  const auto otherLetter = deriveKey(secret, hash, 'D', session, 12);
  EXPECT_FALSE(std::equal(otherLetter.view().begin(), otherLetter.view().end(), shorter.data()));
}

TEST(KexTest, ServerExtInfoAnnouncesSignatureAlgorithms) {
  auto info = ExtInfo::parse(serverExtInfo());
  ASSERT_TRUE(info);
  auto algorithms = info->serverSigAlgs();
  ASSERT_TRUE(algorithms);
  // The comparison is of whole vectors, so a change in the order of the announced names fails as
  // well as a missing one.
  EXPECT_EQ(*algorithms, (std::vector<std::string>{"ssh-ed25519", "ecdsa-sha2-nistp256", "rsa-sha2-512",
                                                   "rsa-sha2-256"}));
}

}  // namespace
}  // namespace korvel::ssh
