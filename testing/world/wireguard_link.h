#pragma once

// A WireGuard interface of the test harnesses in a network namespace, made as Debian's
// tools make one: the kernel's WireGuard when `ip link add ... type wireguard` works, else
// Debian's wireguard-go in the foreground inside the namespace (its process kept, for the
// CPU it spends). Its keys and peers go in with `wg setconf` from a text on standard input,
// so no key lies on disk. Deleting the interface (the object going) ends the daemon.
//
// wireguard-go keeps its control socket in /var/run/wireguard/<name>.sock, which every
// namespace shares: an interface name must be unique on the machine, not only in its
// namespace (uniqueLinkName).
//
//   auto keys = makeWireGuardKeys();
//   auto link = WireGuardLink::create(provider, "kvwg-1a2b3c4d");
//   (*link)->setConfig("[Interface]\nPrivateKey = ...\nListenPort = 51820\n[Peer]\n...");

#include <sys/types.h>

#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"
#include "testing/world/namespace_daemon.h"

namespace korvel::testing::world {

struct WireGuardKeys {
  std::string privateKey;  // base64, as `wg genkey` prints it
  std::string publicKey;
};

// Why no WireGuard interface can be made on this machine (its programs missing), or empty.
std::string wireGuardUnavailable();
// A fresh key pair from `wg genkey` and `wg pubkey`.
runtime::Result<WireGuardKeys> makeWireGuardKeys();
// `stem` followed by a short digest of `unique` (at most 15 characters in all): the same
// for the same inputs, different for worlds of different prefixes.
std::string uniqueLinkName(const std::string& stem, const std::string& unique);

class WireGuardLink {
 public:
  // The interface `name` in `ns`, down and without addresses; wireguard-go only when the
  // kernel's WireGuard is not there.
  static runtime::Result<std::unique_ptr<WireGuardLink>> create(const netns::NetworkNamespace& ns,
                                                                const std::string& name);
  ~WireGuardLink();
  WireGuardLink(const WireGuardLink&) = delete;
  WireGuardLink& operator=(const WireGuardLink&) = delete;

  // `wg setconf <name>` with this text (the format `wg` reads: no Address, DNS or MTU).
  runtime::Error setConfig(const std::string& configText) const;
  const std::string& name() const { return _name; }
  // wireguard-go's process; -1 on the kernel's WireGuard.
  pid_t daemonPid() const { return _daemon ? _daemon->pid() : -1; }

 private:
  WireGuardLink(const netns::NetworkNamespace& ns, std::string name) : _ns(ns), _name(std::move(name)) {}

  const netns::NetworkNamespace& _ns;
  std::string _name;
  std::unique_ptr<NamespaceDaemon> _daemon;
};

}  // namespace korvel::testing::world
