#pragma once

#include "lib/runtime/conn_wrapper.h"

#include <asio/awaitable.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvel::testing::sshd {

// Where a client connection stands, as seen from the bytes it carries.
enum class WireEvent {
  serverVersionRead,     // the read that brought the server's identification line ended
  clientPacketWritten,   // the client is about to write a plaintext packet (its type given)
  clientEncryptedWrite,  // the client is about to make a write after its NEWKEYS (numbered from 1)
};

// A client's connection to the test sshd that follows the client's side of the initial
// exchange: its identification line, then its plaintext packets up to NEWKEYS, then its
// encrypted writes. A hook sees each step before the bytes go out (after they came in, for
// the server's identification), so a test can kill the server at a chosen stage; and a
// packet can be slipped into the client's plaintext stream after a packet of a given type,
// to see how the server takes an out-of-place message.
class WatchedConn final : public runtime::ConnWrapper {
 public:
  // `number`: the packet's message number, or the encrypted write's count.
  using Hook = std::function<void(WireEvent event, std::uint32_t number)>;

  explicit WatchedConn(std::shared_ptr<runtime::Conn> inner, Hook hook = {})
      : ConnWrapper(std::move(inner)), _hook(std::move(hook)) {}

  // After the client's first plaintext packet of `afterType`, writes `packet` (a complete
  // unencrypted packet) as though the client had sent it.
  void injectAfter(std::uint8_t afterType, std::vector<std::byte> packet);

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;

  // Message numbers of the client's plaintext packets, in order.
  std::vector<std::uint8_t> clientPackets() const;
  bool clientSentNewKeys() const { return _newKeysSent.load(); }
  std::uint32_t encryptedWrites() const { return _encryptedWrites.load(); }

 private:
  void fire(WireEvent event, std::uint32_t number) {
    if (_hook) _hook(event, number);
  }

  Hook _hook;
  std::optional<std::pair<std::uint8_t, std::vector<std::byte>>> _injection;

  // Reader side.
  bool _serverVersionSeen = false;

  // Writer side: the parse of the client's plaintext stream.
  bool _clientVersionDone = false;
  std::array<std::byte, 6> _header{};  // packet_length, padding_length, message number
  std::size_t _headerHave = 0;
  std::size_t _packetLeft = 0;  // bytes of the current packet after its header
  std::uint8_t _packetType = 0;
  std::vector<std::uint8_t> _packets;
  std::atomic<bool> _newKeysSent{false};
  std::atomic<std::uint32_t> _encryptedWrites{0};
};

// An unencrypted packet (RFC 4253 section 6) around `payload`, zero padding.
std::vector<std::byte> plaintextPacket(std::span<const std::byte> payload);

}  // namespace korvel::testing::sshd
