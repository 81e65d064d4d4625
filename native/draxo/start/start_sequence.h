#pragma once

// The start sequence of a tunnel: the seed and the profile checked, the feature grant and
// the start options read (the carrier ports and the backend's protected addresses take
// effect for the process), the carrier kind chosen, the carriers dialled over the
// port-fallback and route-fallback dials of the physical dialer, and the packet path made
// over them.

#include <memory>
#include <string>

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/netplatform/socket_protector.h"
#include "native/draxo/notice/history/blocked_history.h"
#include "native/draxo/notice/history/browser_policy.h"
#include "native/draxo/pump/packet_writer.h"
#include "native/draxo/start/tunnel.h"
#include "native/draxo/tunnel/tunnel_settings.h"

namespace korvel::core::start {

struct SequenceInputs {
  runtime::Runtime* rt = nullptr;
  time::Clock* clock = nullptr;
  runtime::CancelToken parent;
  std::string_view envelope;
  crypto::ByteView seed;
  std::string_view roots;
  std::string_view features;
  pump::PacketWriter* writer = nullptr;
  // Owns the writer, when shared: the packet path keeps it as long as its last task runs.
  std::shared_ptr<pump::PacketWriter> writerOwner;
  std::shared_ptr<netplatform::SocketProtector> protector;
  tunnel::TunnelSettings tunnelSettings;
  // The start's blocked-history ticket (may be empty) and the registries the start binds
  // to; none: the library's own (notice::splitBlockedHistory, notice::splitBrowserPolicy).
  std::string_view historyTicket;
  notice::BlockedHistoryRegistry* history = nullptr;
  notice::BrowserPolicyRegistry* browserPolicy = nullptr;
};

// The committed tunnel, its carrier watcher running, its blocked-history lease committed
// (Tunnel::historyLease) and bound as the browser policy's last successful start. Errors,
// in the order of the steps:
//   "DRAXO local key unavailable"   the seed is not 32 bytes
//   verify()'s texts                the envelope or the roots
//   the history lease's             preparing it (BlockedHistoryRegistry::prepareVerified)
//   the signer's, the SSH settings', the carriers' and the packet path's errors unchanged
//   the parent context's error      it ended while the start ran
//   "DRAXO blocked history start superseded"   a newer start prepared its lease meanwhile
// Whatever a failed start made is released: the tunnel context is cancelled, carriers
// closed, a made packet path stopped, the signer closed.
runtime::Result<std::shared_ptr<Tunnel>> startWithOwnedHistory(const SequenceInputs& in);

}  // namespace korvel::core::start
