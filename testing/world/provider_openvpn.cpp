/*
 * Runs the provider's OpenVPN server and writes the profile a client needs to reach it. build()
 * issues the certificates, makes the shared tls-crypt key, writes the configuration, starts the
 * server and then sets up forwarding and the route back. What it keeps in _caPem, _client and
 * _tlsCryptKey is what clientProfile() later embeds, so a profile is complete only after a
 * successful start(). The destructor takes down as much as was set up.
 */
#include "testing/world/provider_openvpn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "testing/netns/command.h"
#include "testing/world/openvpn_daemon.h"

namespace korvel::testing::world {

namespace fs = std::filesystem;
using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

// The mode applies as the file is created, so a private key is never readable by others in
// between. An empty Error means success, which is why callers test it with `if (Error e = ...)`.
Error writePrivateFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot make " + path + ": " + std::strerror(errno));
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written ? Error() : failure("cannot write " + path);
}

// "255.255.255.0" of 24.
std::string netmaskOf(int prefixLength) {
  const std::uint32_t mask = prefixLength <= 0 ? 0 : ~std::uint32_t(0) << (32 - std::min(prefixLength, 32));
  return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 255) + "." +
         std::to_string((mask >> 8) & 255) + "." + std::to_string(mask & 255);
}

}  // namespace

// An empty text means that the server can run here.
std::string ProviderOpenVpn::unavailable() {
  if (::access(kOpenVpnProgram, X_OK) != 0) return "openvpn is not installed (Debian package openvpn)";
  if (::access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun";
  return {};
}

runtime::Result<std::unique_ptr<ProviderOpenVpn>> ProviderOpenVpn::start(const WorldNetwork& network,
                                                                         const WorldSettings& settings,
                                                                         const std::string& folder,
                                                                         const Authority& authority) {
  // The object exists before build() runs, so a failure halfway destroys it and its destructor
  // clears away what was already made.
  std::unique_ptr<ProviderOpenVpn> server(new ProviderOpenVpn(network, settings));
  server->_folder = folder;
  if (Error e = server->build(authority)) return e;
  return server;
}

Error ProviderOpenVpn::build(const Authority& authority) {
  const WorldSettings& s = _settings;
  std::error_code ec;
  fs::create_directories(_folder, ec);
  if (ec) return failure("cannot make " + _folder + ": " + ec.message());
  fs::permissions(_folder, fs::perms::owner_all, ec);

  _caPem = authority.certificatePem;
  backend::KeyPair server;
  try {
    // The server's certificate carries the address clients connect to; the device's is issued for
    // client use, which "remote-cert-tls client" below demands.
    server = authority.issue({.ipAddresses = {s.openVpnAddress}});
    _client = authority.issue({.commonName = s.openVpnService + " device", .client = true});
  } catch (const std::exception& e) {
    return failure(std::string("the OpenVPN certificates cannot be made: ") + e.what());
  }
  const std::string keyFile = _folder + "/tls-crypt.key";
  const netns::CommandResult made = netns::runCommand({kOpenVpnProgram, "--genkey", "secret", keyFile});
  if (!made.ok()) return failure(netns::describe({kOpenVpnProgram, "--genkey", "secret", keyFile}, made));
  // Both ends need this same key, so it is read back for the profile.
  _tlsCryptKey = readOpenVpnFile(keyFile);

  const std::string config = _folder + "/server.conf";
  const std::string log = _folder + "/server.log";
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"ca.pem", _caPem},
                                   {"server.pem", server.certificatePem}, {"server.key", server.privateKeyPem}}) {
    if (Error e = writePrivateFile(_folder + "/" + name, text)) return e;
  }
  std::ostringstream conf;
  conf << "server " << s.openVpnNetwork << " " << netmaskOf(s.openVpnPrefixLength) << "\n"
       << "topology subnet\n"
       << "proto udp\n"
       << "local " << s.openVpnAddress << "\n"
       << "port " << s.openVpnPort << "\n"
       << "dev " << kDevice << "\n"
       << "dev-type tun\n"
       << "ca " << _folder << "/ca.pem\n"
       << "cert " << _folder << "/server.pem\n"
       << "key " << _folder << "/server.key\n"
       << "dh none\n"
       << "tls-crypt " << keyFile << "\n"
       << "remote-cert-tls client\n"
       << "data-ciphers AES-256-GCM:CHACHA20-POLY1305\n"
       << "auth SHA256\n"
       << "keepalive 10 60\n"
       << "push \"redirect-gateway def1\"\n"
       << "push \"dhcp-option DNS " << s.destinationAddress << "\"\n"
       << "verb 3\n";
  if (Error e = writePrivateFile(config, conf.str())) return e;

  auto daemon = startOpenVpn(_network.provider(), {"--config", config, "--log", log}, log, kStartLimit,
                             "the OpenVPN server");
  if (!daemon) return daemon.error();
  _server = std::move(*daemon);

  const netns::NetworkNamespace& provider = _network.provider();
  // Only possible now: the tunnel device has no sysctl entry until openvpn has made it. Linux goes
  // by the interface a packet arrives on, so the tunnel's setting lets client traffic through and
  // the destination link's lets the replies through.
  if (Error e = provider.sysctl(std::string("net.ipv4.conf.") + kDevice + ".forwarding", "1")) return e;
  if (Error e = provider.sysctl("net.ipv4.conf." + s.providerDestinationLink + ".forwarding", "1")) return e;
  // Sends the destination's replies to tunnel addresses back through the provider.
  if (Error e = _network.destination().ipBatch(
          {"route add " + s.openVpnSubnet() + " via " + s.providerDestinationAddress})) {
    return e;
  }
  // Set only once the route is in, so the destructor does not delete one that was never added.
  _routed = true;
  return {};
}

std::string ProviderOpenVpn::clientProfile() const {
  const WorldSettings& s = _settings;
  std::ostringstream out;
  // Each embedded text must end with a line break, since its closing tag follows directly and has
  // to stand on a line of its own. The result holds the device's private key.
  out << "client\n"
      << "dev tun\n"
      << "proto udp\n"
      << "remote " << s.openVpnAddress << " " << s.openVpnPort << " udp\n"
      << "resolv-retry infinite\n"
      << "nobind\n"
      << "persist-key\n"
      << "persist-tun\n"
      << "remote-cert-tls server\n"
      << "data-ciphers AES-256-GCM:CHACHA20-POLY1305\n"
      << "auth SHA256\n"
      << "verb 3\n"
      << "<ca>\n" << _caPem << "</ca>\n"
      << "<cert>\n" << _client.certificatePem << "</cert>\n"
      << "<key>\n" << _client.privateKeyPem << "</key>\n"
      << "<tls-crypt>\n" << _tlsCryptKey << "</tls-crypt>\n";
  return out.str();
}

ProviderOpenVpn::~ProviderOpenVpn() {
  if (_routed) _network.destination().ip({"route", "del", _settings.openVpnSubnet()});
  // Waits for openvpn to end before its folder, with the configuration, keys and log, is removed.
  _server.reset();
  std::error_code ignored;
  if (!_folder.empty()) fs::remove_all(_folder, ignored);
}

}  // namespace korvel::testing::world
