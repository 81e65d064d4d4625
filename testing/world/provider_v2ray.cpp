/*
 * Runs a v2ray process in the provider namespace and makes the share link a client needs to reach
 * it. start creates the object, and build writes the JSON configuration, launches the program on
 * it and probes the inbound from inside the same namespace until a connection is taken. The user
 * id ties the two ends together: build draws it and puts it in the server's configuration, and
 * clientLink repeats it, so a link is of use only from an object that start returned.
 */
#include "testing/world/provider_v2ray.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "lib/crypto/base64.h"
#include "lib/crypto/uuid.h"
#include "lib/json/json.h"

namespace korvel::testing::world {

namespace fs = std::filesystem;
using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr const char* kV2rayProgram = "/usr/bin/v2ray";
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kProbeStep = std::chrono::milliseconds(100);

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

Error writePrivateFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot make " + path + ": " + std::strerror(errno));
  // A single write must take the whole text: a short write counts as a failure just as an error
  // does, so the server is not started on half a configuration.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written ? Error() : failure("cannot write " + path);
}

// Whether a TCP connection to address:port from inside `ns` is accepted.
bool accepts(const netns::NetworkNamespace& ns, const std::string& address, std::uint16_t port) {
  auto fd = ns.socket(AF_INET, SOCK_STREAM);
  if (!fd) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  // Only the TCP handshake is tried; the connection is closed without a byte of VMess, so success
  // says that the port listens and nothing about the user id.
  const bool ok = ::connect(*fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0;
  ::close(*fd);
  return ok;
}

}  // namespace

std::string ProviderV2ray::unavailable() {
  if (::access(kV2rayProgram, X_OK) != 0) return "v2ray is not installed (Debian package v2ray)";
  return {};
}

runtime::Result<std::unique_ptr<ProviderV2ray>> ProviderV2ray::start(const WorldNetwork& network,
                                                                     const WorldSettings& settings,
                                                                     const std::string& folder) {
  std::unique_ptr<ProviderV2ray> server(new ProviderV2ray(network, settings));
  // Set before build runs, so that when build fails the destructor of this half-made object still
  // removes the folder.
  server->_folder = folder;
  if (Error e = server->build()) return e;
  return server;
}

ProviderV2ray::~ProviderV2ray() {
  _server.reset();
  if (!_folder.empty()) {
    std::error_code ec;
    fs::remove_all(_folder, ec);
  }
}

Error ProviderV2ray::build() {
  const WorldSettings& s = _settings;
  std::error_code ec;
  fs::create_directories(_folder, ec);
  if (ec) return failure("cannot make " + _folder + ": " + ec.message());
  fs::permissions(_folder, fs::perms::owner_all, ec);

  _userId = crypto::uuidV4();
  const json::Json config = {
      {"log", {{"loglevel", "warning"}}},
      {"inbounds",
       json::Json::array({{{"listen", s.openVpnAddress},
                           {"port", s.v2rayPort},
                           {"protocol", "vmess"},
                           {"settings", {{"clients", json::Json::array({{{"id", _userId}, {"alterId", 0}}})}}},
                           {"streamSettings", {{"network", "tcp"}}}}})},
      {"outbounds", json::Json::array({{{"protocol", "freedom"}, {"settings", json::Json::object()}}})}};
  const std::string file = _folder + "/server.json";
  if (Error e = writePrivateFile(file, config.dump())) return e;

  auto daemon = NamespaceDaemon::start(_network.provider(), {kV2rayProgram, "-config", file});
  if (!daemon) return daemon.error();
  _server = std::move(*daemon);
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // The probe comes first in each round, then the process check, then the time limit. A server
  // that dies is thus reported after the next failed probe instead of after the full 20 seconds.
  while (!accepts(_network.provider(), s.openVpnAddress, s.v2rayPort)) {
    if (!_server->running()) return failure("the v2ray server ended while starting");
    if (std::chrono::steady_clock::now() >= deadline) return failure("the v2ray server did not listen in time");
    std::this_thread::sleep_for(kProbeStep);
  }
  return {};
}

std::string ProviderV2ray::clientLink() const {
  const WorldSettings& s = _settings;
  // Every value here is a string, the port and the alterId included, whereas the server's
  // configuration in build holds those two as numbers.
  const json::Json share = {{"v", "2"},          {"ps", "World V2Ray"}, {"add", s.openVpnAddress},
                            {"port", std::to_string(s.v2rayPort)}, {"id", _userId},   {"aid", "0"},
                            {"scy", "auto"},     {"net", "tcp"},        {"type", "none"},
                            {"host", ""},        {"path", ""},          {"tls", ""}};
  const std::string text = share.dump();
  return "vmess://" + crypto::base64Encode(
                          crypto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace korvel::testing::world
