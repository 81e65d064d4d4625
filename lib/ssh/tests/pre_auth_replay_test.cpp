// Runs the fuzz entry point on seeded random inputs and on mutations of valid messages,
// so that every build exercises the pre-authentication parsers (the libFuzzer target in
// lib/ssh/fuzz explores further when built with clang).
#include "lib/ssh/fuzz/pre_auth_target.h"

#include "lib/crypto/insecure_seeded_random.h"
#include "testing/support/fuzz_inputs.h"
#include "lib/ssh/host_key.h"

#include <gtest/gtest.h>

namespace korvel::ssh {
namespace {

// A few valid messages to mutate, each behind the selector byte of its parser.
std::vector<Bytes> seeds() {
  KexInit init;
  init.kex = {"curve25519-sha256", "kex-strict-s-v00@openssh.com"};
  init.hostKey = {"ssh-ed25519"};
  init.ciphersClientToServer = init.ciphersServerToClient = {"chacha20-poly1305@openssh.com"};
  init.compressionClientToServer = init.compressionServerToClient = {"none"};
  const Bytes kexInit = init.encode();

  auto withSelector = [](std::uint8_t selector, ByteView body) {
    Bytes out{selector};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  WireWriter handshake;
  handshake.string(kexInit).string(WireWriter().byte(31).string(Bytes(51)).string(Bytes(32, 9)).string(Bytes(83)).take());
  PacketSealer sealer(fuzz::kPacketLimit);
  Bytes packets;
  (void)sealer.seal(kexInit, packets);
  (void)sealer.seal(Bytes{2, 0, 0, 0, 0}, packets);
  return {
      withSelector(0, kexInit),
      withSelector(1, generateEd25519Signer()->publicKey().blob()),
      withSelector(2, packets),
      withSelector(5, handshake.bytes()),
      withSelector(6, handshake.bytes()),
      withSelector(4, serverExtInfo()),
      withSelector(7, crypto::toBytes("restrict,command=\"x\" " +
                                      generateEd25519Signer()->publicKey().authorizedKeyText("c"))),
  };
}

TEST(PreAuthReplayTest, SurvivesRandomAndMutatedInputs) {
  crypto::InsecureSeededRandom random(20261219);
  for (int i = 0; i < 3000; ++i) {
    Bytes input = random.bytes(random.uniform(300));
    fuzz::runPreAuthInput(input);
  }
  for (const Bytes& seed : seeds()) {
    fuzz::runPreAuthInput(seed);
    for (int i = 0; i < 400; ++i) {
      const Bytes input = korvel::testing::mutated(random, seed, 1);
      fuzz::runPreAuthInput(input);
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace korvel::ssh
