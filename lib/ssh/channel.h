#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_deadline.h"
#include "lib/runtime/result.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

namespace detail {
class MuxCore;
struct ChannelState;
}  // namespace detail

// A request the peer made on a channel (RFC 4254 section 5.4): its type, whether it wants
// an answer, and its type-specific data.
struct ChannelRequest {
  std::string type;
  bool wantReply = false;
  Bytes payload;
};

// One SSH channel as a stream connection, so the layers above use it like a socket:
//  - read() gives the peer's data, then end of stream once the peer sent EOF or CLOSE;
//    data of the standard-error stream is read and thrown away here (its window is given
//    back), never mixed into read();
//  - write() sends under the peer's window, cut into packets the peer accepts; writes of
//    all channels of a connection take turns packet by packet;
//  - closeWrite() (HalfCloser) sends EOF: the peer reads end of stream, reading goes on;
//  - close() sends CLOSE; the channel ends when both sides have sent it;
//  - deadlines as for any connection (the deadline error, an I/O time-out).
// One read and one write may run at once from different tasks (further writes wait their
// turn); everything else may be called from any thread. When the connection underneath
// fails, reads give what was buffered and then that error (end of stream when the peer
// had sent EOF), and writes fail with it.
//
// Requests of the peer come through requests(), a queue that ends when the channel does;
// a first "exit-status" is kept as well (exitStatus()), so it is there however the queue
// is read, after EOF too. On a client every request that wants an answer is answered
// with failure at once, and requests are queued only once requests() has been called:
// before that they are dropped. On a server every request is queued and the owner
// answers those that want it with answerRequest(), in order.
class Channel final : public runtime::Conn, public runtime::HalfCloser, public std::enable_shared_from_this<Channel> {
 public:
  Channel(std::shared_ptr<detail::MuxCore> core, std::shared_ptr<detail::ChannelState> state);
  ~Channel() override;  // closes

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  runtime::Error close() override;
  runtime::Error closeWrite() override;
  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override;
  runtime::Error setWriteDeadline(time::MonoTime at) override;
  void* findCapability(const std::type_info& type) override;

  // Writes to the standard-error stream (extended data type 1), as write() does.
  asio::awaitable<runtime::IoResult> writeStderr(std::span<const std::byte> data);
  // One write of the parts one after another, as write() of them joined would be, the
  // same packets included: each packet's data is taken straight from the parts (which
  // stay the caller's until the write answers), so nothing joins them beforehand.
  asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts);

  // Sends a channel request. Without wantReply it answers true once queued; with it, the
  // peer's answer. Errors: the channel or connection ended first, or the token's error
  // when it ends before the answer (the answer is then dropped when it comes).
  asio::awaitable<runtime::Result<bool>> sendRequest(std::string type, bool wantReply, Bytes payload = {},
                                                     runtime::CancelToken token = {});
  // "subsystem" and "exec" with want-reply. Errors: SSH channelRequestRefused when the
  // peer says no, else as sendRequest.
  asio::awaitable<runtime::Error> requestSubsystem(std::string name, runtime::CancelToken token = {});
  asio::awaitable<runtime::Error> requestExec(std::string command, runtime::CancelToken token = {});
  // Sends "exit-status" (no reply wanted) after everything written so far.
  runtime::Error sendExitStatus(std::uint32_t status);

  // The peer's requests, in order, from the first call on (a client drops the ones that
  // came before); the queue closes when the channel ends. A request that finds the queue
  // full is dropped (and, when it wants one, answered with failure).
  runtime::Chan<ChannelRequest> requests() const;
  // Server side: answers the oldest request that wants an answer and has none yet.
  runtime::Error answerRequest(bool ok);

  // The first exit status the peer sent, if any yet.
  std::optional<std::uint32_t> exitStatus() const;
  // Waits for the first exit status; nullopt when the channel ends without one, or the
  // token's end first.
  asio::awaitable<std::optional<std::uint32_t>> waitExitStatus(runtime::CancelToken token = {});

  // Data bytes of this channel's writes that have gone into packets so far, a write still
  // waiting for window included as far as it has come: a long write can be seen to move.
  std::uint64_t bytesTaken() const;

  // Memory held for received data that has not been read: at most the window we grant,
  // however the peer cut the data into packets.
  std::size_t receiveBufferCapacity() const;

  // Our channel number and the peer's.
  std::uint32_t localId() const;
  std::uint32_t remoteId() const;
  // The connection under the SSH connection.
  const std::shared_ptr<runtime::Conn>& rawConn() const;
  // Ends the whole SSH connection (every channel on it).
  void abortConnection();

  // For the multiplexer: ties the deadline wake-ups to this handle.
  void bindDeadlines();

 private:
  asio::awaitable<runtime::IoResult> writeData(std::span<const std::span<const std::byte>> parts, bool extended);
  runtime::Error readFailureLocked() const;
  runtime::Error writeFailureLocked() const;

  std::shared_ptr<detail::MuxCore> _core;
  std::shared_ptr<detail::ChannelState> _state;
  runtime::detail::ConnDeadline _readDeadline;
  runtime::detail::ConnDeadline _writeDeadline;
};

}  // namespace korvel::ssh
