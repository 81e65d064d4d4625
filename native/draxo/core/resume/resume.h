#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/task_group.h"
#include "lib/time/clock.h"

namespace korvel::core::draxo {

// Dials a new carrier for the stream; the stream's token bounds it.
using resumeRedial =
    std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(runtime::CancelToken)>;

// Bytes sent and not yet acknowledged, from stream offset `off`.
struct resumeBlock {
  std::uint64_t off = 0;
  std::vector<std::byte> data;
};

// A byte stream that outlives its carriers: every byte written is kept until the peer
// acknowledges it, and when the carrier breaks or stalls a new one is dialled and both
// sides resend what the other has not acknowledged. Its reader sees one unbroken, ordered
// stream. One reader task and one writer task use it; Close may come from anywhere.
class resumeStream final : public runtime::Conn, public std::enable_shared_from_this<resumeStream> {
 public:
  resumeStream(runtime::Runtime& rt, const runtime::CancelToken& parent, std::size_t limit, resumeRedial redial);
  ~resumeStream() override;

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  // Ends the stream for good; answers the error of aborting the carrier, if any. Later
  // calls answer no error.
  runtime::Error close() override;
  runtime::Error Abort() { return close(); }

  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  // The stream has no deadlines of its own: a stalled carrier is replaced instead.
  runtime::Error setReadDeadline(time::MonoTime) override { return {}; }
  runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }

  // The carrier attached now, or none while detached or closed.
  std::shared_ptr<runtime::Conn> attached() const;
  // A carrier is attached and the stream is open.
  bool carrierAttached() const;
  // Drops the attached carrier as lost; a reconnect follows.
  void recoverCarrier();

  struct Counters {
    std::uint64_t sent = 0, acked = 0, received = 0, epoch = 0;
    std::size_t bytes = 0;
  };
  Counters counters() const;

  friend std::shared_ptr<resumeStream> newResumeStream(runtime::Runtime& rt, runtime::CancelToken parent,
                                                       std::shared_ptr<runtime::Conn> first, std::size_t limit,
                                                       resumeRedial redial);

 private:
  static asio::awaitable<void> writer(std::shared_ptr<resumeStream> s);
  static asio::awaitable<void> watchStall(std::shared_ptr<resumeStream> s);
  static asio::awaitable<void> closer(std::shared_ptr<resumeStream> s);
  static asio::awaitable<void> reconnect(std::shared_ptr<resumeStream> s);
  void attach(std::shared_ptr<runtime::Conn> carrier);
  void lose(const std::shared_ptr<runtime::Conn>& carrier);
  // Closes the stream after a broken rule of the record format.
  runtime::Error violate();
  void wake() { changed.notify(); }

  runtime::Runtime& rt;
  runtime::TaskGroup tasks;
  runtime::CancelToken ctx;
  resumeRedial redial;
  const std::size_t limit;

  mutable std::mutex mu;
  runtime::Broadcast changed;
  std::shared_ptr<runtime::Conn> c;
  std::uint64_t epoch = 0;
  bool closed = false;
  bool reconnecting = false;
  std::uint64_t sent = 0, acked = 0, received = 0;
  std::deque<resumeBlock> pending;
  std::size_t bytes = 0;
  time::MonoTime lastInput{};
  time::MonoTime lastWrite{};
  time::MonoTime ackSent{};
  runtime::ConnAddress local, remote;

  // Used by the reader task only: the record payload buffer and the part of it not yet
  // returned by read().
  std::vector<std::byte> frameBuf;
  std::size_t readAt = 0, readLen = 0;
};

// The stream over its first carrier, with its writer, stall watch and closer running.
// `limit` (raised to at least one record's payload) bounds the bytes held unacknowledged.
std::shared_ptr<resumeStream> newResumeStream(runtime::Runtime& rt, runtime::CancelToken parent,
                                              std::shared_ptr<runtime::Conn> first, std::size_t limit,
                                              resumeRedial redial);

}  // namespace korvel::core::draxo
