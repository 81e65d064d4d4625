#pragma once

// The owner of a flow among owner-table rows.

#include <cstdint>
#include <optional>
#include <span>

#include "native/draxo/appowner/socket.h"

namespace korvel::core::appowner {

// TCP: the first row with the flow's local and remote address and port (IPv4-mapped rows
// compared in IPv4 form). UDP: the first row bound to the flow's local address and port;
// failing that, the socket bound to the unspecified address (0.0.0.0 or ::) on that port,
// but only when every such wildcard row belongs to one process (several processes sharing
// the port give no owner). `remote` is empty when the flow's destination did not parse.
std::optional<std::uint32_t> match(std::span<const Socket> rows, int proto, const Endpoint& local,
                                   const std::optional<Endpoint>& remote);

}  // namespace korvel::core::appowner
