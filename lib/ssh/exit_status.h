#pragma once

#include "lib/crypto/bytes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// The "exit-status" channel request (RFC 4254 section 6.10): the command's exit code as a
// uint32, sent without wanting a reply.
inline constexpr std::string_view kExitStatusRequest = "exit-status";

Bytes exitStatusPayload(std::uint32_t status);
// The status of a request payload: its first four bytes, big-endian; nullopt when shorter.
// Bytes after them are tolerated (some servers pad).
std::optional<std::uint32_t> parseExitStatus(ByteView payload);

}  // namespace korvel::ssh
