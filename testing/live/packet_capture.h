#pragma once

// A capture of every frame on one link of a namespace (an AF_PACKET socket bound to it),
// read on a thread of its own until stopped, and sorted: frames a link always carries (ARP,
// IPv6 neighbour discovery and multicast listener messages) are noise; every other frame
// must be TCP between the client and the node's SSH port, or it is listed as a leak. One
// exception, for frames coming in only: a server still answering a connection the client
// made before the tunnel came up (its last retransmissions reach the client's own address
// over the link, while the client's side of it now goes into the tunnel) is counted apart,
// when the rule names that server. A connection the client makes through the tunnel never
// brings a frame from a server to the client's own address: the server answers the node.
//
//   auto capture = PacketCapture::start(ns, "kv-uplink", {.node = "10.77.0.1", .nodePort = 22});
//   ... traffic ...
//   const CaptureSummary seen = capture->stop();
//   EXPECT_TRUE(seen.leaks.empty());

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"

namespace korvel::testing::live {

struct CaptureRule {
  std::string node;  // dotted IPv4
  std::uint16_t nodePort = 22;
  // "address:port" of the servers the client had connections with before the tunnel came up.
  std::set<std::string> earlierServers;
};

struct CaptureSummary {
  std::size_t frames = 0;
  std::size_t tunnelFrames = 0;  // TCP to or from the node's SSH port
  std::size_t noise = 0;
  std::size_t earlier = 0;  // incoming, of a connection made before the tunnel
  std::vector<std::string> leaks;  // a description of each other frame (the first 50)
  std::size_t leakCount = 0;
};

// What a frame is, for the rule: "tunnel", "noise", "earlier", or a description of a leak
// ("out: ..." for a frame the client sent, "in: ..." for one it received).
std::string classifyFrame(const std::uint8_t* frame, std::size_t size, bool outgoing, const CaptureRule& rule);

class PacketCapture {
 public:
  static runtime::Result<std::unique_ptr<PacketCapture>> start(const netns::NetworkNamespace& ns,
                                                              const std::string& link, CaptureRule rule);
  ~PacketCapture();
  PacketCapture(const PacketCapture&) = delete;
  PacketCapture& operator=(const PacketCapture&) = delete;

  CaptureSummary stop();

 private:
  PacketCapture() = default;
  void read();

  int _fd = -1;
  CaptureRule _rule;
  std::atomic<bool> _stopping{false};
  std::thread _reader;
  std::mutex _mutex;
  CaptureSummary _summary;  // under _mutex
};

}  // namespace korvel::testing::live
