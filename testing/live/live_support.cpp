#include "testing/live/live_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "native/draxo/e2e/dns_test_server.h"

namespace korvel::testing::live {

namespace {

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Without the parts that change by themselves (counters, lifetimes, link state flags).
std::vector<std::string> linkNames(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& line : sortedLines(text)) {
    // "3: kv-uplink@if2: <...>"
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const auto end = line.find_first_of(":@", colon + 2);
    names.push_back(line.substr(colon + 2, end - colon - 2));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> addressesOf(const std::string& text) {
  std::vector<std::string> addresses;
  for (const std::string& line : sortedLines(text)) {
    // "2: kv-uplink    inet 10.77.0.2/24 brd ... scope global kv-uplink\       valid_lft ..."
    std::istringstream words(line);
    std::string index, name, family, address;
    words >> index >> name >> family >> address;
    addresses.push_back(name + " " + family + " " + address);
  }
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

sockaddr_in ipv4(const std::string& address, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  return to;
}

}  // namespace

std::string ipTool() {
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "ip";
}

world::WorldSettings liveWorldSettings() { return world::worldSettingsFromEnvironment("kvlive"); }

NetworkState networkStateOf(const netns::NetworkNamespace& ns) {
  NetworkState state;
  state.links = linkNames(ns.ip({"-o", "link", "show"}).output);
  state.addresses = addressesOf(ns.ip({"-o", "addr", "show"}).output);
  state.routes = sortedLines(ns.ip({"-4", "route", "show", "table", "all"}).output);
  for (std::string& line : sortedLines(ns.ip({"-6", "route", "show", "table", "all"}).output)) {
    // Kernel routes carry their expiry; that part says nothing about who owns them.
    if (const auto at = line.find(" expires "); at != std::string::npos) line.resize(at);
    state.routes.push_back(std::move(line));
  }
  return state;
}

std::string describe(const NetworkState& state) {
  std::ostringstream out;
  out << "links:";
  for (const auto& l : state.links) out << " " << l;
  out << "\naddresses:\n";
  for (const auto& a : state.addresses) out << "  " << a << "\n";
  out << "routes:\n";
  for (const auto& r : state.routes) out << "  " << r << "\n";
  return out.str();
}

std::string udpRoundTrip(const netns::NetworkNamespace& ns, const std::string& address, std::uint16_t port,
                         const std::string& text, int waitMs) {
  auto made = ns.socket(AF_INET, SOCK_DGRAM);
  if (!made) return {};
  const int fd = *made;
  const sockaddr_in to = ipv4(address, port);
  std::string echoed;
  for (int attempt = 0; attempt < 3 && echoed.empty(); ++attempt) {
    if (::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) break;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, waitMs) <= 0) continue;
    char buffer[2048];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) echoed.assign(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return echoed;
}

std::vector<std::string> resolveThrough(const netns::NetworkNamespace& ns, const std::string& resolver,
                                        std::uint16_t port, const std::string& name, int waitMs) {
  auto made = ns.socket(AF_INET, SOCK_DGRAM);
  if (!made) return {};
  const core::e2e::DnsReply reply = core::e2e::exchangeDns(*made, false, resolver, port, name, waitMs);
  ::close(*made);
  return reply.addresses;
}

}  // namespace korvel::testing::live
