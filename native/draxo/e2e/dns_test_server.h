#pragma once

// A DNS server for the end-to-end tests, standing in for a resolver of the user's network
// or for the one the node forwards to: A queries for names of its table are answered with
// the table's IPv4 address, every other query of a name with "no such name" (NXDOMAIN).
// It serves UDP and TCP (two-byte length framing) on one address and port of the calling
// thread's network namespace, and records every name it was asked, in order. (Other
// types of a name in its table get an empty answer.) The
// messages of its clients are built and read here too.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvel::core::e2e {

class DnsTestServer {
 public:
  // `answers`: lower-case name without trailing dot -> dotted IPv4 address. Port 0: one of
  // the kernel's choosing (the same for UDP and TCP).
  DnsTestServer(const std::string& address, std::uint16_t port, std::map<std::string, std::string> answers);
  ~DnsTestServer();
  DnsTestServer(const DnsTestServer&) = delete;
  DnsTestServer& operator=(const DnsTestServer&) = delete;

  // 0 when it could not listen.
  std::uint16_t port() const { return _port; }
  std::vector<std::string> asked() const;
  bool wasAsked(const std::string& name) const;

 private:
  void serveUdp();
  void serveTcp();
  void serveTcpClient(int client);
  // The reply to one query, or empty for a message that is no query of one question.
  std::string answer(const std::string& query);

  std::map<std::string, std::string> _answers;
  int _udp = -1;
  int _tcp = -1;
  std::uint16_t _port = 0;
  std::atomic<bool> _stopping{false};
  mutable std::mutex _mu;
  std::vector<std::string> _asked;   // under _mu
  std::vector<int> _clients;         // under _mu
  std::vector<std::thread> _workers;  // under _mu
  std::thread _udpThread;
  std::thread _tcpThread;
};

// What a client reads from a reply.
struct DnsReply {
  std::uint16_t id = 0;
  int rcode = -1;                      // -1: no reply or not a DNS reply
  std::vector<std::string> addresses;  // the A records of the answer section, in order
};

// A standard recursive A query (type 1, class 1) for `name`.
std::string dnsAQuery(const std::string& name, std::uint16_t id);
DnsReply readDnsReply(const std::string& message);

// One exchange with the resolver at address:port from a socket the caller made (UDP, or
// a connected TCP socket for `tcp`), waiting up to `waitMs` per try; UDP tries 3 times.
DnsReply exchangeDns(int fd, bool tcp, const std::string& address, std::uint16_t port, const std::string& name,
                     int waitMs = 3000);

}  // namespace korvel::core::e2e
