/*
 * Carries a direct connection that can be exchanged for a tunnel one during its first read. write
 * copies early bytes, read puts a time limit on the first answer, and fallBack redials through the
 * split dialer, replays the copy and swaps _conn. The mutex guards the flags, deadlines, buffer
 * and connection pointer; it is released before each co_await, so state has to be checked again
 * afterwards.
 */
#include "native/draxo/split/dial/smart_direct_conn.h"

#include "lib/runtime/conn_errors.h"
#include "native/draxo/split/dial/split_dialer.h"
#include "native/draxo/split/smart/smart_split.h"

namespace korvel::core::split {

smartDirectConn::smartDirectConn(std::shared_ptr<splitDialer> d, std::string network, std::string host,
                                 netstack::IpAddress ip, std::string port, std::shared_ptr<runtime::Conn> conn)
    : _d(std::move(d)),
      _network(std::move(network)),
      _host(std::move(host)),
      _ip(ip),
      _port(std::move(port)),
      _conn(std::move(conn)) {}

// Hands out a shared pointer, so the connection outlives a swap that happens while the caller uses
// it.
std::shared_ptr<runtime::Conn> smartDirectConn::current() const {
  std::lock_guard lock(_mu);
  return _conn;
}

bool smartDirectConn::switched() const {
  std::lock_guard lock(_mu);
  return _switched;
}

asio::awaitable<runtime::IoResult> smartDirectConn::write(std::span<const std::byte> data) {
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(_mu);
    if (!_readConfirmed && !_switched) {
      // The limit covers the sum of early writes: 3000 and then 1096 bytes fill the 4096 exactly,
      // and one byte more drops the whole copy.
      if (!_wroteOnce) {
        _wroteOnce = true;
        if (data.size() <= kSmartSplitMaxBufferedBytes) {
          _firstWriteBuf.emplace(data.begin(), data.end());
        } else {
          _overflowed = true;
        }
      } else if (_firstWriteBuf && _firstWriteBuf->size() + data.size() <= kSmartSplitMaxBufferedBytes) {
        _firstWriteBuf->insert(_firstWriteBuf->end(), data.begin(), data.end());
      } else if (!data.empty()) {
        // A partial copy would replay a cut stream, so it is discarded and the flag tells fallBack
        // to give up. An empty write loses nothing and leaves the state alone.
        _firstWriteBuf.reset();
        _overflowed = true;
      }
    }
    conn = _conn;
  }
  co_return co_await conn->write(data);
}

asio::awaitable<runtime::IoResult> smartDirectConn::read(std::span<std::byte> buffer) {
  std::shared_ptr<runtime::Conn> conn;
  bool confirmed = false;
  time::MonoTime callerDeadline{};
  {
    std::lock_guard lock(_mu);
    conn = _conn;
    confirmed = _readConfirmed || _switched;
    callerDeadline = _readDeadline;
  }
  if (confirmed) co_return co_await conn->read(buffer);

  // The earlier limit wins. With a caller deadline 1 s away the watch ends at 1 s and the timeout
  // goes back to the caller; with one 10 s away it ends at 2.5 s and may move the flow.
  time::MonoTime watch = _d->runtime().now() + kSmartSplitFirstReadTimeout;
  if (callerDeadline != time::MonoTime{} && callerDeadline < watch) watch = callerDeadline;
  conn->setReadDeadline(watch);
  runtime::IoResult first = co_await conn->read(buffer);
  // Puts back the caller's deadline, or none, so the watch does not cut later reads.
  conn->setReadDeadline(callerDeadline);

  if (first.bytes > 0) {
    std::lock_guard lock(_mu);
    _readConfirmed = true;
    _firstWriteBuf.reset();
    co_return first;
  }
  // The caller's own deadline passing is the caller's business, not a blocked path.
  const bool callerTimedOut = callerDeadline != time::MonoTime{} && callerDeadline <= watch && first.error.isTimeout();
  if (!callerTimedOut && shouldFallbackOnFirstReadError(first.error)) {
    auto moving = fallBack(conn, std::move(first), buffer);
    co_return co_await std::move(moving);
  }
  co_return first;
}

asio::awaitable<runtime::IoResult> smartDirectConn::fallBack(std::shared_ptr<runtime::Conn> old,
                                                             runtime::IoResult first, std::span<std::byte> buffer) {
  // Comes before the checks below, so the destination is remembered even when this connection
  // cannot move.
  _d->markTunnelFallback(_host, _ip.toString());
  std::vector<std::byte> replay;
  time::MonoTime readDeadline{};
  time::MonoTime writeDeadline{};
  {
    std::lock_guard lock(_mu);
    if (_overflowed) co_return first;
    if (_firstWriteBuf) {
      if (!replayableFirstBytes(*_firstWriteBuf)) co_return first;
      replay = *_firstWriteBuf;
    }
    // Both deadlines are set on the new connection before the replay, so the write deadline also
    // bounds the replay.
    readDeadline = _readDeadline;
    writeDeadline = _writeDeadline;
  }
  auto [token, cancel] = runtime::CancelToken().withTimeout(_d->runtime(), kSmartSplitFallbackRedialBudget);
  auto dialing = _d->dialTunnel(token, _network, _host, _port, _ip);
  auto redialed = co_await std::move(dialing);
  cancel();
  // From here back to the start of the method, each failure returns the direct read's own result
  // and leaves _conn unchanged.
  if (!redialed) co_return first;
  auto next = *redialed;
  if (readDeadline != time::MonoTime{}) next->setReadDeadline(readDeadline);
  if (writeDeadline != time::MonoTime{}) next->setWriteDeadline(writeDeadline);
  if (!replay.empty()) {
    auto wrote = co_await next->write(replay);
    if (!wrote.ok()) {
      next->close();
      co_return first;
    }
  }
  {
    std::lock_guard lock(_mu);
    // A close during the redial or replay reached just the old connection, so the new one has to
    // be closed here.
    if (_closed) {
      next->close();
      co_return runtime::IoResult{0, runtime::closedError()};
    }
    _conn = next;
    _readConfirmed = true;
    _switched = true;
    _firstWriteBuf.reset();
  }
  old->close();
  co_return co_await next->read(buffer);
}

runtime::Error smartDirectConn::close() {
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(_mu);
    // Set under the same lock that reads _conn: either fallBack sees the flag, or this call gets
    // the new connection.
    _closed = true;
    conn = _conn;
  }
  return conn->close();
}

runtime::ConnAddress smartDirectConn::localAddress() const { return current()->localAddress(); }

runtime::ConnAddress smartDirectConn::remoteAddress() const { return current()->remoteAddress(); }

runtime::Error smartDirectConn::setReadDeadline(time::MonoTime at) {
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(_mu);
    // Kept as well as passed on, because read restores it after the watch and fallBack copies it
    // to the new connection.
    _readDeadline = at;
    conn = _conn;
  }
  return conn->setReadDeadline(at);
}

runtime::Error smartDirectConn::setWriteDeadline(time::MonoTime at) {
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(_mu);
    _writeDeadline = at;
    conn = _conn;
  }
  return conn->setWriteDeadline(at);
}

}  // namespace korvel::core::split
