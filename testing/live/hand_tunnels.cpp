/*
 * Fetches VPN configurations from the backend and brings them up with standard tools in the client
 * namespace. The WireGuard path splits the text into what `wg` accepts and what must be set with
 * `ip`, then applies both in an order that keeps the endpoints reachable outside the tunnel. The
 * OpenVPN path writes the profile to a private folder and leaves addresses and routes to the
 * daemon. In both, start() hands out an object once its build succeeded, and the destructor also
 * cleans up after a build that failed midway.
 */
#include "testing/live/hand_tunnels.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/wgconf/config_text.h"
#include "lib/wgconf/endpoint.h"
#include "testing/netns/command.h"
#include "testing/world/openvpn_daemon.h"

namespace korvel::testing::live {

namespace fs = std::filesystem;
using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr auto kOpenVpnStart = std::chrono::seconds(30);
// A configuration answer is a few kilobytes.
constexpr std::size_t kAnswerLimit = 1024 * 1024;

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

// The interface keys wg-quick takes for itself; `wg setconf` refuses them.
bool quickOnly(std::string_view key) {
  // The match is exact against lowercase names, so keys must arrive in lowercase.
  for (const char* k : {"address", "dns", "mtu", "table", "preup", "postup", "predown", "postdown", "saveconfig"}) {
    if (key == k) return true;
  }
  return false;
}

// "dst via gw dev link" of the route `address` takes now, as `ip route get` says it.
std::optional<std::string> routeNow(const netns::NetworkNamespace& ns, const std::string& address) {
  const netns::CommandResult r = ns.ip({"-4", "route", "get", address});
  if (!r.ok()) return std::nullopt;
  std::vector<std::string_view> words;
  for (std::string_view w : text::split(text::trim(r.output), ' ')) {
    if (!w.empty()) words.push_back(w);
  }
  std::string via, dev;
  // Each keyword's value is the word after it: "A via G dev L src S" gives "A/32 via G dev L". A
  // directly connected address has no "via", and the part is left out.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "via") via = words[i + 1];
    if (words[i] == "dev") dev = words[i + 1];
  }
  if (dev.empty()) return std::nullopt;
  return address + "/32" + (via.empty() ? "" : " via " + via) + " dev " + dev;
}

}  // namespace

runtime::Result<std::string> servedArtefact(const world::World& world, const std::string& service,
                                            const std::string& protocol, const std::string& kind) {
  const std::string url = "https://" + world.backendAddress() + "/services/" + service +
                          "/configuration?protocol=" + protocol;
  // curl's own limit of 20 s ends before the 30 s of exec, so a slow backend is reported in curl's
  // words. An HTTP error status does not make curl fail here; its body is caught by the check for
  // "data" below.
  const netns::CommandResult fetched = world.network().client().exec(
      {"curl", "--silent", "--show-error", "--max-time", "20", "--cacert", world.caFile(), url},
      std::chrono::seconds(30));
  if (!fetched.ok()) return failure("cannot fetch " + url + ": " + fetched.output);
  const std::optional<json::Json> answer = json::readBounded(fetched.output, kAnswerLimit);
  if (!answer || !answer->is_object() || !answer->contains("data") || !(*answer)["data"].is_object()) {
    return failure(url + " answered no service");
  }
  const json::Json& data = (*answer)["data"];
  for (const json::Json& entry : data.value("protocols", json::Json::array())) {
    // The entry's id is lowered but `protocol` is not, so callers must pass it in lowercase.
    if (!entry.is_object() || text::asciiLower(entry.value("id", std::string())) != protocol) continue;
    const json::Json artefacts = entry.value("artefacts", json::Json::object());
    // The first entry with the right id decides: if it lacks the artefact, the search ends in the
    // error below.
    if (!artefacts.is_object() || !artefacts.contains(kind) || !artefacts[kind].is_string()) break;
    const auto bytes = crypto::base64Decode(artefacts[kind].get<std::string>());
    if (!bytes) return failure(url + ": " + kind + " is no base64");
    return std::string(bytes->begin(), bytes->end());
  }
  return failure(url + " carries no " + kind + " for " + protocol);
}

runtime::Result<std::unique_ptr<HandWireGuard>> HandWireGuard::start(const world::World& world,
                                                                     const std::string& config) {
  std::unique_ptr<HandWireGuard> tunnel(new HandWireGuard(world));
  // On failure the destructor removes the interface and the host routes added up to that point.
  if (Error e = tunnel->build(config)) return e;
  return tunnel;
}

Error HandWireGuard::build(const std::string& config) {
  const std::optional<wgconf::ConfigText> read = wgconf::readConfigText(config);
  if (!read) return failure("the WireGuard configuration is too long");
  std::string stripped;
  std::vector<std::string> addresses;
  std::vector<std::string> allowed;
  std::vector<std::string> endpoints;
  std::string mtu = "1420";
  // Unset at first, so even peer 0 differs from it and gets its [Peer] header.
  std::optional<std::size_t> peer;
  bool inInterface = false;
  for (const wgconf::Entry& entry : read->entries) {
    const std::string value(entry.value);
    if (entry.section == wgconf::Section::interface) {
      if (!inInterface) stripped += "[Interface]\n";
      inInterface = true;
      if (entry.key == "address") {
        for (std::string_view a : text::split(value, ',')) addresses.emplace_back(text::trim(a));
      } else if (entry.key == "mtu") {
        mtu = value;
      }
      // Address and MTU were picked up above and are applied with `ip` later; the remaining
      // wg-quick keys, DNS among them, are dropped.
      if (!quickOnly(entry.key)) stripped += entry.key + " = " + value + "\n";
    } else if (entry.section == wgconf::Section::peer) {
      if (peer != entry.peer) stripped += "\n[Peer]\n";
      peer = entry.peer;
      if (entry.key == "allowedips") {
        for (std::string_view a : text::split(value, ',')) allowed.emplace_back(text::trim(a));
      } else if (entry.key == "endpoint") {
        const auto parts = wgconf::splitEndpoint(value);
        if (parts) endpoints.emplace_back(parts->host);
      }
      stripped += entry.key + " = " + value + "\n";
    }
  }
  const netns::NetworkNamespace& client = _world.network().client();
  // The endpoints' routes as they are before the tunnel's routes come.
  std::vector<std::string> hostRoutes;
  // Every lookup happens before the first change, so an endpoint without a route fails the build
  // with the namespace untouched.
  for (const std::string& endpoint : endpoints) {
    const std::optional<std::string> route = routeNow(client, endpoint);
    if (!route) return failure("no route to the endpoint " + endpoint);
    hostRoutes.push_back(*route);
  }

  auto link = world::WireGuardLink::create(client, world::uniqueLinkName("kvhw", _world.settings().prefix));
  if (!link) return link.error();
  _link = std::move(*link);
  if (Error e = _link->setConfig(stripped)) return e;
  const std::string& dev = _link->name();
  std::vector<std::string> lines;
  for (const std::string& a : addresses) lines.push_back("addr add " + a + " dev " + dev);
  // The link comes up before the routes below, which the kernel refuses on an interface that is
  // down.
  lines.push_back("link set " + dev + " mtu " + mtu + " up");
  if (Error e = client.ipBatch(lines)) return e;
  // These must be in place before the allowed prefixes: otherwise the encrypted packets to the
  // endpoint would themselves be routed into the tunnel. Each is recorded once its own add
  // succeeded, so the destructor deletes just the routes this object added.
  for (const std::string& route : hostRoutes) {
    if (Error e = client.ipBatch({"route add " + route})) return e;
    _hostRoutes.push_back(route);
  }
  lines.clear();
  for (const std::string& prefix : allowed) {
    // Two /1 routes are more specific than the existing default and win without replacing it, so
    // the old default applies again once the interface is gone. An endpoint's /32 is more specific
    // still and keeps its earlier path.
    if (prefix == "0.0.0.0/0") {
      lines.push_back("route add 0.0.0.0/1 dev " + dev);
      lines.push_back("route add 128.0.0.0/1 dev " + dev);
    } else if (prefix == "::/0") {
      lines.push_back("route add ::/1 dev " + dev);
      lines.push_back("route add 8000::/1 dev " + dev);
    } else {
      lines.push_back("route add " + prefix + " dev " + dev);
    }
  }
  return client.ipBatch(lines);
}

HandWireGuard::~HandWireGuard() {
  const netns::NetworkNamespace& client = _world.network().client();
  // The host routes run over another interface and would survive the tunnel's. A saved line is
  // split into words because `ip` takes them as separate arguments.
  for (const std::string& route : _hostRoutes) {
    std::vector<std::string> args{"route", "del"};
    for (std::string_view w : text::split(route, ' ')) args.emplace_back(w);
    client.ip(args);
  }
  // The tunnel's routes go with its interface.
  _link.reset();
}

runtime::Result<std::unique_ptr<HandOpenVpn>> HandOpenVpn::start(const world::World& world,
                                                                 const std::string& profile) {
  std::unique_ptr<HandOpenVpn> tunnel(new HandOpenVpn());
  if (Error e = tunnel->build(world, profile)) return e;
  return tunnel;
}

Error HandOpenVpn::build(const world::World& world, const std::string& profile) {
  std::string folder = "/tmp/korvel-hand-openvpn-XXXXXX";
  // mkdtemp replaces the X's in the string itself and makes the folder accessible to its owner
  // alone.
  if (::mkdtemp(folder.data()) == nullptr) return failure("cannot make a folder for the profile");
  // Stored right away, so that the destructor removes the folder whichever later step fails.
  _folder = folder;
  const std::string file = folder + "/client.ovpn";
  // Mode 0600 because a profile may carry private keys.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot make " + file + ": " + std::strerror(errno));
  // A short write counts as a failure, so openvpn is not started on a truncated profile.
  const bool written = ::write(fd, profile.data(), profile.size()) == static_cast<ssize_t>(profile.size());
  ::close(fd);
  if (!written) return failure("cannot write " + file);
  // The device options follow --config and so override the profile's own. The device name is
  // fixed, so one such tunnel at a time fits in the namespace. The log path appears twice: for
  // openvpn to write, and for startOpenVpn.
  auto program = world::startOpenVpn(world.network().client(),
                                     {"--config", file, "--dev", kDevice, "--dev-type", "tun", "--log",
                                      folder + "/openvpn.log", "--verb", "3"},
                                     folder + "/openvpn.log", kOpenVpnStart, "openvpn");
  if (!program) return program.error();
  _program = std::move(*program);
  return {};
}

std::string HandOpenVpn::log() const { return _folder.empty() ? std::string() : world::readOpenVpnFile(_folder + "/openvpn.log"); }

HandOpenVpn::~HandOpenVpn() {
  // SIGTERM: openvpn takes its routes and its interface away as it ends.
  _program.reset();
  // The error_code form reports trouble without throwing, which a destructor must not do. The
  // folder goes after the program, whose log lies in it.
  std::error_code ignored;
  if (!_folder.empty()) fs::remove_all(_folder, ignored);
}

}  // namespace korvel::testing::live
