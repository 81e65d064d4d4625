#include "app/services/lan_proxy/lan_proxy_connection.h"

#include <string_view>

#include "lib/log/log.h"
#include "lib/text/http_head.h"

namespace korvel::app::detail {

using toolkit::io::net::IpAddress;
using toolkit::io::net::TcpStream;

namespace {

constexpr const char* kTag = "LanProxy";
constexpr std::string_view kTunnelEstablished = "HTTP/1.1 200 Connection Established\r\n\r\n";

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::shared_ptr<LanProxyConnection> LanProxyConnection::serve(std::shared_ptr<TcpStream> client, Settings settings) {
  auto connection = std::make_shared<LanProxyConnection>(std::move(client), std::move(settings));
  connection->_lastHeard = connection->_settings.executor->now();
  std::weak_ptr<LanProxyConnection> weak = connection;
  // A client that is slow to say what it wants must not keep its place for ever.
  connection->_headDeadline = connection->_settings.executor->postAfter(connection->_settings.headTimeout, [weak] {
    if (auto self = weak.lock()) {
      self->_headDeadline = 0;
      if (!self->_headRead) self->close();
    }
  });
  connection->_client->listen(
      [weak](std::span<const std::uint8_t> bytes) {
        if (auto self = weak.lock()) self->onClientData(bytes);
      },
      [weak](std::error_code error) {
        if (auto self = weak.lock()) self->onClientEnd(error);
      });
  return connection;
}

LanProxyConnection::LanProxyConnection(std::shared_ptr<TcpStream> client, Settings settings)
    : _settings(std::move(settings)), _client(std::move(client)) {}

void LanProxyConnection::close() {
  if (_closed) return;
  _closed = true;
  auto keep = shared_from_this();
  if (_headDeadline != 0) _settings.executor->cancel(_headDeadline);
  _headDeadline = 0;
  if (_deadline != 0) _settings.executor->cancel(_deadline);
  _deadline = 0;
  if (_outbound) _outbound->close();
  if (_client) _client->close();
  _buffer.clear();
  if (auto onClosed = std::move(_settings.onClosed)) onClosed(this);
}

void LanProxyConnection::onClientData(std::span<const std::uint8_t> bytes) {
  if (_closed) return;
  if (_headRead) {
    if (_outbound) pipe(bytes, *_outbound, *_client);
    return;
  }
  _lastHeard = _settings.executor->now();
  _buffer.append(asText(bytes));
  readHead();
}

void LanProxyConnection::onClientEnd(std::error_code error) {
  if (_closed) return;
  if (!error && _outbound) {
    endedInOrder(_outbound);
    return;
  }
  close();
}

void LanProxyConnection::readHead() {
  while (!_closed && !_headRead && !_buffer.empty()) {
    if (!_greeted && static_cast<std::uint8_t>(_buffer[0]) == kSocksVersion) {
      const auto length = socksGreetingLength(_buffer);
      if (!length) return;
      _greeted = true;
      _buffer.erase(0, *length);
      if (!_client->write(std::string_view("\x05\x00", 2))) {
        close();
        return;
      }
      continue;
    }
    if (_greeted && static_cast<std::uint8_t>(_buffer[0]) == kSocksVersion) {
      SocksRequest request;
      switch (parseSocksRequest(_buffer, request)) {
        case SocksParse::incomplete:
          return;
        case SocksParse::malformed:
          close();
          return;
        case SocksParse::complete:
          break;
      }
      headDone();
      _buffer.erase(0, request.length);
      _mode = Mode::socks;
      if (request.command != 1) {
        giveUp(kSocksCommandNotSupported);
        return;
      }
      openOutbound(std::move(request.target), Mode::socks);
      return;
    }
    const auto headEnd = text::httpHeadEnd(_buffer);
    if (!headEnd) {
      if (_buffer.size() > kMaxProxyHeadBytes) close();
      return;
    }
    headDone();
    auto target = parseProxyHead(std::string_view(_buffer).substr(0, *headEnd));
    if (!target) {
      close();
      return;
    }
    // A tunnel sends on only what followed the head; a plain request goes as it came.
    const Mode mode = target->tunnel ? Mode::httpTunnel : Mode::http;
    if (mode == Mode::httpTunnel) _buffer.erase(0, *headEnd);
    openOutbound(std::move(*target), mode);
    return;
  }
}

void LanProxyConnection::headDone() {
  _headRead = true;
  if (_headDeadline != 0) _settings.executor->cancel(_headDeadline);
  _headDeadline = 0;
}

std::vector<IpAddress> LanProxyConnection::allowedOf(const std::vector<IpAddress>& found) const {
  std::vector<IpAddress> own;
  try {
    own = _settings.ownAddresses ? _settings.ownAddresses() : std::vector<IpAddress>{};
  } catch (...) {
    // Without knowing this computer's addresses nothing can be told apart from them.
    log::debug(kTag, "listing this computer's addresses failed; the destination is refused");
    return {};
  }
  std::vector<IpAddress> allowed;
  for (const auto& address : found) {
    if (_settings.destinations.allows(address) && !isOwnAddress(address, own)) allowed.push_back(address);
  }
  return allowed;
}

void LanProxyConnection::openOutbound(ProxyTarget target, Mode mode) {
  _mode = mode;
  _client->pauseReading();
  if (target.port < 1 || target.port > 65535) {
    giveUp(kSocksHostUnreachable);
    return;
  }
  auto& executor = *_settings.executor;
  _deadlineAt = executor.now() + _settings.connectTimeout;
  std::weak_ptr<LanProxyConnection> weak = weak_from_this();
  _deadline = executor.postAfter(_settings.connectTimeout, [weak] {
    if (auto self = weak.lock()) {
      self->_deadline = 0;
      if (!self->_outbound) self->giveUp(kSocksHostUnreachable);
    }
  });
  const auto port = static_cast<std::uint16_t>(target.port);
  _settings.resolver->resolve(target.host)
      .onComplete([weak, port](const toolkit::async::Future<std::vector<IpAddress>>& found) {
        auto self = weak.lock();
        if (!self || self->_closed) {
          found.ignore();
          return;
        }
        if (found.hasError()) {
          found.ignore();
          self->giveUp(kSocksHostUnreachable);
          return;
        }
        std::vector<IpAddress> allowed = self->allowedOf(found.value());
        if (allowed.empty()) {
          self->giveUp(kSocksNotAllowed);
          return;
        }
        self->tryAddress(std::move(allowed), 0, port);
      });
}

void LanProxyConnection::tryAddress(std::vector<IpAddress> addresses, std::size_t index, std::uint16_t port) {
  if (_closed) return;
  if (index >= addresses.size()) {
    giveUp(kSocksHostUnreachable);
    return;
  }
  auto& executor = *_settings.executor;
  const auto left = std::max<time::Duration>(_deadlineAt - executor.now(), time::Duration(1));
  std::weak_ptr<LanProxyConnection> weak = weak_from_this();
  const toolkit::io::net::SocketAddress to{addresses[index], port};
  TcpStream::connect(executor, to, left)
      .onComplete([weak, addresses = std::move(addresses), index, port](
                      const toolkit::async::Future<std::shared_ptr<TcpStream>>& connected) {
        auto self = weak.lock();
        if (!self || self->_closed) {
          // Too late: the client is gone or the time ran out.
          connected.ignore();
          if (!connected.hasError()) connected.value()->close();
          return;
        }
        if (connected.hasError()) {
          connected.ignore();
          self->tryAddress(addresses, index + 1, port);
          return;
        }
        self->onOutbound(connected.value());
      });
}

void LanProxyConnection::onOutbound(std::shared_ptr<TcpStream> outbound) {
  if (_deadline != 0) _settings.executor->cancel(_deadline);
  _deadline = 0;
  _outbound = std::move(outbound);
  std::weak_ptr<LanProxyConnection> weak = weak_from_this();
  _outbound->listen(
      [weak](std::span<const std::uint8_t> bytes) {
        auto self = weak.lock();
        if (self && !self->_closed) self->pipe(bytes, *self->_client, *self->_outbound);
      },
      [weak](std::error_code error) {
        auto self = weak.lock();
        if (!self || self->_closed) return;
        if (error) {
          self->close();
        } else {
          self->endedInOrder(self->_client);
        }
      });
  bool ok = true;
  if (_mode == Mode::httpTunnel) ok = _client->write(kTunnelEstablished);
  if (_mode == Mode::socks) ok = _client->write(socksReply(kSocksSucceeded));
  if (ok && !_buffer.empty()) ok = _outbound->write(asBytes(_buffer));
  _buffer.clear();
  _buffer.shrink_to_fit();
  if (!ok) {
    close();
    return;
  }
  _client->resumeReading();
}

void LanProxyConnection::giveUp(std::uint8_t socksStatus) {
  if (_closed) return;
  if (_mode == Mode::socks && _client) {
    // A SOCKS client is told why; the reply is delivered before the socket closes.
    auto client = _client;
    _client = nullptr;
    client->write(socksReply(socksStatus));
    client->finish(_settings.drainBound);
  }
  close();
}

void LanProxyConnection::pipe(std::span<const std::uint8_t> bytes, TcpStream& to, TcpStream& from) {
  if (!to.write(bytes)) {
    close();
    return;
  }
  if (to.queuedBytes() > kHighWater) {
    from.pauseReading();
    std::weak_ptr<LanProxyConnection> weak = weak_from_this();
    TcpStream* held = &from;
    to.setOnDrained([weak, held] {
      auto self = weak.lock();
      if (self && !self->_closed) held->resumeReading();
    });
  }
}

void LanProxyConnection::endedInOrder(const std::shared_ptr<TcpStream>& other) {
  // The side that ended closes with the clean-up; the other keeps its socket long enough to
  // deliver what is queued for it.
  auto keepOther = other;
  if (other == _client) _client = nullptr;
  if (other == _outbound) _outbound = nullptr;
  keepOther->finish(_settings.drainBound);
  close();
}

}  // namespace korvel::app::detail
