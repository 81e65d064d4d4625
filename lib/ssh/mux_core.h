#pragma once

// The multiplexer's shared state, for mux.cpp and channel.cpp only.

#include "lib/runtime/chan.h"
#include "lib/runtime/conn_wait_list.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/channel.h"
#include "lib/ssh/mux.h"
#include "lib/ssh/packet_source.h"
#include "lib/ssh/receive_buffer.h"
#include "lib/ssh/transport.h"
#include "lib/ssh/window.h"
#include "lib/time/clock.h"
#include "lib/time/window_meter.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace korvel::ssh::detail {

// Room for the peer's requests on one channel that its taker has not read yet.
inline constexpr std::size_t kChannelRequestQueue = 64;
// Control messages (answers, window grants, opens and closes) that may wait for the
// writer. Only a peer that does not read gets near this, either while it keeps asking (a
// flood of requests) or while our side keeps opening, asking and granting; the connection
// is then cut off instead of letting the queue grow without end.
inline constexpr std::size_t kControlQueueLimit = 8192;

// Who made a queued control message happen: our side (opens, requests, EOF, closes, window
// grants) or the peer, whose request or open it answers.
enum class ControlOrigin { ours, answer };

struct QueuedControl {
  Bytes message;
  ControlOrigin origin;
};

// The answer to one of our channel requests that wants one.
struct PendingAnswer {
  std::optional<bool> accepted;
};

// One channel; every member is guarded by the multiplexer's mutex.
struct ChannelState {
  ChannelState(std::uint32_t id, const ChannelLimits& limits)
      : localId(id),
        receiveWindow(limits.window),
        localMaxPacket(limits.maxPacket),
        received(limits.window) {}

  enum class Phase { opening, open, refused };

  const std::uint32_t localId;
  std::uint32_t remoteId = 0;
  Phase phase = Phase::opening;
  runtime::Error openError;

  SendWindow sendWindow;
  std::uint32_t remoteMaxPacket = 0;
  ReceiveWindow receiveWindow;
  const std::uint32_t localMaxPacket;

  // Data received and not yet read, bounded by the window we grant.
  ReceiveBuffer received;
  // A read waiting while nothing is buffered: the caller's buffer (valid while it waits)
  // and the bytes data packets have put into it since, so that data finding its reader
  // waiting is copied once, not into the buffer above and out again. Only while that
  // buffer is empty, so the order of the bytes is kept.
  std::span<std::byte> parked;
  std::size_t parkedFilled = 0;
  // What the reader took in all, when it last took any, and its rate per round trip.
  std::uint64_t consumed = 0;
  time::MonoTime lastReadAt{};
  time::WindowMeter meter;

  bool eofReceived = false;
  // Someone reads requests() (on a server, the channel's owner from the start); without
  // one, requests are answered and dropped rather than kept.
  bool requestTaker = false;
  bool closeReceived = false;
  bool eofSent = false;
  bool closeSent = false;
  // close() was called on the handle, or the open was given up before it was confirmed
  // (a confirmation then gets our CLOSE at once).
  bool localClosed = false;

  // The write being sent: the caller's parts (valid while it waits) and their size in
  // all, what the writer has already put into packets (in all, and where that leaves off:
  // the part and the bytes of it taken), and whether it is in the writer's turn order.
  bool writing = false;
  std::span<const std::span<const std::byte>> pending;
  std::size_t pendingSize = 0;
  bool pendingStderr = false;
  std::size_t committed = 0;
  // Data bytes of every write that the writer has put into packets so far.
  std::uint64_t taken = 0;
  std::size_t part = 0;
  std::size_t partTaken = 0;
  bool scheduled = false;
  // True while part of the write is still to be put into packets.
  bool hasUncommitted() const { return writing && committed < pendingSize; }

  std::deque<std::shared_ptr<PendingAnswer>> answers;
  // Server: requests of the peer that want an answer from the owner.
  std::size_t unanswered = 0;
  runtime::Chan<ChannelRequest> requests{kChannelRequestQueue};
  std::optional<std::uint32_t> exitStatus;

  runtime::detail::ConnWaitList readers;
  runtime::detail::ConnWaitList writers;
  // Opening, answers, exit status.
  runtime::detail::ConnWaitList events;

  bool ended() const { return closeReceived || localClosed || phase == Phase::refused; }
  void wakeAll() {
    readers.wakeAll();
    writers.wakeAll();
    events.wakeAll();
  }
};

// Lock order: the mutex below may be held while calling into the transport (whose own
// lock is a leaf); the transport calls fill() holding none of its locks.
class MuxCore final : public PacketSource, public std::enable_shared_from_this<MuxCore> {
 public:
  MuxCore(runtime::Runtime& rt, std::shared_ptr<Transport> t, MuxSettings s)
      : runtime(rt), transport(std::move(t)), settings(std::move(s)) {}

  runtime::Runtime& runtime;
  const std::shared_ptr<Transport> transport;
  const MuxSettings settings;

  mutable std::mutex mutex;
  // Everything below is guarded by `mutex`.
  runtime::Error ended;
  std::map<std::uint32_t, std::shared_ptr<ChannelState>> channels;
  std::uint32_t nextId = 0;
  std::deque<QueuedControl> control;
  // How many of `control` answer the peer.
  std::size_t controlAnswers = 0;
  // Channels with data to send and window to send it, in turn order.
  std::deque<std::shared_ptr<ChannelState>> turns;
  // fill()'s list of the parts of one data packet, kept for its storage.
  std::vector<ByteView> packetParts;
  std::uint64_t sessionOpens = 0;
  runtime::detail::ConnWaitList endWaits;
  // The round trip, measured with a global request that wants an answer (any answer will
  // do: peers refuse requests they do not know): when the one in flight was sent, and the
  // smoothed measure with its time.
  std::optional<time::MonoTime> probeSentAt;
  time::Duration roundTrip{};
  time::MonoTime roundTripAt{};

  // Under the mutex.
  void queueLocked(Bytes message, ControlOrigin origin = ControlOrigin::ours);
  // Ends the connection on a full control queue, with a text that says whose messages
  // filled it.
  void controlQueueFullLocked();
  // Puts the channel in the writer's turn order when it has data and window for it.
  void scheduleLocked(const std::shared_ptr<ChannelState>& channel);
  // Sends our CLOSE when not yet sent, and drops the channel once both CLOSEs are out.
  void closeChannelLocked(const std::shared_ptr<ChannelState>& channel);
  // Gives back window for bytes read or discarded, sizing the window to what the reader
  // takes per round trip.
  void releaseLocked(ChannelState& channel, std::size_t bytes);
  // Sizes the channel's window after its reader took more.
  void tuneWindowLocked(ChannelState& channel, time::MonoTime now);
  // The peer answered a global request: the answer to the round-trip probe.
  void probeAnsweredLocked();
  std::uint32_t allocateIdLocked();
  // Ends the connection (first cause wins); true when this call ended it.
  bool endLocked(runtime::Error cause);
  // Ends it for a rule the peer broke: the transport tells the peer and then closes.
  void endOnProtocolLocked(runtime::Error cause);

  // Ends the connection and closes the transport at once (the owner's close).
  void end(runtime::Error cause);
  // The transport ended on its own (it closes the connection itself).
  void endWithTransport(runtime::Error cause);
  void endOnProtocol(runtime::Error cause);
  // The largest data of one packet to this channel.
  std::size_t chunkLimit(const ChannelState& channel) const;

  // The writer's turn: control messages, then channel data packet by packet, one channel
  // after another.
  void fill(OutboundBatch& batch) override;

  static asio::awaitable<void> readLoop(std::shared_ptr<MuxCore> self);
};

}  // namespace korvel::ssh::detail
