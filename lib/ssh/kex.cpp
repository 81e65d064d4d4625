#include "lib/ssh/kex.h"

#include "lib/crypto/sha256.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <algorithm>

namespace korvel::ssh {

namespace {

bool isMarker(std::string_view name) {
  return name == alg::kExtInfoClient || name == alg::kExtInfoServer || name == alg::kStrictKexClient ||
         name == alg::kStrictKexServer;
}

std::vector<std::string> withoutMarkers(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    if (!isMarker(name)) out.push_back(name);
  }
  return out;
}

runtime::Error noCommon(std::string_view what, const std::vector<std::string>& client,
                        const std::vector<std::string>& server) {
  return sshError(SshErrorKind::noCommonAlgorithm, "ssh: no common " + std::string(what) + " algorithm; client offered " +
                                                       joinNameList(client) + ", server offered " +
                                                       joinNameList(server));
}

}  // namespace

Bytes KexInit::encode() const {
  WireWriter w(512);
  w.byte(msg::kKexInit).raw(cookie);
  for (const auto* list : {&kex, &hostKey, &ciphersClientToServer, &ciphersServerToClient, &macsClientToServer,
                           &macsServerToClient, &compressionClientToServer, &compressionServerToClient,
                           &languagesClientToServer, &languagesServerToClient}) {
    w.nameList(*list);
  }
  w.boolean(firstKexPacketFollows).uint32(0);
  return w.take();
}

runtime::Result<KexInit> KexInit::parse(ByteView payload) {
  WireReader r(payload);
  KexInit init;
  if (r.byte() != msg::kKexInit) return sshError(SshErrorKind::malformedMessage, "ssh: not a KEXINIT");
  const ByteView cookie = r.raw(init.cookie.size());
  if (!r.failed()) std::copy(cookie.begin(), cookie.end(), init.cookie.begin());
  for (auto* list : {&init.kex, &init.hostKey, &init.ciphersClientToServer, &init.ciphersServerToClient,
                     &init.macsClientToServer, &init.macsServerToClient, &init.compressionClientToServer,
                     &init.compressionServerToClient, &init.languagesClientToServer,
                     &init.languagesServerToClient}) {
    *list = r.nameList();
  }
  init.firstKexPacketFollows = r.boolean();
  (void)r.uint32();  // reserved
  if (auto err = r.finish("KEXINIT")) return err;
  return init;
}

bool KexInit::offersKex(std::string_view name) const { return std::find(kex.begin(), kex.end(), name) != kex.end(); }

runtime::Result<NegotiatedAlgorithms> negotiate(const KexInit& client, const KexInit& server, bool firstExchange) {
  NegotiatedAlgorithms out;
  const auto clientKex = withoutMarkers(client.kex);
  const auto serverKex = withoutMarkers(server.kex);
  out.kex = chooseAlgorithm(clientKex, serverKex);
  if (out.kex.empty()) return noCommon("key exchange", clientKex, serverKex);
  out.hostKey = chooseAlgorithm(client.hostKey, server.hostKey);
  if (out.hostKey.empty()) return noCommon("host key", client.hostKey, server.hostKey);
  out.cipherClientToServer = chooseAlgorithm(client.ciphersClientToServer, server.ciphersClientToServer);
  if (out.cipherClientToServer.empty()) {
    return noCommon("client to server cipher", client.ciphersClientToServer, server.ciphersClientToServer);
  }
  out.cipherServerToClient = chooseAlgorithm(client.ciphersServerToClient, server.ciphersServerToClient);
  if (out.cipherServerToClient.empty()) {
    return noCommon("server to client cipher", client.ciphersServerToClient, server.ciphersServerToClient);
  }
  // Every cipher this transport implements is an AEAD one: no MAC is chosen.
  if (chooseAlgorithm(client.compressionClientToServer, server.compressionClientToServer) != alg::kCompressionNone) {
    return noCommon("compression", client.compressionClientToServer, server.compressionClientToServer);
  }
  if (chooseAlgorithm(client.compressionServerToClient, server.compressionServerToClient) != alg::kCompressionNone) {
    return noCommon("compression", client.compressionServerToClient, server.compressionServerToClient);
  }
  out.strictKex = firstExchange && client.offersKex(alg::kStrictKexClient) && server.offersKex(alg::kStrictKexServer);
  return out;
}

crypto::SecretBytes deriveKey(ByteView encodedSecret, ByteView exchangeHash, char letter, ByteView sessionId,
                              std::size_t size) {
  crypto::SecretBytes out(size);
  const std::uint8_t letterByte = static_cast<std::uint8_t>(letter);
  crypto::Sha256 hasher;
  hasher.update(encodedSecret).update(exchangeHash).update(ByteView(&letterByte, 1)).update(sessionId);
  crypto::Sha256Digest block = hasher.finish();
  std::size_t filled = 0;
  for (;;) {
    const std::size_t take = std::min(block.size(), size - filled);
    std::copy_n(block.begin(), take, out.data() + filled);
    filled += take;
    if (filled == size) break;
    hasher.update(encodedSecret).update(exchangeHash).update(ByteView(out.data(), filled));
    block = hasher.finish();
  }
  std::fill(block.begin(), block.end(), 0);
  return out;
}

}  // namespace korvel::ssh
