#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/clock.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/draxo2/session/carrier_frame_cost.h"
#include "native/draxo/core/draxo2/session/carrier_stats.h"
#include "native/draxo/core/draxo2/session/frame_fifo.h"
#include "native/draxo/core/draxo2/session/health.h"
#include "native/draxo/core/draxo2/session/out_frame.h"

namespace korvel::core::draxo2 {

class Session;

// Queue budgets of a carrier.
inline constexpr std::int64_t writeBatch = 32768;        // accounted bytes per writer batch
inline constexpr std::int64_t writerCap = 1048576;       // limit of queued small bytes
inline constexpr std::int64_t bulkTurn = 98304;          // other traffic after which waiting bulk goes first
inline constexpr std::int64_t chunkQueueFloor = 32768;   // smallest per-carrier queue limit
inline constexpr std::int64_t deviceQueueFloor = 65536;  // smallest session-wide queue limit
// The writer's output buffer: one batch plus one frame of the largest datagram.
inline constexpr std::size_t writeBufferSize = writeBatch + headerSize + dgramFields + MaxDatagram;
inline constexpr std::size_t readBufferSize = 65536;

// Path estimate bounds.
inline constexpr time::Duration minRTO = std::chrono::milliseconds(40);
inline constexpr time::Duration maxRTO = std::chrono::seconds(3);
inline constexpr std::int64_t initCwnd = 65536;
inline constexpr std::int64_t maxCwnd = 4194304;
inline constexpr time::Duration queueEpoch = std::chrono::milliseconds(500);
inline constexpr time::Duration paceTarget = std::chrono::milliseconds(60);
inline constexpr std::int64_t paceMin = 65536;

// One byte stream of a session: its send queue, its writer and reader tasks, and the path
// estimates the scheduler chooses carriers by. Created by the session when a carrier joins
// and owned by its carrier list.
//
// The fields from srtt to regularBackAt (except the atomics) belong to the session and are
// read and written only under the session mutex. The queue fields are guarded by qmu;
// lock order is the session mutex before qmu. The writer takes only qmu.
struct carrier : std::enable_shared_from_this<carrier> {
  carrier(Session& session, std::uint32_t id, std::shared_ptr<runtime::Conn> rwc, std::string name, bool standby);
  carrier(const carrier&) = delete;
  carrier& operator=(const carrier&) = delete;

  // The queue length allowed, as time at the delivery rate (here and session-wide).
  static constexpr time::Duration queueDelay = std::chrono::milliseconds(150);

  Session* const s;
  std::uint32_t id = 0;
  std::string name;
  std::shared_ptr<runtime::Conn> rwc;

  // Path estimates (under the session mutex).
  time::Duration srtt{};  // 0: no sample yet
  time::Duration rttvar{};
  time::Duration minrtt{};  // 0: none
  std::int64_t cwnd = initCwnd;
  std::int64_t inflight = 0;  // payload bytes sent here and not yet settled
  double rateBps = 0;         // bytes per second; 0: not measured
  double maxRate = 0;
  time::MonoTime maxRateAt{};
  std::int64_t pace = 0;    // 0: not yet computed
  time::Duration winMin{};  // smallest sample since the last rate window closed; 0: none
  time::MonoTime qEpochAt{};
  time::Duration qEpochMin{};
  time::Duration qdelay{};
  time::MonoTime qdelayAt{};
  std::int64_t rateAcc = 0;
  time::MonoTime rateT0{};
  time::MonoTime lastUse{};
  std::uint32_t probeSeq = 0;
  bool probeOutstanding = false;
  time::MonoTime probeSent{};
  time::MonoTime recoveredAt{};
  time::MonoTime lastProgress{};
  time::MonoTime oweSince{};
  time::MonoTime lastCut{};
  bool wasStalled = false;
  time::MonoTime stallSince{};
  time::Duration stalledFor{};
  bool dead = false;
  bool draining = false;
  int homes = 0;
  std::uint64_t timeouts = 0;
  std::uint64_t stalls = 0;
  time::MonoTime joined{};
  bool standby = false;
  bool active = false;
  time::MonoTime activeSince{};
  time::MonoTime regularBackAt{};

  // Read without locks by other tasks. lastRecv and dgramAt are Unix nanoseconds of the
  // session clock's wall time (0: never).
  std::atomic<std::int64_t> lastRecv{0};
  std::atomic<std::uint64_t> sentBytes{0};
  std::atomic<std::uint64_t> recvBytes{0};  // 16 header bytes counted per frame
  std::atomic<std::uint64_t> expired{0};    // frames the writer dropped past their expiry
  std::atomic<std::uint64_t> drops{0};      // frames enqueue refused at the writer cap
  std::atomic<std::int64_t> dgramAt{0};

  // Kept by the reader alone: set while the next frame already lies read in its buffer, so
  // the frames of one read wake the pump once, after the last of them (wakeOwed).
  bool readAhead = false;
  bool wakeOwed = false;
  // What the node's frames on this carrier may cost the reader.
  carrierFrameCost frameCost;

  // The send queue.
  std::mutex qmu;
  std::array<frameFIFO, nClass> cq;
  std::unordered_map<std::uint32_t, outFrame> acks;  // the queued ACK of each stream
  std::deque<std::uint32_t> ackOrder;                // stream ids of queued ACKs, oldest first
  std::optional<outFrame> probe;
  std::optional<outFrame> probeAck;
  std::int64_t qBytes = 0;    // accounted bytes of all queued frames
  std::int64_t qSmall = 0;    // accounted bytes of queued and in-write small frames
  std::int64_t bulkDebt = 0;  // latency and datagram bytes taken while bulk waited
  std::atomic<std::int64_t> inWrite{0};  // accounted bytes of the batch being written
  runtime::WakeSignal wake;
  // Ends with the session's token or on close: the writer waits on it.
  runtime::CancelToken stop;
  runtime::CancelFunc stopCancel;
  std::once_flag once;

  // --- Queue and tasks ---

  // Once only: ends the writer and closes the byte stream (the reader's read fails).
  void close();
  // Queues a frame without blocking; false when refused at the writer cap (drops counts).
  // Called with or without the session mutex.
  bool enqueue(outFrame f);
  // Overwrites `queued` with `f` (of accounted size `size`); called by enqueue with qmu
  // held through `lock`, which it releases.
  bool replaceLocked(std::unique_lock<std::mutex>& lock, outFrame& queued, outFrame f, std::int64_t size);
  // Pops one batch for the writer into `batch` (cleared first); answers the accounted
  // bytes of its small frames.
  std::int64_t take(std::vector<outFrame>& batch);
  // Empties the queue (not the batch in the writer); answers the frames dropped.
  int dropQueued();
  std::int64_t queued();
  std::int64_t queueLimit() const;
  // Room for n more bytes here and session-wide (called with the session mutex held).
  bool queueRoom(std::int64_t n);
  void kick() { wake.post(); }
  // A standby carrier that is not active.
  bool held() const { return standby && !active; }
  static crypto::Bytes& encodeOut(crypto::Bytes& out, const outFrame& f);
  // Writes the header of `f` (and, for a chunk or datagram, its three fields) at `at`,
  // which has room for headerSize + 12 bytes; answers the bytes written.
  static std::size_t encodeHead(std::uint8_t* at, const outFrame& f);
  // The carrier's tasks; each keeps the carrier alive until it ends.
  static asio::awaitable<void> reader(std::shared_ptr<carrier> c);
  static asio::awaitable<void> writer(std::shared_ptr<carrier> c);
  // One write of the whole buffer; on failure the session loses the carrier.
  asio::awaitable<bool> write(crypto::ByteView buf);
  // One gathered write of `parts` (`total` bytes); on failure, or when fewer bytes went,
  // the session loses the carrier.
  asio::awaitable<bool> writeParts(draxo::GatherWriter& gather, std::span<const std::span<const std::byte>> parts,
                                   std::size_t total);

  // --- Path estimates (called with the session mutex held) ---

  void sample(time::Duration rtt);
  // A chunk of n payload bytes sent here at `sent` was acknowledged; `clean`: sent once,
  // no hedge copy, write time known.
  void onDelivered(time::MonoTime now, std::int64_t n, time::MonoTime sent, bool clean);
  void onTimeout(time::MonoTime now, std::int64_t n);
  void recovered(time::MonoTime now);
  void noteQueue(time::MonoTime now, time::Duration rtt);
  void adjustPace();
  std::int64_t paceCap() const;
  time::Duration rto() const;
  bool owes() const { return inflight > 0 || probeOutstanding; }
  void startOwing(time::MonoTime now);
  Health state(time::MonoTime now, time::Duration probe) const;
  bool risky(time::MonoTime now, time::Duration probe);
  time::Duration score(time::MonoTime now, time::Duration probe);
  std::int64_t bdpCap() const;
  std::int64_t bulkCap() const { return bdpCap(); }
  std::int64_t lightCap() const;
  // Loss detection timings (implemented with loss recovery).
  time::Duration pto() const;
  time::Duration reoWnd() const;

  // When the last frame arrived, on the monotonic clock (lastRecv converted through the
  // session clock); zero when never.
  time::MonoTime lastRecvAt() const;
  // Stamps lastRecv with the session clock's wall time now.
  void markRecv();

  // This carrier in the session statistics (called with the session mutex held).
  CarrierStats carrierStats(time::MonoTime now);
};

// A carrier as the session's add operation creates it: cwnd = initCwnd, joined and
// lastRecv = now, an empty queue, an open stop.
std::shared_ptr<carrier> newCarrier(Session& s, std::uint32_t id, std::shared_ptr<runtime::Conn> rwc,
                                    std::string name, bool standby);

}  // namespace korvel::core::draxo2
