#pragma once

// The running tunnel of one successful start, as the engine holds it: the packet path on the
// userspace stack, the carriers under it, the connect stages of the start and the device's
// signer, all bound to the tunnel's context. The carrier watcher records why the carriers
// ended, takes their reconnect verdict and ends the tunnel.
//
//   auto started = op->Start(envelope, seed, roots, writer, protector);
//   (*started)->WritePacketBatch(batch);     // the adapter's outbound packets
//   quality::Reply(started->get());          // the tunnel is the quality reply's source
//   (*started)->Stop();

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/carriers/tunnel_carriers.h"
#include "native/draxo/notice/history/blocked_history.h"
#include "native/draxo/notice/history/started_tunnel.h"
#include "native/draxo/pools/tunnel_signer.h"
#include "native/draxo/quality/source.h"
#include "native/draxo/stages/connect/connect_stages.h"
#include "native/draxo/tunnel/tunnel.h"

namespace korvel::core::start {

class Tunnel final : public quality::Source,
                     public notice::StartedTunnel,
                     public std::enable_shared_from_this<Tunnel> {
 public:
  struct Parts {
    std::shared_ptr<tunnel::Tunnel> path;
    std::shared_ptr<carriers::tunnelCarriers> carriers;
    std::shared_ptr<stages::ConnectStages> stages;
    std::shared_ptr<pools::tunnelSigner> signer;
    runtime::WithCancel context;  // the tunnel's context; its end closes the signer
    // The blocked-history lease the start committed (none for a tunnel made without one).
    std::shared_ptr<notice::BlockedHistoryLease> historyLease;
  };
  explicit Tunnel(Parts parts);
  // Stops the tunnel.
  ~Tunnel() override;
  Tunnel(const Tunnel&) = delete;
  Tunnel& operator=(const Tunnel&) = delete;

  // Stops the packet path (which closes the carriers) and ends the tunnel's context, once.
  void Stop();
  // The packet path's unanswered connection requests, for the next tunnel (see
  // tunnel::Tunnel::handOverUnansweredOpens).
  std::vector<netstack::PacketBuffer> handOverUnansweredOpens() { return _path->handOverUnansweredOpens(); }
  // The packet path runs and the tunnel's context is live.
  bool alive() const;
  bool IsConnected() const override { return alive(); }
  // False until the start committed, then true; once the carriers have ended, their own
  // verdict.
  bool CanReconnect() const override { return _path->CanReconnect(); }
  void commit() { _path->setCanReconnect(true); }
  // Starts the carrier watcher on `rt` (once, after commit).
  void watchCarriers(runtime::Runtime& rt);

  // The adapter's outbound packets, one framed batch.
  runtime::Error WritePacketBatch(std::span<const std::byte> batch) { return _path->WritePacketBatch(batch); }
  // The same, as the pump's packet buffers (no copy).
  runtime::Error WritePacketList(std::vector<netstack::PacketBuffer> packets) {
    return _path->WritePacketList(std::move(packets));
  }
  runtime::Result<std::string> SetAppRoutes(std::string_view routes, tunnel::OwnerResolver owners) {
    return _path->SetAppRoutes(routes, std::move(owners));
  }
  std::string AppRoutesStatus() const { return _path->AppRoutesStatus(); }
  // "DRAXO/1" and the like (pools::ProtocolName of the carriers that run).
  std::string ProtocolName() const { return _carriers->ProtocolName(); }

  // quality::Source: the packet path's own reports (tunnel::Tunnel), which hold the carriers
  // and connect stages the start attached. LastError is the packet path's fatal error (a
  // failed adapter write) when it has one, else why the carriers ended, else empty.
  int Carriers() const override { return _path->Carriers(); }
  std::string ConnectStages() const override { return _path->ConnectStages(); }
  std::string LastError() const override { return _path->LastError(); }
  std::int64_t LinkDrops() const override { return _path->LinkDrops(); }
  std::string Metrics() const override { return _path->Metrics(); }

  const tunnel::Tunnel& path() const { return *_path; }
  const carriers::tunnelCarriers& carriers() const { return *_carriers; }
  const runtime::CancelToken& context() const override { return _context.token; }
  const std::shared_ptr<notice::BlockedHistoryLease>& historyLease() const { return _historyLease; }
  bool signerClosed() const { return _signer->closed(); }

 private:
  static asio::awaitable<void> watch(std::weak_ptr<Tunnel> weak, std::shared_ptr<carriers::tunnelCarriers> carriers);
  void carriersEnded(const runtime::Error& err, bool canReconnect);

  const std::shared_ptr<tunnel::Tunnel> _path;
  const std::shared_ptr<carriers::tunnelCarriers> _carriers;
  const std::shared_ptr<stages::ConnectStages> _stages;
  const std::shared_ptr<pools::tunnelSigner> _signer;
  const runtime::WithCancel _context;
  const std::shared_ptr<notice::BlockedHistoryLease> _historyLease;
  std::atomic<bool> _watching{false};
  std::atomic<bool> _stopped{false};
};

}  // namespace korvel::core::start
