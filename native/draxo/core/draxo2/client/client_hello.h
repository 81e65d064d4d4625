#pragma once

// What the client says on every carrier (its hello), how it reads a failed handshake, and
// how it tells the transport beneath a carrier that the carrier stalled.

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "native/draxo/core/draxo2/client/client_config.h"
#include "native/draxo/core/draxo2/handshake/hello.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace korvel::core::draxo2 {

// The carrier sequence numbers of the family re-probes and, from there up, of standby
// carriers; the slots count theirs from 1, the founding carrier is 0.
inline constexpr std::uint32_t familyProbeSeq = 65536;
inline constexpr std::uint32_t standbySeqBase = 131072;

// The hello of a carrier of session `sid`: protocol 2.0, generation 1, the configured
// limits; max_flows at most 4096, and a wish above that as a "flows-N" feature (N at most
// 8192); the role left out when empty.
hello helloRole(const ClientConfig& cfg, const std::array<std::uint8_t, 16>& sid, std::uint32_t seq, bool join,
                std::string_view role);

// The error a failed handshake is reported as: the node's session error 64 or 65 is
// ErrSessionLost, one below 64 the protocol-wide code of that value; anything else as it is.
runtime::Error handshakeError(const runtime::Error& err);

}  // namespace korvel::core::draxo2
