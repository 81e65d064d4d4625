#pragma once

#include "lib/crypto/bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// Builders of the connection protocol's messages (RFC 4254), payloads starting with their
// message number. `recipient` is always the peer's channel number.
namespace connection_message {

inline constexpr std::string_view kSessionChannel = "session";

Bytes channelOpen(std::string_view type, std::uint32_t sender, std::uint32_t window, std::uint32_t maxPacket);
Bytes openConfirmation(std::uint32_t recipient, std::uint32_t sender, std::uint32_t window, std::uint32_t maxPacket);
Bytes openFailure(std::uint32_t recipient, std::uint32_t reason, std::string_view description);
Bytes windowAdjust(std::uint32_t recipient, std::uint32_t bytes);
// DATA, or EXTENDED_DATA of standard error when `stderrStream` is set.
Bytes data(std::uint32_t recipient, bool stderrStream, ByteView bytes);
// The same message up to its data: what goes in front of `length` bytes of data.
struct DataHeader {
  std::array<std::uint8_t, 13> bytes{};
  std::size_t size = 0;
  ByteView view() const { return ByteView(bytes.data(), size); }
};
DataHeader dataHeader(std::uint32_t recipient, bool stderrStream, std::size_t length);
Bytes eof(std::uint32_t recipient);
Bytes close(std::uint32_t recipient);
// A channel request; `payload` is the type-specific data, written as it is.
Bytes request(std::uint32_t recipient, std::string_view type, bool wantReply, ByteView payload);
Bytes requestAnswer(std::uint32_t recipient, bool success);
Bytes globalRequestFailure();
// A global request without type-specific data.
Bytes globalRequest(std::string_view name, bool wantReply);
// The global request our side sends to measure the round trip: no peer knows it, and
// every peer answers a request it does not know with failure.
inline constexpr std::string_view kRoundTripProbe = "ping@korvel";

// The largest data a DATA or EXTENDED_DATA message carries in a payload of `maxPayload`.
constexpr std::size_t dataRoom(std::size_t maxPayload) { return maxPayload > 13 ? maxPayload - 13 : 0; }

}  // namespace connection_message

}  // namespace korvel::ssh
