#pragma once

// HandleDraxoMethodCall: the handler of "app.korvelvpn/draxo", on the UI thread. Queries are
// answered at once; connect, disconnect, renew and served block-notice requests run on
// bridge workers, which answer the call. Names match exactly; any other method answers not
// implemented.
//
//   capabilities     {"wire_major": 1, "packet_adapter": true, "owned_operations": 1}
//   connect          map: profile, seed, trust_roots, features, force_draxo1, operation_id,
//                    app_routes, block_notice_configuration. Checked here in this order (the
//                    first failing check answers): a map; profile and trust_roots, present
//                    and within their bounds; the operation id (none: the runner makes one);
//                    the seed, present (MISSING_ARGS) and within its bound (INVALID_ARGS, the
//                    size error); the core loads; no other operation current and the id not
//                    used before. Then the start runs on a worker (the lifecycle's start,
//                    owned_lifecycle/operation_lifecycle.h) and answers true when the tunnel
//                    is up. A refusal changes nothing: the operation that runs keeps its
//                    tunnel, routes and registry entry.
//   disconnect       null, or a map with an optional operation_id and an optional
//                    "moving" (bool; true: a start of another service follows, so the
//                    tunnel's place is kept for it, draxo/stop/draxo_stop.h): stops and
//                    drains the operation it names (true), true at once for an id that
//                    drained before; an id that names no operation (never used, or refused)
//                    answers OPERATION_UNKNOWN and stops nothing. A stop without "moving"
//                    that finds no operation gives up a place a move left first.
//   renew            map: profile, trust_roots, features, force_draxo1, operation_id: a new
//                    profile for the published operation it names (bool).
//   status           "connecting" while an operation starts (or has not drained), else the
//                    core's state ("connected", "connecting", "disconnected").
//   routeCheck       {"known", "captured", "tunnel_if", "best_if"}: whether the best route to
//                    1.1.1.1 leaves through the Draxo adapter, while a published tunnel runs.
//   adapterState     {"known", "ipv4", "dns"} of the Draxo adapter while a published tunnel runs.
//   diagnostics      the core's journal lines ([] without the core); qualityMetrics its text
//                    or null; blockedEvents ("[]") and appRoutesStatus ("off") its texts;
//                    clearDiagnostics, clearBlockedEvents true.
//   blockNotice      draxo/notice/block_notice_method.h.
//   bypassProxyStart map {"hosts": up to 64 host names}: starts the trouble-shooter's proxy
//                    around the tunnel (bypass_proxy/bypass_proxy.h) for those hosts, in
//                    place of one that runs, and answers {"port", "user", "secret"};
//                    BYPASS_UNAVAILABLE without a physical network interface.
//   bypassProxyStop  stops the proxy when one runs (true).
//
// The queries never load the core; only a connect does. The seed travels on as standard
// Base64: a byte list is encoded, and so is a text, whose UTF-8 bytes are taken as the raw
// seed (the app sends the seed's bytes; a text is never passed on as if it were Base64).

#include <optional>
#include <string>

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/draxo/connect/load_core.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

inline constexpr const char* kDraxoChannelName = "app.korvelvpn/draxo";

// Bounds of the connect's and renew's texts; a longer features text is dropped (the start
// goes on without features), a longer profile, seed or trust-root text is refused.
inline constexpr std::size_t kMaxDraxoFeaturesBytes = 16384;
inline constexpr std::size_t kMaxDraxoProfileBytes = 256 * 1024;
inline constexpr std::size_t kMaxDraxoTrustRootsBytes = 64 * 1024;
inline constexpr std::size_t kMaxDraxoSeedBytes = 1024;
// Bounds of the bypass proxy's host list.
inline constexpr std::size_t kMaxBypassHosts = 64;
inline constexpr std::size_t kMaxBypassHostBytes = 253;

void HandleDraxoMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                           toolkit::channels::MethodResult result);

// The seed argument as the core takes it (standard Base64 with padding); empty when absent
// or of another type; nullopt when it holds more than kMaxDraxoSeedBytes.
std::optional<std::string> GetSeedArg(const toolkit::channels::MethodCall& call);

}  // namespace korvel::runner
