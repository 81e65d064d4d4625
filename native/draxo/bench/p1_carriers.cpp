#include "native/draxo/bench/p1_carriers.h"

#include "lib/crypto/hex.h"
#include "lib/crypto/secure_memory.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/text/trim.h"
#include "lib/time/system_clock.h"
#include "native/draxo/sshcarrier/carriers/build_carriers.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "native/draxo/sshcarrier/ports/carrier_dial.h"
#include "native/draxo/sshcarrier/ports/port_lists.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/sshd/process.h"

#include <chrono>
#include <thread>

namespace korvel::core::bench {
namespace {

constexpr const char* kNodeHost = "192.0.2.10";
constexpr auto kStartupLimit = std::chrono::seconds(30);

// The carriers' network: the node's host, at the sshd's port, is the sshd on loopback;
// every other address and port is refused.
draxo::SSHDialFunc loopbackNetwork(runtime::Runtime& rt, std::uint16_t port) {
  auto tcp = std::make_shared<runtime::TcpDialer>(rt);
  return [tcp, port](runtime::CancelToken token, std::string, std::string address) {
    const auto split = runtime::splitHostPort(address);
    const bool routed = split && split->host == kNodeHost && split->port == std::to_string(port);
    return [](std::shared_ptr<runtime::TcpDialer> tcp, runtime::CancelToken token, bool routed,
              std::string target) -> asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> {
      if (!routed) co_return runtime::Error::make(runtime::ErrorKind::refused, "dial tcp: connection refused");
      co_return co_await tcp->dial(token, target);
    }(tcp, std::move(token), routed, "127.0.0.1:" + std::to_string(port));
  };
}

// What both kinds of pool start from: the device key as the tunnel signer, a verified
// profile naming the node, and its SSH settings going over the loopback network.
struct Prepared {
  std::shared_ptr<P1Carriers> made;
  std::shared_ptr<const draxo::Profile> profile;
  std::vector<draxo::SSHConfig> configs;
};

runtime::Result<Prepared> prepare(runtime::Runtime& rt, const NodeAccess& node) {
  const std::string seedText(text::trim(testing::sshd::readTextFile(node.seedFile)));
  auto seed = crypto::hexDecode(seedText);
  if (!seed || seed->size() != 32) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "no device key seed in " + node.seedFile);
  auto signer = pools::newTunnelSigner(*seed);
  crypto::secureZero(*seed);
  if (!signer) return signer.error();
  auto made = std::make_shared<P1Carriers>(P1Carriers{.tunnelCtx = runtime::CancelToken::background().withCancel(),
                                                      .signer = *signer});
  auto hostKey = ssh::parseSingleKey(testing::sshd::readTextFile(node.hostKeyFile));
  if (!hostKey) {
    made->close();
    return hostKey.error();
  }

  const time::WallTime now = time::SystemClock::instance().wallNow();
  const auto root = testing::draxo_signing::TestTrustRoot::generate("tun-bench-1");
  draxo::Profile profile = testing::draxo_signing::sampleProfile(now);
  profile.Endpoint.Host = kNodeHost;
  profile.Endpoint.Port = node.port;
  profile.Endpoint.HostKey = hostKey->authorizedKeyText();
  profile.Credential.PublicKey = (*signer)->publicKey().authorizedKeyText();
  const std::string envelope = testing::draxo_signing::signProfile(root, profile).marshalJSON();
  auto verified = draxo::VerifyProfile(crypto::asBytes(envelope), root.trust(), now);
  if (!verified) {
    made->close();
    return verified.error();
  }
  auto configs = draxo::SSHConfigs(*verified, *signer, now);
  if (!configs) {
    made->close();
    return configs.error();
  }
  // Only the profile's port: the benchmark measures carrying, not the port search.
  ports::SetCarrierFallbackPorts("");
  auto carrierDial = ports::carrierDialWithFallbackCtx(rt, loopbackNetwork(rt, node.port), made->tunnelCtx.token);
  for (auto& cfg : *configs) {
    cfg.User = node.user;
    cfg.DialContext = carrierDial;
  }
  return Prepared{.made = std::move(made), .profile = *verified, .configs = std::move(*configs)};
}

}  // namespace

void P1Carriers::close() {
  if (carriers) carriers->Close();
  tunnelCtx.cancel();
  if (signer) signer->close();
}

runtime::Result<std::shared_ptr<P1Carriers>> buildP1Carriers(runtime::Runtime& rt, const NodeAccess& node) {
  auto prepared = prepare(rt, node);
  if (!prepared) return prepared.error();
  carriers::CarrierStart start;
  start.rt = &rt;
  start.tunnelCtx = prepared->made->tunnelCtx.token;
  start.profile = prepared->profile;
  start.configs = std::move(prepared->configs);
  start.kind = carriers::StartKind::draxo1;
  auto built = runtime::runBlocking(rt, carriers::buildCarriers(std::move(start)));
  if (!built) {
    prepared->made->close();
    return built.error();
  }
  prepared->made->carriers = std::move(*built);
  return prepared->made;
}

runtime::Result<std::shared_ptr<P1Carriers>> buildSizedP1Pool(runtime::Runtime& rt, const NodeAccess& node,
                                                              PoolSize size) {
  auto prepared = prepare(rt, node);
  if (!prepared) return prepared.error();
  const draxo::SSHConfig cfg = prepared->configs.front();
  draxo::Options options;
  options.Limits = prepared->profile->Limits();
  runtime::Runtime* on = &rt;
  const int channels = size.channels;
  pools::SlotDialFunc dial = [on, cfg, options, channels](runtime::CancelToken ctx, int) {
    return draxo::DialSSHChannels(*on, std::move(ctx), cfg, options, channels);
  };
  auto pool = runtime::runBlocking(rt, pools::newPoolWithStartupTimeout(rt, prepared->made->tunnelCtx.token, size.slots,
                                                                        std::move(dial), kStartupLimit));
  if (!pool) {
    prepared->made->close();
    return pool.error();
  }
  prepared->made->carriers = *pool;
  const auto want = static_cast<std::size_t>(size.slots * size.channels);
  const auto deadline = std::chrono::steady_clock::now() + kStartupLimit;
  while ((*pool)->Count() < want && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if ((*pool)->Count() < want) {
    prepared->made->close();
    return runtime::Error::make(runtime::ErrorKind::deadlineExceeded, "pool of " + std::to_string(want) + " carriers has only " +
                                                                 std::to_string((*pool)->Count()) + " up");
  }
  return prepared->made;
}

}  // namespace korvel::core::bench
