#pragma once

// The tunnel's ICMP echo relay: echo requests from the adapter to global unicast addresses
// are sent over an ICMP echo flow of the carriers (one flow per destination and echo
// identifier), and the replies read back are rebuilt into IP packets for the adapter.
//
// A flow is dialling (requests queue), open (reader and writer run), closing, then
// released (its flow slot returned). It ends on a failed or slow dial, a write or read
// error, a request unanswered for `unanswered`, no reply for `idle`, a reply the adapter
// refuses, or closeAll(). Nothing is reported to the pinging program but a missing reply:
// a request without a flow (too many flows, no ICMP dialer, no flow slot) or without a
// free write slot is dropped.
//
// Threads: handle() runs on the packet path and never waits; each flow runs a dial task,
// then a reader and a writer task, and a release task after its close.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/pump/packet_writer.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace korvel::core::tunnel {

struct IcmpLimits {
  std::size_t maxFlows = 64;
  std::size_t writeSlots = 8;
  time::Duration readPoll = std::chrono::milliseconds(1500);
  time::Duration unanswered = std::chrono::milliseconds(2500);
  time::Duration idle = std::chrono::seconds(30);
  time::Duration dialLimit = std::chrono::seconds(10);
  time::Duration writeDeadline = std::chrono::seconds(10);
  std::size_t readBuffer = 1296;
};

// Opens an ICMP echo flow to `peer` (an IP address text): each write sends one echo
// message, each read yields one ICMP message from the peer.
using IcmpDialFunc = std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(
    runtime::CancelToken token, std::string peer)>;

class IcmpEcho : public std::enable_shared_from_this<IcmpEcho> {
 public:
  // What the relay needs of its tunnel: whether it is alive, one flow slot per flow (taken
  // without waiting; given back once per taken slot), and where the bytes of each reply
  // written to the adapter are counted (may be empty).
  struct TunnelSide {
    std::function<bool()> alive;
    std::function<bool()> reserve;
    std::function<void()> release;
    std::function<void(std::size_t)> wrote;
  };

  // `dial` may be empty: then every echo request is dropped.
  static std::shared_ptr<IcmpEcho> create(runtime::Runtime& rt, runtime::CancelToken tunnelCtx, IcmpDialFunc dial,
                                          pump::PacketWriter& writer, TunnelSide tunnel, IcmpLimits limits = {});

  // One packet from the adapter: true when it was an echo request taken here (relayed or
  // dropped), false when the packet path goes on with it.
  bool handle(std::span<const std::byte> packet);
  // Closes every flow (the tunnel's stop).
  void closeAll();

  // Flows in the table, and flows still holding their slot (closing ones included).
  std::size_t flows() const;
  std::size_t owned() const;

  struct flow;
  struct PrivateTag {};
  IcmpEcho(PrivateTag, runtime::Runtime& rt, runtime::CancelToken tunnelCtx, IcmpDialFunc dial,
           pump::PacketWriter& writer, TunnelSide tunnel, IcmpLimits limits);

 private:
  struct key {
    netstack::IpAddress peer;
    std::uint16_t id = 0;
    friend auto operator<=>(const key&, const key&) = default;
  };

  std::shared_ptr<flow> flowFor(const key& k, const netstack::IpAddress& local, bool v6);
  void drop(const key& k, const std::shared_ptr<flow>& f);
  void closeFlow(const std::shared_ptr<flow>& f);

  static asio::awaitable<void> dialTask(std::shared_ptr<IcmpEcho> self, key k, std::shared_ptr<flow> f);
  static asio::awaitable<void> writeTask(std::shared_ptr<IcmpEcho> self, key k, std::shared_ptr<flow> f);
  static asio::awaitable<void> readTask(std::shared_ptr<IcmpEcho> self, key k, std::shared_ptr<flow> f);
  static asio::awaitable<void> releaseTask(std::shared_ptr<IcmpEcho> self, std::shared_ptr<flow> f);

  runtime::Runtime& _rt;
  const runtime::CancelToken _ctx;
  const IcmpDialFunc _dial;
  pump::PacketWriter& _writer;
  const TunnelSide _tunnel;
  const IcmpLimits _limits;
  mutable std::mutex _mu;
  std::map<key, std::shared_ptr<flow>> _flows;  // under _mu
  std::size_t _owned = 0;                       // under _mu
};

}  // namespace korvel::core::tunnel
