#pragma once

// TcpStream: one connected TCP socket on the executor's fd watch. Everything runs on the
// executor's thread; no OS header is needed to use it.
//
//   Future<std::shared_ptr<TcpStream>> f = TcpStream::connect(executor, {address, 443}, 10s);
//   stream->listen([](std::span<const std::uint8_t> bytes) { ... },
//                  [](std::error_code error) { /* end: empty = the peer's orderly end */ });
//   stream->write("GET / HTTP/1.1\r\n\r\n");   // false once the stream has failed or closed
//   stream->finish(5s);                         // flush what is queued, then close
//   stream->close();                            // at once; no handler runs afterwards
//
// Reading starts with listen(); pauseReading()/resumeReading() hold it back (for flow
// control with setOnDrained). The end handler runs once: after the peer's end (the stream
// can still be written until closed), or after a failure of reading or writing (the stream
// is closed by then). A write that fails reports through the end handler from a posted
// call, never from inside write(). Writes never block: bytes the kernel does not take at
// once are queued and sent when the socket turns writable.
//
// Kept alive by shared_ptr: handlers may drop the last reference of their own stream.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::toolkit::io::net {

class TcpStream : public std::enable_shared_from_this<TcpStream> {
 public:
  using DataHandler = std::function<void(std::span<const std::uint8_t>)>;
  using EndHandler = std::function<void(std::error_code)>;

  // Opens a connection; fails with SocketException (refused, unreachable, ...) or, after
  // `timeout` on the executor's clock, with TimeoutException (the attempt is abandoned).
  static async::Future<std::shared_ptr<TcpStream>> connect(async::Executor& executor, SocketAddress to,
                                                          time::Duration timeout);
  // The same from a given local address (port 0: the system's choice), as a host with
  // several addresses on one network connects from the one it picks.
  static async::Future<std::shared_ptr<TcpStream>> connectFrom(async::Executor& executor, SocketAddress from,
                                                              SocketAddress to, time::Duration timeout);
  // The same through one network interface (SO_BINDTOIFINDEX): the connection leaves by that
  // interface whatever the routing table prefers, as a path around a tunnel that captures the
  // default route does. Kernels before 5.7 allow it only with CAP_NET_RAW; a refusal fails
  // the attempt with SocketException.
  static async::Future<std::shared_ptr<TcpStream>> connectVia(async::Executor& executor, unsigned interfaceIndex,
                                                             SocketAddress to, time::Duration timeout);
  // Takes a connected, non-blocking descriptor (the listener's accepted sockets).
  static std::shared_ptr<TcpStream> adopt(async::Executor& executor, int fd);

  ~TcpStream();
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  void listen(DataHandler onData, EndHandler onEnd);
  void pauseReading();
  void resumeReading();

  bool write(std::span<const std::uint8_t> bytes);
  bool write(std::string_view bytes);
  std::size_t queuedBytes() const { return _queue.size() - _queueHead; }
  // Called each time the write queue empties.
  void setOnDrained(std::function<void()> onDrained) { _onDrained = std::move(onDrained); }

  // Stops reading, sends what is queued, ends the sending direction and closes; closes
  // anyway once `bound` has passed. No handler runs afterwards. The stream keeps itself
  // alive until then, so its owner may let it go at once.
  void finish(time::Duration bound);
  // Closes at once, dropping what is queued. Idempotent; no handler runs afterwards.
  void close();
  bool isOpen() const { return _fd >= 0; }

  const SocketAddress& localAddress() const { return _local; }
  const SocketAddress& peerAddress() const { return _peer; }

 private:
  struct Private {};

 public:
  TcpStream(Private, async::Executor& executor, int fd);

 private:
  // connectFrom and connectVia: an interface index of 0 binds to no interface.
  static async::Future<std::shared_ptr<TcpStream>> startConnect(async::Executor& executor, SocketAddress from,
                                                               unsigned interfaceIndex, SocketAddress to,
                                                               time::Duration timeout);
  void updateWatch();
  void onReady(async::FdEvents events);
  void readOnce();
  void flush();
  void fail(std::error_code error);
  void reportEnd(std::error_code error);

  async::Executor& _executor;
  int _fd = -1;
  SocketAddress _local;
  SocketAddress _peer;
  async::Executor::WatchId _watch = 0;
  async::FdEvents _watched = async::FdEvents::none;

  DataHandler _onData;
  EndHandler _onEnd;
  std::function<void()> _onDrained;
  bool _listening = false;
  bool _paused = false;
  bool _peerEnded = false;
  bool _finishing = false;
  async::Executor::TimerId _finishTimer = 0;

  std::string _queue;
  std::size_t _queueHead = 0;
  // Held while finishing.
  std::shared_ptr<TcpStream> _selfHold;
};

}  // namespace korvel::toolkit::io::net
