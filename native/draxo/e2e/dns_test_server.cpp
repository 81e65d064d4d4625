#include "native/draxo/e2e/dns_test_server.h"

#include "native/draxo/dnswire/dns_message.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>

namespace korvel::core::e2e {
namespace {

constexpr std::size_t kMaxMessage = 4096;
constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kClassIn = 1;
constexpr std::uint8_t kNxDomain = 3;

std::uint16_t read16(const std::string& m, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(m[at]) << 8) | static_cast<unsigned char>(m[at + 1]));
}

void put16(std::string& m, std::uint16_t v) {
  m.push_back(static_cast<char>(v >> 8));
  m.push_back(static_cast<char>(v & 0xff));
}

// The offset just past a name at `at` (labels or a pointer), or npos past the end.
std::size_t skipName(const std::string& m, std::size_t at) {
  while (at < m.size()) {
    const auto length = static_cast<unsigned char>(m[at]);
    if (length == 0) return at + 1;
    if ((length & 0xc0) == 0xc0) return at + 2 <= m.size() ? at + 2 : std::string::npos;
    at += 1 + length;
  }
  return std::string::npos;
}

bool sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool readExactly(int fd, std::string& into, std::size_t count) {
  into.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::recv(fd, into.data() + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::string framed(const std::string& message) {
  std::string out;
  put16(out, static_cast<std::uint16_t>(message.size()));
  return out + message;
}

}  // namespace

DnsTestServer::DnsTestServer(const std::string& address, std::uint16_t port,
                             std::map<std::string, std::string> answers)
    : _answers(std::move(answers)) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return;
  _tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  _udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(_tcp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof at;
  if (_tcp < 0 || _udp < 0 || ::bind(_tcp, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::getsockname(_tcp, reinterpret_cast<sockaddr*>(&at), &len) != 0 ||
      ::bind(_udp, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(_tcp, 16) != 0)
    return;
  _port = ntohs(at.sin_port);
  _udpThread = std::thread([this] { serveUdp(); });
  _tcpThread = std::thread([this] { serveTcp(); });
}

DnsTestServer::~DnsTestServer() {
  _stopping = true;
  if (_udp >= 0) ::shutdown(_udp, SHUT_RDWR);
  if (_tcp >= 0) ::shutdown(_tcp, SHUT_RDWR);
  if (_udpThread.joinable()) _udpThread.join();
  if (_tcpThread.joinable()) _tcpThread.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(_mu);
    for (int fd : _clients) ::shutdown(fd, SHUT_RDWR);
    workers = std::move(_workers);
  }
  for (auto& worker : workers) worker.join();
  for (int fd : _clients) ::close(fd);
  if (_udp >= 0) ::close(_udp);
  if (_tcp >= 0) ::close(_tcp);
}

std::vector<std::string> DnsTestServer::asked() const {
  std::lock_guard lock(_mu);
  return _asked;
}

bool DnsTestServer::wasAsked(const std::string& name) const {
  std::lock_guard lock(_mu);
  return std::find(_asked.begin(), _asked.end(), name) != _asked.end();
}

std::string DnsTestServer::answer(const std::string& query) {
  const auto name = dnswire::dnsQueryName(std::as_bytes(std::span(query.data(), query.size())));
  if (!name) return {};
  const std::size_t end = skipName(query, dnswire::kDnsHeaderBytes);
  if (end == std::string::npos || end + 4 > query.size()) return {};
  {
    std::lock_guard lock(_mu);
    _asked.push_back(*name);
  }
  const std::uint16_t type = read16(query, end);
  const auto found = _answers.find(*name);
  std::string reply = query.substr(0, end + 4);
  // Response, recursion desired as asked, recursion available.
  reply[2] = static_cast<char>(0x80 | (query[2] & 0x01));
  reply[3] = static_cast<char>(0x80 | (found == _answers.end() ? kNxDomain : 0));
  reply[6] = reply[7] = reply[8] = reply[9] = reply[10] = reply[11] = 0;
  in_addr address{};
  if (found != _answers.end() && type == kTypeA && ::inet_pton(AF_INET, found->second.c_str(), &address) == 1) {
    reply[7] = 1;
    reply += std::string("\xc0\x0c", 2);
    put16(reply, kTypeA);
    put16(reply, kClassIn);
    reply += std::string("\0\0\0\x3c", 4);  // a minute
    put16(reply, 4);
    reply.append(reinterpret_cast<const char*>(&address), 4);
  }
  return reply;
}

void DnsTestServer::serveUdp() {
  char buffer[kMaxMessage];
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(_udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0 || _stopping) return;
    const std::string reply = answer(std::string(buffer, static_cast<std::size_t>(n)));
    if (!reply.empty()) ::sendto(_udp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

void DnsTestServer::serveTcp() {
  for (;;) {
    const int client = ::accept4(_tcp, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0 || _stopping) {
      if (client >= 0) ::close(client);
      return;
    }
    std::lock_guard lock(_mu);
    _clients.push_back(client);
    _workers.emplace_back([this, client] { serveTcpClient(client); });
  }
}

void DnsTestServer::serveTcpClient(int client) {
  std::string header, query;
  while (readExactly(client, header, 2)) {
    const std::size_t length = read16(header, 0);
    if (length == 0 || length > kMaxMessage || !readExactly(client, query, length)) break;
    const std::string reply = answer(query);
    if (reply.empty() || !sendAll(client, framed(reply))) break;
  }
  ::shutdown(client, SHUT_RDWR);
}

std::string dnsAQuery(const std::string& name, std::uint16_t id) {
  std::string query;
  put16(query, id);
  put16(query, 0x0100);  // recursion desired
  put16(query, 1);
  put16(query, 0);
  put16(query, 0);
  put16(query, 0);
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    if (dot > start) {
      query.push_back(static_cast<char>(dot - start));
      query.append(name, start, dot - start);
    }
    start = dot + 1;
  }
  query.push_back('\0');
  put16(query, kTypeA);
  put16(query, kClassIn);
  return query;
}

DnsReply readDnsReply(const std::string& m) {
  DnsReply reply;
  if (m.size() < dnswire::kDnsHeaderBytes || (static_cast<unsigned char>(m[2]) & 0x80) == 0) return reply;
  reply.id = read16(m, 0);
  reply.rcode = static_cast<unsigned char>(m[3]) & 0x0f;
  std::size_t at = dnswire::kDnsHeaderBytes;
  for (int q = read16(m, 4); q > 0 && at != std::string::npos; --q) {
    at = skipName(m, at);
    if (at != std::string::npos) at += 4;
  }
  for (int a = read16(m, 6); a > 0 && at != std::string::npos && at < m.size(); --a) {
    at = skipName(m, at);
    if (at == std::string::npos || at + 10 > m.size()) break;
    const std::uint16_t type = read16(m, at);
    const std::uint16_t length = read16(m, at + 8);
    at += 10;
    if (at + length > m.size()) break;
    if (type == kTypeA && length == 4) {
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, m.data() + at, text, sizeof text);
      reply.addresses.emplace_back(text);
    }
    at += length;
  }
  return reply;
}

DnsReply exchangeDns(int fd, bool tcp, const std::string& address, std::uint16_t port, const std::string& name,
                     int waitMs) {
  static std::atomic<std::uint16_t> nextId{0x4b00};
  const std::uint16_t id = nextId.fetch_add(1);
  const std::string query = dnsAQuery(name, id);
  if (tcp) {
    if (!sendAll(fd, framed(query))) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) != 1) return {};
    std::string header, body;
    if (!readExactly(fd, header, 2) || !readExactly(fd, body, read16(header, 0))) return {};
    return readDnsReply(body);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return {};
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      char buffer[kMaxMessage];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      DnsReply reply = readDnsReply(std::string(buffer, static_cast<std::size_t>(n)));
      if (reply.id == id) return reply;
    }
  }
  return {};
}

}  // namespace korvel::core::e2e
