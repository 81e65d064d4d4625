/*
 * Opens a raw packet socket on one link, sorts the frames it delivers and counts them. start()
 * makes the socket inside the namespace, then launches a thread that runs read(). That thread
 * waits for a frame, passes its bytes and direction to classifyFrame(), and uses the returned
 * string to choose a counter. The counters are shared with stop() under a mutex, while the rule is
 * set before the thread begins and only read afterwards. stop() ends the thread before it copies
 * the totals, and the destructor goes through stop() before it closes the socket.
 */
#include "testing/live/packet_capture.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::testing::live {

namespace {

using runtime::Error;
using runtime::ErrorKind;

constexpr std::size_t kEthernetHeader = 14;
constexpr std::size_t kMaxLeaksKept = 50;

// Network order, high byte first: 0x08 0x00 gives 0x0800, which is ETH_P_IP. The bytes may sit at
// an odd address, so they are combined one at a time.
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::string ipv4Text(const std::uint8_t* p) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, p, text, sizeof text);
  return text;
}

// IPv6 frames a link carries by itself: ICMPv6 router and neighbour discovery (133-137)
// and multicast listener queries and reports (130-132, 143), possibly behind a hop-by-hop
// header (MLD's router alert).
bool ipv6Noise(const std::uint8_t* packet, std::size_t size) {
  if (size < 40) return false;
  std::uint8_t next = packet[6];
  std::size_t at = 40;
  if (next == 0 && size >= at + 8) {  // hop-by-hop options
    next = packet[at];
    // The length byte counts units of 8 bytes beyond the first 8: a value of 0 moves `at` from 40
    // to 48, so the ICMPv6 type is read at offset 48.
    at += (static_cast<std::size_t>(packet[at + 1]) + 1) * 8;
  }
  if (next != 58 || size < at + 1) return false;
  const std::uint8_t type = packet[at];
  return (type >= 130 && type <= 137) || type == 143;
}

}  // namespace

namespace {

// Returns one of the bare words "tunnel", "noise" and "earlier", or a description without a
// direction, which classifyFrame() prefixes. Each length check comes before the reads that depend
// on it.
std::string whatFrame(const std::uint8_t* frame, std::size_t size, bool outgoing, const CaptureRule& rule) {
  if (size < kEthernetHeader) return "a runt frame of " + std::to_string(size) + " bytes";
  const std::uint16_t type = be16(frame + 12);
  const std::uint8_t* packet = frame + kEthernetHeader;
  const std::size_t length = size - kEthernetHeader;
  if (type == ETH_P_ARP) return "noise";
  if (type == ETH_P_IPV6) return ipv6Noise(packet, length) ? "noise" : "IPv6 (next header " +
                                                                            std::to_string(length > 6 ? packet[6] : 0) +
                                                                            ")";
  if (type != ETH_P_IP) return "ether type " + std::to_string(type);
  if (length < 20) return "a short IPv4 packet";
  // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes. The ports are the first
  // four bytes after that, so such a packet needs at least 24 bytes for them to be read.
  const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
  const std::uint8_t protocol = packet[9];
  const std::string source = ipv4Text(packet + 12);
  const std::string destination = ipv4Text(packet + 16);
  std::string what = "IPv4 protocol " + std::to_string(protocol) + " " + source + " -> " + destination;
  if ((protocol == IPPROTO_TCP || protocol == IPPROTO_UDP) && length >= header + 4) {
    const std::uint16_t sourcePort = be16(packet + header);
    const std::uint16_t destinationPort = be16(packet + header + 2);
    what = std::string(protocol == IPPROTO_TCP ? "TCP " : "UDP ") + source + ":" + std::to_string(sourcePort) +
           " -> " + destination + ":" + std::to_string(destinationPort);
    // Address and port must match on the same end, which covers both directions. Addresses are
    // compared as text, so rule.node has to be spelled as inet_ntop prints it.
    if (protocol == IPPROTO_TCP && ((destination == rule.node && destinationPort == rule.nodePort) ||
                                    (source == rule.node && sourcePort == rule.nodePort))) {
      return "tunnel";
    }
    if (protocol == IPPROTO_TCP && !outgoing && rule.earlierServers.contains(source + ":" + std::to_string(sourcePort))) {
      return "earlier";
    }
  }
  return what;
}

}  // namespace

std::string classifyFrame(const std::uint8_t* frame, std::size_t size, bool outgoing, const CaptureRule& rule) {
  std::string kind = whatFrame(frame, size, outgoing, rule);
  if (kind == "tunnel" || kind == "noise" || kind == "earlier") return kind;
  return (outgoing ? "out: " : "in: ") + kind;
}

runtime::Result<std::unique_ptr<PacketCapture>> PacketCapture::start(const netns::NetworkNamespace& ns,
                                                                     const std::string& link, CaptureRule rule) {
  std::unique_ptr<PacketCapture> capture(new PacketCapture());
  capture->_rule = std::move(rule);
  // Carries a failure out of the lambda, apart from the error runInside() itself returns.
  Error failed;
  const Error entered = ns.runInside([&] {
    const unsigned index = ::if_nametoindex(link.c_str());
    if (index == 0) {
      failed = Error::make(ErrorKind::other, "no link " + link);
      return;
    }
    // Protocol 0 receives nothing until the bind names the protocol and the link: a socket
    // opened for every protocol takes frames of every link (the tunnel's own, which carries
    // bare IP) until it is bound, and they would be read as the link's.
    capture->_fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(index);
    if (capture->_fd < 0 || ::bind(capture->_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      failed = Error::make(ErrorKind::other, std::string("AF_PACKET on ") + link + ": " + std::strerror(errno));
    }
  });
  if (entered) return entered;
  if (failed) return failed;
  // The thread holds a plain pointer: the object stays at its heap address when the unique_ptr is
  // moved to the caller. The socket keeps the namespace it was created in, so the thread needn't
  // enter it.
  capture->_reader = std::thread([raw = capture.get()] { raw->read(); });
  return capture;
}

void PacketCapture::read() {
  std::uint8_t frame[65536];
  while (!_stopping.load()) {
    pollfd ready{_fd, POLLIN, 0};
    // The 100 ms timeout lets the loop look at _stopping again on a silent link; without it,
    // stop() could wait for a frame that never comes.
    if (::poll(&ready, 1, 100) <= 0) continue;
    sockaddr_ll from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(_fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n <= 0) continue;
    const bool outgoing = from.sll_pkttype == PACKET_OUTGOING;
    const std::string kind = classifyFrame(frame, static_cast<std::size_t>(n), outgoing, _rule);
    std::lock_guard lock(_mutex);
    // Each frame adds to this and to exactly one counter below, so frames equals tunnelFrames +
    // noise + earlier + leakCount.
    ++_summary.frames;
    if (kind == "tunnel") {
      ++_summary.tunnelFrames;
    } else if (kind == "noise") {
      ++_summary.noise;
    } else if (kind == "earlier") {
      ++_summary.earlier;
    } else {
      ++_summary.leakCount;
      // Only the list is capped: after 60 leaks it holds the first 50 and leakCount is 60.
      if (_summary.leaks.size() < kMaxLeaksKept) _summary.leaks.push_back(kind);
    }
  }
}

CaptureSummary PacketCapture::stop() {
  _stopping = true;
  // After the join no more frames are counted. A repeated call, or one on a capture whose start
  // failed, finds nothing to join and just returns the summary.
  if (_reader.joinable()) _reader.join();
  std::lock_guard lock(_mutex);
  return _summary;
}

PacketCapture::~PacketCapture() {
  stop();
  if (_fd >= 0) ::close(_fd);
}

}  // namespace korvel::testing::live
