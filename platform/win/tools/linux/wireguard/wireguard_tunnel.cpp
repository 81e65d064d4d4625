/*
 * Brings a WireGuard tunnel up from a configuration file and takes it down again. installTunnel
 * does its checks first (name, file, configuration, no link of that name) and only then lets
 * Install change the system; Install notes in Made what it has done, so that a failing step can
 * take it back. uninstallTunnel shares no memory with the install: it finds the tunnel by its name
 * and the endpoint routes by their protocol number. Failures travel as text, and an empty string
 * means success.
 */
#include "platform/win/tools/linux/wireguard/wireguard_tunnel.h"

#include <linux/rtnetlink.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "lib/rtnl/connection.h"
#include "lib/wgconf/config_text.h"
#include "lib/process/run_program.h"
#include "platform/win/tools/linux/tunnel_dns.h"
#include "platform/win/tools/linux/wireguard/tunnel_daemons.h"
#include "platform/win/tools/linux/wireguard/userspace_device.h"
#include "platform/win/tools/linux/wireguard/wireguard_setup.h"

namespace korvel::platform::win::tools {

namespace {

using netstack::IpAddress;

// The file's text; nullopt when it cannot be read or is larger than a configuration may be.
std::optional<std::string> readBounded(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > wgconf::kMaxTextBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the size just seen makes growth visible: for a file of 300 bytes, a read
  // that yields 301 means it grew, and the text is refused rather than cut. A file that shrank
  // gives its shorter text.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > size) return std::nullopt;  // it grew while being read
  return text;
}

// The endpoint's first address; an address literal as it is.
std::optional<IpAddress> resolve(const std::string& host) {
  // A literal needs no query, so such endpoints work without name resolution.
  if (auto literal = IpAddress::parse(host)) return literal;
  addrinfo hints{};
  // One socket type keeps getaddrinfo from listing each address once per type. The family stays
  // open, so the first answer may be IPv4 or IPv6.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  std::optional<IpAddress> address;
  char text[NI_MAXHOST];
  if (::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
    // The numeric text of a link-local IPv6 address can end in a zone such as "%eth0", which is
    // not part of the address.
    address = IpAddress::parseIgnoringZone(text);
  }
  ::freeaddrinfo(found);
  return address;
}

// The link of that name; nullopt also when the links cannot be listed.
std::optional<rtnl::Link> linkNamed(rtnl::Connection& rt, const std::string& name) {
  auto link = rt.linkNamed(name);
  return link.ok() ? std::move(link.value) : std::nullopt;
}

// What an install made so far, undone in reverse on failure.
struct Made {
  // Addresses and tunnel routes are not noted, since they go when the link is deleted; endpoint
  // routes leave through other interfaces and must be removed one by one.
  bool link = false;
  bool dns = false;
  std::vector<rtnl::Route> endpointRoutes;
};

// One install of one tunnel: run is meant to be called once per object, as _made starts empty and
// only grows. The paths and the connection are held by reference and must outlive it.
class Install {
 public:
  Install(const ToolPaths& paths, rtnl::Connection& rt, std::string name)
      : _paths(paths), _rt(rt), _name(std::move(name)) {}

  std::string run(const WireGuardSetup& setup) {
    const auto endpointRoutes = routesToEndpoints(setup);
    // No undo here: makeLink leaves no link behind when it fails, and nothing else has been made
    // yet.
    if (std::string failure = makeLink(); !failure.empty()) return failure;
    const std::vector<std::string> setconf = {_paths.wg, "setconf", _name, "/dev/stdin"};
    if (const auto r = process::runProgram(setconf, setup.deviceText); !r.ok()) {
      return undo(process::describe(setconf, r));
    }
    const auto link = linkNamed(_rt, _name);
    if (!link) return undo("the interface " + _name + " is gone");
    if (auto s = _rt.setLinkMtu(link->index, setup.mtu.value_or(kDefaultMtu)); !s.ok()) {
      return undo("cannot set the MTU: " + s.text);
    }
    for (const auto& prefix : setup.addresses) {
      const auto s = _rt.addAddress({.index = link->index, .local = prefix.address, .prefixLength = prefix.length});
      // An address that is there already is what was wanted, so it does not fail the install; the
      // routes below are treated alike.
      if (!s.ok() && s.failure != rtnl::Failure::exists) {
        return undo("cannot add the address " + prefix.toString() + ": " + s.text);
      }
    }
    // The link has to be up before the routes, because the kernel refuses a route through an
    // interface that is down.
    if (auto s = _rt.setLinkUp(link->index, true); !s.ok()) return undo("cannot bring " + _name + " up: " + s.text);
    // The endpoint routes come before the tunnel's, so there is no moment in which encrypted
    // packets to a peer would be routed back into the tunnel.
    for (const auto& route : endpointRoutes) {
      const auto s = _rt.addRoute(route);
      if (s.ok()) {
        // Only a route added here is noted; one that existed before stays when the install is
        // undone.
        _made.endpointRoutes.push_back(route);
      } else if (s.failure != rtnl::Failure::exists) {
        return undo("cannot route the endpoint " + route.destination.toString() + ": " + s.text);
      }
    }
    for (const auto& prefix : routesForAllowedIps(setup.allowedIps)) {
      const auto s = _rt.addRoute(
          {.destination = prefix.address, .prefixLength = prefix.length, .outputIndex = link->index});
      if (!s.ok() && s.failure != rtnl::Failure::exists) {
        return undo("cannot route " + prefix.toString() + " on the tunnel: " + s.text);
      }
    }
    // The tunnel's DNS, as the Windows tool sets it on its adapter; it goes with the tunnel.
    _made.dns = true;
    // The flag is set before the call, so settings applied only in part are restored too.
    const auto dns = applyTunnelDns(TunnelDnsPlace::fromEnvironment(), _name, setup.dns);
    if (!dns.failure.empty()) return undo(dns.failure);
    // Skipped DNS settings leave the tunnel up and only give a message, and that only when the
    // file asked for DNS at all.
    if (!dns.skipped.empty() && !setup.dns.empty()) std::fprintf(stderr, "wireguard.exe: %s\n", dns.skipped.c_str());
    return {};
  }

 private:
  // Each endpoint's host route through the route it has now; none for an endpoint that does
  // not resolve, has no route (WireGuard waits for it) or lies on this machine.
  std::vector<rtnl::Route> routesToEndpoints(const WireGuardSetup& setup) {
    std::vector<rtnl::Route> routes;
    for (const std::string& host : setup.endpointHosts) {
      const auto address = resolve(host);
      if (!address) continue;
      const auto best = _rt.lookup(*address);
      // RTN_UNICAST leaves out local destinations as well as unreachable and blackhole routes,
      // none of which has a next hop to copy.
      if (!best.ok() || best.value.type != RTN_UNICAST || best.value.outputIndex == 0) continue;
      rtnl::Route route{.destination = *address,
                        .prefixLength = static_cast<std::uint8_t>(address->size() * 8),
                        .gateway = best.value.gateway,
                        .outputIndex = best.value.outputIndex,
                        .priority = kEndpointRouteMetric,
                        .protocol = kEndpointRouteProtocol};
      // Two peers behind one host, or two names with one address, need a single route.
      bool listed = false;
      for (const auto& other : routes) listed = listed || other.destination == route.destination;
      if (!listed) routes.push_back(route);
    }
    return routes;
  }

  // Tries the kernel's WireGuard first and takes any failure of that command as the sign to use
  // the daemon. The control folder must be entered before the daemon starts; the move applies to
  // this process, so the wg that run starts later finds the socket.
  std::string makeLink() {
    const std::vector<std::string> kernel = {_paths.ip, "link", "add", "name", _name, "type", "wireguard"};
    if (process::runProgram(kernel).ok()) {
      _made.link = true;
      return {};
    }
    if (std::string failure = enterPrivateControlFolder(); !failure.empty()) return failure;
    if (std::string failure = startUserspaceDevice(_paths, _name); !failure.empty()) return failure;
    _made.link = true;
    return {};
  }

  // Hands the reason back unchanged, so that callers can write "return undo(...)". The results of
  // the steps are ignored: the first failure is the one reported. DNS goes first, while the link
  // still exists.
  std::string undo(const std::string& failure) {
    if (_made.dns) restoreTunnelDns(TunnelDnsPlace::fromEnvironment(), _name);
    for (auto it = _made.endpointRoutes.rbegin(); it != _made.endpointRoutes.rend(); ++it) _rt.deleteRoute(*it);
    if (_made.link) {
      process::runProgram({_paths.ip, "link", "del", "dev", _name});
      awaitDaemonsEnded(_name);
    }
    return failure;
  }

  const ToolPaths& _paths;
  rtnl::Connection& _rt;
  std::string _name;
  Made _made;
};

}  // namespace

// The kernel's limit is 16 bytes with the terminating zero, hence 15. Without '/' and the names
// "." and "..", the name stays a single component in paths such as the control socket's.
bool validTunnelName(const std::string& name) {
  if (name.empty() || name.size() > 15) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '=' || c == '+' || c == '.' || c == '-';
    if (!allowed) return false;
  }
  return name != "." && name != "..";
}

std::string installTunnel(const ToolPaths& paths, const std::string& configPath) {
  // Only the last extension is cut: "/etc/wg.home.conf" names the tunnel "wg.home".
  const std::string name = std::filesystem::path(configPath).stem().string();
  if (!validTunnelName(name)) return "\"" + name + "\" cannot name a tunnel";
  const auto text = readBounded(configPath);
  if (!text) return "cannot read " + configPath;
  auto setup = readWireGuardSetup(*text);
  if (!setup) return "the configuration is invalid: " + setup.error().message();
  auto opened = rtnl::Connection::open();
  if (!opened.ok()) return "cannot open the route table: " + opened.status.text;
  rtnl::Connection& rt = *opened.value;
  // Checked before Install exists, so a found link is never one that undo could delete.
  if (linkNamed(rt, name)) return "a tunnel named " + name + " exists already";
  Install install(paths, rt, name);
  return install.run(*setup);
}

// Goes on after a failed step, to remove as much as possible; of several failures the last one is
// returned. A tunnel that does not exist passes through all steps.
std::string uninstallTunnel(const ToolPaths& paths, const std::string& name) {
  if (!validTunnelName(name)) return "\"" + name + "\" cannot name a tunnel";
  auto opened = rtnl::Connection::open();
  if (!opened.ok()) return "cannot open the route table: " + opened.status.text;
  rtnl::Connection& rt = *opened.value;
  // The earlier DNS first, while resolved still knows the link.
  std::string failure = restoreTunnelDns(TunnelDnsPlace::fromEnvironment(), name);
  for (const auto version : {netstack::IpVersion::v4, netstack::IpVersion::v6}) {
    auto routes = rt.routes(version);
    if (!routes.ok()) {
      failure = "cannot list the routes: " + routes.status.text;
      continue;
    }
    for (const auto& route : routes.value) {
      if (route.protocol != kEndpointRouteProtocol) continue;
      // A route that vanished between the listing and this call counts as deleted.
      if (auto s = rt.deleteRoute(route); !s.ok() && s.failure != rtnl::Failure::notFound) {
        failure = "cannot delete the route to " + route.destination.toString() + ": " + s.text;
      }
    }
  }
  if (linkNamed(rt, name)) {
    const std::vector<std::string> del = {paths.ip, "link", "del", "dev", name};
    // The command's failure matters only if the link is still there; something else may have
    // removed it since the check above.
    if (const auto r = process::runProgram(del); !r.ok() && linkNamed(rt, name)) {
      failure = process::describe(del, r);
    }
  }
  // Waits even when no link was found, as a daemon may still be ending after its interface has
  // gone.
  awaitDaemonsEnded(name);
  return failure;
}

}  // namespace korvel::platform::win::tools
