#pragma once

// One tunnel start attempt. The owned-start layer makes one per start, the block notice may
// give it a blocked-history ticket, the engine gives it the start options and calls Start
// exactly once. Its context bounds everything the start dials; cancelling it during the
// start fails the start with the cancellation, afterwards it ends the tunnel.
//
//   auto op = std::make_shared<StartOperation>(rt, clock);
//   op->SetFeatures(startOptions);
//   auto started = op->Start(envelope, seed, roots, writer, protector);   // blocks
//   op->Cancel();                                                         // ends it all

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/netplatform/socket_protector.h"
#include "native/draxo/notice/history/blocked_history.h"
#include "native/draxo/notice/history/browser_policy.h"
#include "native/draxo/notice/history_source.h"
#include "native/draxo/pump/packet_writer.h"
#include "native/draxo/start/tunnel.h"
#include "native/draxo/tunnel/tunnel_settings.h"

namespace korvel::core::start {

// "DRAXO start operation already used".
const runtime::Error& ErrStartOperationUsed();

class StartOperation final : public notice::HistorySource {
 public:
  // The operation's context is a child of `parent`. `rt` and `clock` outlive the operation
  // and every tunnel it starts. The tunnel settings are the packet path's bounds.
  // `history` and `browserPolicy` are the registries its start binds to (none: the
  // library's own); they outlive the operation.
  StartOperation(runtime::Runtime& rt, time::Clock& clock,
                 const runtime::CancelToken& parent = runtime::CancelToken::background(),
                 tunnel::TunnelSettings tunnelSettings = {}, notice::BlockedHistoryRegistry* history = nullptr,
                 notice::BrowserPolicyRegistry* browserPolicy = nullptr);
  ~StartOperation() override;

  // The start-options text; the last call before Start wins.
  void SetFeatures(std::string features);
  // Taken only while unused, without a ticket yet, and for exactly 32 of 0-9a-f.
  bool SetBlockedHistoryTicket(std::string_view ticket) override;
  // The blocked-site history of the tunnel this operation started, for the caller that
  // names its ticket (32 lower-case hex digits) and the SHA-256 of its profile payload (64):
  // supported only while the operation and its tunnel run, the tunnel may reconnect and
  // the start's lease is the history's live one; every mismatch gets the unsupported reply.
  std::string BlockedHistorySnapshot(std::string_view ticket, std::string_view payloadHash) override;
  void Cancel();
  const runtime::CancelToken& context() const { return _context.token; }

  // Starts the tunnel (blocks the caller's thread, which must not be one of `rt`'s). The
  // seed is the device's 32-byte key seed; the caller wipes its own copy. The protector
  // binds carrier sockets to the physical interface (none: sockets are only tuned).
  // Errors: ErrStartOperationUsed on any second call, the context's error when it ended
  // before, and the start's own errors (see start_sequence.h).
  runtime::Result<std::shared_ptr<Tunnel>> Start(std::string_view envelope, crypto::ByteView seed,
                                                 std::string_view roots, pump::PacketWriter& writer,
                                                 std::shared_ptr<netplatform::SocketProtector> protector);

  // The same with a shared writer, which the packet path then keeps alive until its own
  // tasks have ended (they may outlive the caller's hold on it).
  runtime::Result<std::shared_ptr<Tunnel>> Start(std::string_view envelope, crypto::ByteView seed,
                                                 std::string_view roots, std::shared_ptr<pump::PacketWriter> writer,
                                                 std::shared_ptr<netplatform::SocketProtector> protector);

  // The tunnel of the successful start while it and the operation's context live.
  std::shared_ptr<Tunnel> tunnel() const;

 private:
  runtime::Result<std::shared_ptr<Tunnel>> start(std::string_view envelope, crypto::ByteView seed,
                                                 std::string_view roots, pump::PacketWriter& writer,
                                                 std::shared_ptr<pump::PacketWriter> writerOwner,
                                                 std::shared_ptr<netplatform::SocketProtector> protector);

  runtime::Runtime& _rt;
  time::Clock& _clock;
  const runtime::WithCancel _context;
  const tunnel::TunnelSettings _tunnelSettings;
  notice::BlockedHistoryRegistry& _history;
  notice::BrowserPolicyRegistry& _browserPolicy;
  mutable std::mutex _mu;
  bool _used = false;         // under _mu
  std::string _features;      // under _mu
  std::string _ticket;        // under _mu
  std::weak_ptr<Tunnel> _blockedTunnel;  // under _mu
  std::shared_ptr<notice::BlockedHistoryLease> _blockedLease;  // under _mu
};

}  // namespace korvel::core::start
