/*
 * Runs a single tunnel start and remembers the resulting tunnel for later history queries. The
 * setters store their texts under _mu; start() marks the operation used and copies them under the
 * same lock, then runs the long start sequence unlocked and locks again to record the tunnel and
 * its lease. The context made in the constructor is the parent of that sequence, which is how
 * Cancel reaches both a start in progress and the running tunnel.
 */
#include "native/draxo/start/start_operation.h"

#include <atomic>

#include "lib/crypto/hex.h"
#include "native/draxo/notice/history/start_snapshot.h"
#include "native/draxo/start/start_sequence.h"
#include "native/draxo/startopts/pending_starts.h"
#include "native/draxo/startopts/startup_values.h"

namespace korvel::core::start {
namespace {

constexpr std::size_t kTicketChars = 32;

bool validTicket(std::string_view ticket) { return crypto::isLowerHex(ticket, kTicketChars); }

// One counter for the whole process, so overlapping starts register under different numbers: the
// first gets 1, the next 2.
std::atomic<std::uint64_t>& startNumbers() {
  static std::atomic<std::uint64_t> next{1};
  return next;
}

// A start in progress, registered so that a stop of everything pending reaches it.
class PendingStart {
 public:
  // The callback holds its own copy of the cancel function and no pointer to this object. Without
  // a pending-starts registry nothing is registered.
  explicit PendingStart(runtime::CancelFunc cancel)
      : _pending(startopts::startupValues().pendingStarts), _number(startNumbers().fetch_add(1)) {
    if (_pending) _pending->add(_number, [cancel] { cancel(); });
  }
  // Runs on success and on each error return alike, and removes from the same registry that the
  // constructor added to, since the pointer is kept.
  ~PendingStart() {
    if (_pending) _pending->remove(_number);
  }
  // A copy would share the number, and the first one destroyed would end the registration of the
  // other.
  PendingStart(const PendingStart&) = delete;
  PendingStart& operator=(const PendingStart&) = delete;

 private:
  std::shared_ptr<startopts::PendingStarts> _pending;
  std::uint64_t _number;
};

}  // namespace

const runtime::Error& ErrStartOperationUsed() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "DRAXO start operation already used");
  return err;
}

StartOperation::StartOperation(runtime::Runtime& rt, time::Clock& clock, const runtime::CancelToken& parent,
                               tunnel::TunnelSettings tunnelSettings, notice::BlockedHistoryRegistry* history,
                               notice::BrowserPolicyRegistry* browserPolicy)
    : _rt(rt),
      _clock(clock),
      _context(parent.withCancel()),
      _tunnelSettings(tunnelSettings),
      _history(history ? *history : notice::splitBlockedHistory()),
      _browserPolicy(browserPolicy ? *browserPolicy : notice::splitBrowserPolicy()) {}

StartOperation::~StartOperation() = default;

// Text set after start() has taken its copy is stored but no longer affects that start.
void StartOperation::SetFeatures(std::string features) {
  std::lock_guard lock(_mu);
  _features = std::move(features);
}

bool StartOperation::SetBlockedHistoryTicket(std::string_view ticket) {
  std::lock_guard lock(_mu);
  if (_used || !_ticket.empty() || !validTicket(ticket)) return false;
  _ticket = std::string(ticket);
  return true;
}

std::string StartOperation::BlockedHistorySnapshot(std::string_view ticket, std::string_view payloadHash) {
  // Held across the whole call so that the used flag, ticket, tunnel and lease belong together.
  // The mutex is not recursive, so nothing called from here may come back into a method that locks
  // it.
  std::lock_guard lock(_mu);
  return notice::startHistorySnapshot(_history,
                                      notice::StartHistoryFacts{.used = _used,
                                                                .context = _context.token,
                                                                .historyTicket = _ticket,
                                                                .tunnel = _blockedTunnel.lock(),
                                                                .lease = _blockedLease},
                                      ticket, payloadHash);
}

void StartOperation::Cancel() { _context.cancel(); }

runtime::Result<std::shared_ptr<Tunnel>> StartOperation::Start(
    std::string_view envelope, crypto::ByteView seed, std::string_view roots, pump::PacketWriter& writer,
    std::shared_ptr<netplatform::SocketProtector> protector) {
  // No owner is passed, so the caller must keep the writer alive for as long as the packet path
  // uses it.
  return start(envelope, seed, roots, writer, nullptr, std::move(protector));
}

runtime::Result<std::shared_ptr<Tunnel>> StartOperation::Start(
    std::string_view envelope, crypto::ByteView seed, std::string_view roots, std::shared_ptr<pump::PacketWriter> writer,
    std::shared_ptr<netplatform::SocketProtector> protector) {
  // Taken before the call because argument order is unspecified: with the move in the same call,
  // the pointer could already be empty when dereferenced.
  pump::PacketWriter& target = *writer;
  return start(envelope, seed, roots, target, std::move(writer), std::move(protector));
}

runtime::Result<std::shared_ptr<Tunnel>> StartOperation::start(
    std::string_view envelope, crypto::ByteView seed, std::string_view roots, pump::PacketWriter& writer,
    std::shared_ptr<pump::PacketWriter> writerOwner, std::shared_ptr<netplatform::SocketProtector> protector) {
  std::string features;
  std::string ticket;
  {
    std::lock_guard lock(_mu);
    if (_used) return ErrStartOperationUsed();
    // Set before the context check, so an operation cancelled early is used up too: its first
    // Start returns the context's error, a second one ErrStartOperationUsed.
    _used = true;
    features = _features;
    ticket = _ticket;
  }
  if (_context.token.isDone()) return _context.token.err();

  // Lives until this function returns, so the start stays registered through the whole sequence.
  // The inputs below only view the local features and ticket strings, which therefore must outlive
  // the call.
  PendingStart pending(_context.cancel);
  auto started = startWithOwnedHistory(SequenceInputs{.rt = &_rt,
                                                      .clock = &_clock,
                                                      .parent = _context.token,
                                                      .envelope = envelope,
                                                      .seed = seed,
                                                      .roots = roots,
                                                      .features = features,
                                                      .writer = &writer,
                                                      .writerOwner = std::move(writerOwner),
                                                      .protector = std::move(protector),
                                                      .tunnelSettings = _tunnelSettings,
                                                      .historyTicket = ticket,
                                                      .history = &_history,
                                                      .browserPolicy = &_browserPolicy});
  if (!started) {
    _context.cancel();
    return started.error();
  }
  std::lock_guard lock(_mu);
  // The tunnel may have ended or been cancelled since the sequence returned. Then nothing is
  // recorded, but the caller still receives the tunnel.
  if (!_context.token.isDone() && (*started)->alive()) {
    // Kept weakly, so this operation does not prolong the tunnel's life; the lease is held
    // strongly.
    _blockedTunnel = *started;
    _blockedLease = (*started)->historyLease();
  }
  return started;
}

std::shared_ptr<Tunnel> StartOperation::tunnel() const {
  std::lock_guard lock(_mu);
  std::shared_ptr<Tunnel> kept = _blockedTunnel.lock();
  // The weak pointer gives null once the tunnel is destroyed; alive() also filters out one that
  // has ended but is still held elsewhere.
  return kept && kept->alive() ? kept : nullptr;
}

}  // namespace korvel::core::start
