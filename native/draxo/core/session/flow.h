#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/core/session/window_meter.h"
#include "native/draxo/core/wire/payload_buffer.h"

namespace korvel::core::draxo {

class Session;
struct outbound;

// One received payload and the credit it cost (payload + 16), granted back once consumed.
// `offset` counts the bytes a copying read has already taken from the front.
struct chunk {
  PayloadBuffer data;
  std::uint64_t charge = 0;
  std::size_t offset = 0;
};

// One TCP stream or UDP association inside a session, as a connection. All of its state is
// guarded by the session's mutex; waits note the flow's own change signal under it (and,
// for a writer short of what all flows share, the session's), unlock and look again when
// it fires. A frame for one flow wakes that flow's waiters only. Made only by
// Session::DialEndpoint.
class Flow final : public runtime::Conn, public runtime::HalfCloser, public std::enable_shared_from_this<Flow> {
 public:
  Flow(std::shared_ptr<Session> session, std::uint64_t id, bool udp, runtime::WithCancel context);

  // Received bytes (TCP) or one datagram (UDP, cut to the buffer; the rest is lost).
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  // Data frames of at most MaxTCPData bytes (TCP) or one datagram (UDP).
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> bytes) override;
  // Aborts the flow with code Normal: abrupt. An orderly end is CloseWrite, then reading to
  // end of stream.
  runtime::Error close() override;

  // Hands over the next received chunk whole (TCP only).
  asio::awaitable<runtime::Result<PayloadBuffer>> ReadChunk();
  // Hands over the next datagram whole (UDP only).
  asio::awaitable<runtime::Result<PayloadBuffer>> ReadDatagram();
  // Half-closes a TCP flow: sends FIN and waits until it is written.
  asio::awaitable<runtime::Error> CloseWrite();
  // The same half-close for a caller that cannot wait (HalfCloser, reached with
  // as<runtime::HalfCloser>() as on any connection that half-closes): the FIN is queued
  // behind a write in progress and goes out on the session's own task; a FIN that cannot be
  // written aborts the flow. Fails at once, like CloseWrite, on a UDP, opening or ended flow.
  runtime::Error closeWrite() override;
  void* findCapability(const std::type_info& type) override;
  // The orderly end of a TCP flow within `bound`: CloseWrite (everything written before
  // goes out ahead of the FIN), then reading and discarding up to the peer's end of
  // stream, after which the flow finishes with Close on both sides. When the bound passes
  // first, or the half-close fails, the flow is aborted and the error returned.
  asio::awaitable<runtime::Error> CloseGracefully(time::Duration bound);

  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override;
  runtime::Error setWriteDeadline(time::MonoTime at) override;

  std::uint64_t flowId() const { return id; }
  bool isUDP() const { return udp; }
  // How many times a wait of this flow (the open, a read, a write) woke to look again.
  std::uint64_t wakeCount() const { return wakeups.load(std::memory_order_relaxed); }

  // Ends the flow at once and tells the peer the code in a Reset.
  void abort(Code code);
  // Sends the flow's Close once both directions are done and everything was read.
  void finish();

 private:
  friend class Session;

  static asio::awaitable<runtime::Result<PayloadBuffer>> readOwned(std::shared_ptr<Flow> f, bool wantUDP);
  // Under the session's lock: grants back what the previous read consumed.
  void releaseConsumedLocked();
  // Under the session's lock, with nothing queued: the error that ends a read, or none;
  // `atEnd` is set when the peer's FIN ends it (`finEnds`: a FIN counts for this read).
  runtime::Error endOfReadLocked(bool finEnds, bool& atEnd) const;
  static asio::awaitable<runtime::IoResult> readCopy(std::shared_ptr<Flow> f, std::span<std::byte> buffer);
  static asio::awaitable<runtime::IoResult> writeAll(std::shared_ptr<Flow> f, std::span<const std::byte> bytes);
  static asio::awaitable<runtime::Error> closeWrite(std::shared_ptr<Flow> f);
  static asio::awaitable<runtime::Error> closeGracefully(std::shared_ptr<Flow> f, time::Duration bound);
  // What a wait looked at: the flow's generation and, for a writer waiting for session
  // credit or room in the data queue, the session's.
  struct seenMarks {
    std::uint64_t flow = 0;
    std::optional<std::uint64_t> session;
  };
  // Under the session's lock: the flow's generation, with the session's when `shared`.
  seenMarks seenLocked(bool shared) const;
  // Waits for a change signal after `seen`, the deadline (zero: none) or the flow's end.
  // At the flow's end it answers no error when the state changed after `seen` (the caller
  // looks again and finds what ended the flow), else the closed error.
  static asio::awaitable<runtime::Error> wait(std::shared_ptr<Flow> f, seenMarks seen, time::MonoTime deadline);
  static asio::awaitable<runtime::Error> waitWriteChange(std::shared_ptr<Flow> f, seenMarks seen,
                                                         time::MonoTime deadline);
  static asio::awaitable<runtime::Error> lockWrite(std::shared_ptr<Flow> f);
  void unlockWrite();
  static asio::awaitable<runtime::Error> enqueue(std::shared_ptr<Flow> f, outbound item);
  static asio::awaitable<runtime::Error> waitWrite(std::shared_ptr<Flow> f, runtime::Chan<runtime::Error> done);
  // The flow's own end, checked after the session's error: err, then the closed error.
  runtime::Error endedLocked() const;
  bool deadlinePassedLocked(time::MonoTime deadline) const;

  std::shared_ptr<Session> s;
  const std::uint64_t id;
  const bool udp;
  runtime::CancelToken ctx;
  runtime::CancelFunc cancel;
  // Lets one reader at a time in; taken before the session's mutex.
  runtime::Chan<char> readMu{1};
  // Raised (under the session's lock) by every change of this flow that its waiters look
  // at: the node's answer to the open, data, FIN, credit, its end, a deadline, the write
  // side given back.
  runtime::Broadcast changed;
  std::atomic<std::uint64_t> wakeups{0};

  bool writeActive = false;
  bool opening = true;
  bool terminal = false;
  bool localFIN = false;
  bool finWritten = false;
  bool remoteFIN = false;
  bool closeSent = false;
  bool peerTerminal = false;
  // This side reset the flow while it was in the table: the node lets it go when the Reset
  // reaches it, this side when the node's Close answers (see Session::resetFlows).
  bool resetSent = false;
  runtime::Error err;
  Endpoint remote;
  Endpoint bound;
  std::deque<chunk> queue;
  std::size_t queuedBytes = 0;
  std::uint64_t readPending = 0;
  std::uint64_t creditPending = 0, creditSent = 0;
  std::uint64_t sent = 0, sendLimit = 0;
  std::uint64_t received = 0, recvLimit = 0, released = 0;
  // Receive window sizing (Session::tuneLocked): the window granted beyond what was
  // consumed, every byte consumed, what the reader takes per round trip and when it last
  // took anything.
  std::uint64_t window = 0;
  std::uint64_t consumed = 0;
  WindowMeter meter;
  time::MonoTime lastConsumedAt{};
  time::MonoTime creditAt{};
  time::MonoTime readDeadline{}, writeDeadline{};
  time::MonoTime lastActivity{};
};

}  // namespace korvel::core::draxo
