#pragma once

// The datagram connection a DNS flow to the tunnel's resolver gets under a split dialer:
// each write is one query, each read one reply. Queries the split DNS answers itself are
// answered within the write; the rest are answered by tasks of their own (at most 32 at
// once, 5 s each), whose replies queue for the reads (at most 64).

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/datagram_conn.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel::core::split {

class splitDialer;

inline constexpr std::size_t kSplitDNSReplies = 64;
inline constexpr std::size_t kSplitDNSInflight = 32;

class splitDNS final : public runtime::DatagramConn, public std::enable_shared_from_this<splitDNS> {
 public:
  splitDNS(std::shared_ptr<splitDialer> d, std::string network);
  ~splitDNS() override;

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  runtime::Error close() override;
  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override;
  // Writes never wait; the write deadline is accepted and ignored.
  runtime::Error setWriteDeadline(time::MonoTime at) override;

 private:
  static asio::awaitable<void> answerTask(std::shared_ptr<splitDNS> self, std::vector<std::byte> query);

  runtime::CancelToken _ctx;
  runtime::CancelFunc _cancel;
  std::shared_ptr<splitDialer> _d;
  std::string _network;
  runtime::Chan<std::vector<std::byte>> _responses{kSplitDNSReplies};
  runtime::Chan<bool> _inflight{kSplitDNSInflight};
  mutable std::mutex _mu;
  time::MonoTime _deadline{};
};

std::shared_ptr<splitDNS> newSplitDNS(std::shared_ptr<splitDialer> d, std::string network);

}  // namespace korvel::core::split
