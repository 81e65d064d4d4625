#include "lib/netstack/tcp/tcp_stream_conn.h"

#include "lib/netstack/tcp/connection.h"
#include "lib/netstack/tcp/strand_call.h"
#include "lib/netstack/tcp/tcp_protocol.h"
#include "lib/runtime/conn_errors.h"

#include <algorithm>

namespace korvel::netstack::tcp {

using runtime::Error;
using runtime::IoResult;

namespace {
// A write at least this long is copied into chunks of its own outside the socket's mutex
// and handed to the queue under it, so that the connection never waits for a long copy.
// Shorter ones go straight in (a staged write leaves its last chunk partly empty).
constexpr std::size_t kStagedWrite = 65536;
}  // namespace

std::shared_ptr<TcpStreamConn> TcpStreamConn::make(std::shared_ptr<SocketState> socket,
                                                   std::shared_ptr<StrandGate> gate,
                                                   std::weak_ptr<Connection> connection, TransportEndpointId id) {
  auto conn = std::make_shared<TcpStreamConn>(PrivateTag{}, std::move(socket), std::move(gate), std::move(connection),
                                              std::move(id));
  // Deadline wake-ups hold the adapter weakly, so one firing as it goes does nothing.
  std::weak_ptr<TcpStreamConn> weak = conn;
  conn->_readDeadline.setCallback([weak] {
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->_socket->mutex);
      self->_socket->readers.wakeAll();
    }
  });
  conn->_writeDeadline.setCallback([weak] {
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->_socket->mutex);
      self->_socket->writers.wakeAll();
    }
  });
  return conn;
}

TcpStreamConn::TcpStreamConn(PrivateTag, std::shared_ptr<SocketState> socket, std::shared_ptr<StrandGate> gate,
                             std::weak_ptr<Connection> connection, TransportEndpointId id)
    : _socket(std::move(socket)),
      _gate(std::move(gate)),
      _connection(std::move(connection)),
      _id(std::move(id)),
      _readDeadline(_gate->runtime()),
      _writeDeadline(_gate->runtime()) {}

// An adapter dropped without close() closes, so that its connection does not linger.
TcpStreamConn::~TcpStreamConn() { close(); }

void TcpStreamConn::postToConnection(void (Connection::*fn)()) {
  std::weak_ptr<Connection> weak = _connection;
  _gate->post([weak, fn](TcpProtocol&) {
    if (auto c = weak.lock()) ((*c).*fn)();
  });
}

Error TcpStreamConn::readFailure() const {
  if (_closed) return runtime::closedError();
  if (_readDeadline.expired()) return runtime::deadlineError();
  return {};
}

bool TcpStreamConn::readReady() const {
  return _closed || _readDeadline.expired() || !_socket->rx.empty() || _socket->rxEnded ||
         _socket->phase == SocketState::Phase::failed;
}

std::size_t TcpStreamConn::take(std::size_t max, ByteQueue& taken, bool& postWindow) {
  // The bytes change hands here; the caller copies them out after the lock, so that the
  // connection is never kept waiting for a long copy.
  const std::size_t n = std::min(max, _socket->rx.size());
  _socket->rx.moveFront(n, taken);
  _socket->rxConsumed += n;
  // Ask for a window update once the window the peer has left is at most half the room
  // there is now (and the room has passed it by the step), as the kernel does: until then
  // the ACKs the peer's data brings carry the window, so a reader that takes the bytes a
  // piece at a time does not answer each piece with an ACK of its own.
  const std::uint64_t received = _socket->rxConsumed + _socket->rx.size();
  const std::size_t left =
      _socket->windowEdge > received ? static_cast<std::size_t>(_socket->windowEdge - received) : 0;
  const std::size_t room = _socket->rxFree();
  if (!_socket->windowUpdatePosted && _socket->phase != SocketState::Phase::failed && room >= 2 * left &&
      room >= left + _socket->windowUpdateStep) {
    _socket->windowUpdatePosted = true;
    postWindow = true;
  }
  return n;
}

asio::awaitable<IoResult> TcpStreamConn::read(std::span<std::byte> buffer) {
  for (;;) {
    bool postWindow = false;
    IoResult result;
    bool answered = false;
    ByteQueue taken;
    {
      std::lock_guard lock(_socket->mutex);
      if (auto e = readFailure()) {
        result = {0, e};
        answered = true;
      } else if (buffer.empty()) {
        answered = true;
      } else if (!_socket->rx.empty()) {
        result = {take(buffer.size(), taken, postWindow), {}};
        answered = true;
      } else if (_socket->rxEnded) {
        result = {0, runtime::endOfStreamError()};
        answered = true;
      } else if (_socket->phase == SocketState::Phase::failed) {
        result = {0, _socket->error};
        answered = true;
      }
    }
    (void)taken.take(buffer);
    if (postWindow) postToConnection(&Connection::onAppRead);
    if (answered) co_return result;
    co_await _socket->readers.wait(_socket->mutex, [this] { return readReady(); });
  }
}

asio::awaitable<runtime::Result<std::vector<std::byte>>> TcpStreamConn::readChunk() {
  for (;;) {
    bool postWindow = false;
    std::optional<runtime::Result<std::vector<std::byte>>> result;
    ByteQueue taken;
    {
      std::lock_guard lock(_socket->mutex);
      if (auto e = readFailure()) {
        result.emplace(e);
      } else if (!_socket->rx.empty()) {
        take(_socket->rx.size(), taken, postWindow);
      } else if (_socket->rxEnded) {
        result.emplace(runtime::endOfStreamError());
      } else if (_socket->phase == SocketState::Phase::failed) {
        result.emplace(_socket->error);
      }
    }
    if (!taken.empty()) {
      std::vector<std::byte> chunk(taken.size());
      (void)taken.take(chunk);
      result.emplace(std::move(chunk));
    }
    if (postWindow) postToConnection(&Connection::onAppRead);
    if (result) co_return std::move(*result);
    co_await _socket->readers.wait(_socket->mutex, [this] { return readReady(); });
  }
}

Error TcpStreamConn::writeFailure() const {
  if (_closed) return runtime::closedError();
  if (_socket->phase == SocketState::Phase::failed) return _socket->error;
  if (_socket->writeClosed) return runtime::closedError();
  if (_writeDeadline.expired()) return runtime::deadlineError();
  return {};
}

bool TcpStreamConn::writeReady() const {
  return static_cast<bool>(writeFailure()) ||
         (_socket->phase == SocketState::Phase::established && _socket->tx.size() < _socket->txCapacity);
}

asio::awaitable<IoResult> TcpStreamConn::write(std::span<const std::byte> data) {
  std::size_t written = 0;
  for (;;) {
    bool post = false;
    Error failure;
    std::size_t staging = 0;
    bool streamed = false;
    // Under the mutex: the bytes are queued and the connection told (once per wake-up).
    const auto queued = [&](std::size_t n) {
      written += n;
      if (!_socket->sendPosted) {
        _socket->sendPosted = true;
        post = true;
      }
    };
    {
      std::lock_guard lock(_socket->mutex);
      failure = writeFailure();
      if (!failure && written < data.size() && _socket->phase == SocketState::Phase::established) {
        auto& tx = _socket->tx;
        const std::size_t room = tx.size() < _socket->txCapacity ? _socket->txCapacity - tx.size() : 0;
        const std::size_t n = std::min(room, data.size() - written);
        if (n >= kStagedWrite) {
          staging = n;
          streamed = tx.streamsAppends();
        } else if (n > 0) {
          tx.append(data.subspan(written, n));
          queued(n);
        }
      }
    }
    if (staging > 0) {
      ByteQueue staged;
      staged.streamAppends(streamed);
      staged.append(data.subspan(written, staging));
      std::lock_guard lock(_socket->mutex);
      failure = writeFailure();
      if (!failure) {
        staged.moveFront(staging, _socket->tx);
        queued(staging);
      }
    }
    if (post) postToConnection(&Connection::onAppSend);
    if (failure) co_return IoResult{written, failure};
    if (written == data.size()) co_return IoResult{written, {}};
    co_await _socket->writers.wait(_socket->mutex, [this] { return writeReady(); });
  }
}

Error TcpStreamConn::close() {
  {
    std::lock_guard lock(_socket->mutex);
    if (_closed) return runtime::closedError();
    _closed = true;
    _socket->closed = true;
    _socket->writeClosed = true;
    _readDeadline.stop();
    _writeDeadline.stop();
    _socket->wakeAll();
  }
  postToConnection(&Connection::onAppClose);
  return {};
}

Error TcpStreamConn::closeWrite() {
  {
    std::lock_guard lock(_socket->mutex);
    if (_closed) return runtime::closedError();
    if (_socket->writeClosed) return {};
    _socket->writeClosed = true;
    _socket->writers.wakeAll();
  }
  postToConnection(&Connection::onAppSend);
  return {};
}

runtime::ConnAddress TcpStreamConn::localAddress() const {
  return runtime::ConnAddress::ip("tcp", _id.localAddress.toAsio(), _id.localPort);
}

runtime::ConnAddress TcpStreamConn::remoteAddress() const {
  return runtime::ConnAddress::ip("tcp", _id.remoteAddress.toAsio(), _id.remotePort);
}

Error TcpStreamConn::setReadDeadline(time::MonoTime at) {
  std::lock_guard lock(_socket->mutex);
  if (_closed) return runtime::closedError();
  _readDeadline.set(at);
  _socket->readers.wakeAll();
  return {};
}

Error TcpStreamConn::setWriteDeadline(time::MonoTime at) {
  std::lock_guard lock(_socket->mutex);
  if (_closed) return runtime::closedError();
  _writeDeadline.set(at);
  _socket->writers.wakeAll();
  return {};
}

void* TcpStreamConn::findCapability(const std::type_info& type) {
  return runtime::detail::offerCapability<runtime::HalfCloser, runtime::ChunkReader, TcpStreamConn>(this, type);
}

void TcpStreamConn::setKeepAlive(const KeepAlive& keepAlive) {
  std::weak_ptr<Connection> weak = _connection;
  _gate->post([weak, keepAlive](TcpProtocol&) {
    if (auto c = weak.lock()) c->setKeepAlive(keepAlive);
  });
}

asio::awaitable<runtime::Result<std::shared_ptr<TcpStreamConn>>> awaitEstablished(
    std::shared_ptr<SocketState> socket, std::shared_ptr<StrandGate> gate, std::weak_ptr<Connection> connection,
    TransportEndpointId id) {
  co_await socket->handshake.wait(socket->mutex,
                                  [&socket] { return socket->phase != SocketState::Phase::connecting; });
  {
    std::lock_guard lock(socket->mutex);
    if (socket->phase == SocketState::Phase::failed) co_return socket->error;
  }
  co_return TcpStreamConn::make(std::move(socket), std::move(gate), std::move(connection), std::move(id));
}

asio::awaitable<runtime::Result<std::shared_ptr<TcpStreamConn>>> dialTcp(std::shared_ptr<StrandGate> gate,
                                                                         TransportEndpointId id) {
  // Awaitables are made in statements of their own: g++ 12 mishandles temporaries with
  // destructors inside a co_await expression (a lambda turned std::function is destroyed
  // twice).
  std::function<OpenedSocket(TcpProtocol&)> open = [id](TcpProtocol& protocol) {
    auto c = protocol.openConnection(id);
    if (!c) return OpenedSocket{nullptr, {}, runtime::Error::make(runtime::ErrorKind::other, "tcp flow in use")};
    return OpenedSocket{c->socket(), c, {}};
  };
  auto opening = openOnStrand(gate, std::move(open));
  auto opened = co_await std::move(opening);
  if (opened.error) co_return opened.error;
  auto handshake = awaitEstablished(std::move(opened.socket), std::move(gate), std::move(opened.connection), id);
  co_return co_await std::move(handshake);
}

}  // namespace korvel::netstack::tcp
