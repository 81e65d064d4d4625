/*
 * Creates a WireGuard interface in a given namespace, configures it through the wg tool and
 * deletes it when its object goes. WireGuardLink::create tries the kernel first and falls back to
 * a userspace daemon, which it must then wait for, because the interface appears some time after
 * the process starts. The helpers beside it make key pairs and short interface names for the
 * callers.
 */
#include "testing/world/wireguard_link.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "lib/crypto/sha256.h"
#include "lib/text/trim.h"
#include "testing/netns/command.h"
#include "testing/world/namespace_daemon.h"

namespace korvel::testing::world {

using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr const char* kWireGuardGo = "/usr/bin/wireguard-go";
constexpr const char* kWg = "/usr/bin/wg";
constexpr auto kDaemonStart = std::chrono::seconds(10);

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

}  // namespace

std::string wireGuardUnavailable() {
  if (::access(kWg, X_OK) != 0) return "wg is not installed (Debian package wireguard-tools)";
  if (::access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun";
  return {};
}

runtime::Result<WireGuardKeys> makeWireGuardKeys() {
  const netns::CommandResult key = netns::runCommand({kWg, "genkey"});
  if (!key.ok()) return failure(netns::describe({kWg, "genkey"}, key));
  // wg pubkey reads the private key from standard input, so the key does not show in a process's
  // arguments. The newline that genkey printed goes along with it; both keys are trimmed only for
  // the result.
  const netns::CommandResult pub = netns::runCommand({kWg, "pubkey"}, key.output);
  if (!pub.ok()) return failure(netns::describe({kWg, "pubkey"}, pub));
  return WireGuardKeys{std::string(text::trim(key.output)), std::string(text::trim(pub.output))};
}

std::string uniqueLinkName(const std::string& stem, const std::string& unique) {
  const std::string digest = crypto::sha256Hex(crypto::asBytes(unique));
  // Linux interface names hold at most 15 characters. The stem "kvwg" leaves room for 11, of which
  // 8 digest digits are used, 12 characters in all; a stem of 10 gets 5 digits; one of 15 or more
  // comes back whole without a digest.
  const std::size_t room = stem.size() < 15 ? 15 - stem.size() : 0;
  return stem + digest.substr(0, std::min<std::size_t>(room, 8));
}

runtime::Result<std::unique_ptr<WireGuardLink>> WireGuardLink::create(const netns::NetworkNamespace& ns,
                                                                      const std::string& name) {
  std::unique_ptr<WireGuardLink> link(new WireGuardLink(ns, name));
  if (ns.ip({"link", "add", "name", name, "type", "wireguard"}).ok()) return link;
  if (::access(kWireGuardGo, X_OK) != 0) {
    return failure("the kernel has no WireGuard and wireguard-go is not installed (Debian package wireguard-go)");
  }
  // In the foreground, so that its process is known; its log is off.
  auto daemon = NamespaceDaemon::start(ns, {kWireGuardGo, "-f", name});
  if (!daemon) return daemon.error();
  // Handed to the link before the wait, so an error return from the loop below lets the destructor
  // delete the interface and end the daemon.
  link->_daemon = std::move(*daemon);
  const auto end = std::chrono::steady_clock::now() + kDaemonStart;
  while (!ns.ip({"link", "show", "dev", name}).ok()) {
    if (std::chrono::steady_clock::now() > end || !link->_daemon->running()) {
      return failure("wireguard-go made no " + name + " in " + ns.name());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return link;
}

Error WireGuardLink::setConfig(const std::string& configText) const {
  const netns::CommandResult r =
      netns::runCommand({"ip", "netns", "exec", _ns.name(), kWg, "setconf", _name, "/dev/stdin"}, configText);
  // The text holds keys: the failure names the command and the tool's words only.
  return r.ok() ? Error() : failure("wg setconf " + _name + " in " + _ns.name() + ": " + r.output);
}

WireGuardLink::~WireGuardLink() {
  // The daemon ends when its interface goes; one that does not is ended with the object.
  _ns.ip({"link", "del", "dev", _name});
  if (_daemon) _daemon->endsWithin(std::chrono::seconds(5));
}

}  // namespace korvel::testing::world
