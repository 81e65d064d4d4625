/*
 * Accepts loopback connections, checks one CONNECT head on each and then copies bytes between the
 * client and the host it named. accept() makes a Client, which moves from collecting the head to
 * dialling to piping, or leaves early through refuse() or close(). Every way out sets _closed and
 * calls forget(), so late callbacks do nothing and the slot in _clients is free again. The
 * settings, the credentials and the resolver belong to the proxy and are shared by its clients.
 */
#include "windows/vpn_bridge/bypass_proxy/bypass_proxy.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/crypto/hex.h"
#include "lib/crypto/random_source.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/http_head.h"
#include "windows/vpn_bridge/bypass_proxy/connect_request.h"

namespace korvel::runner::bypass {

namespace {

namespace net = toolkit::io::net;

constexpr const char* kTag = "bypass_proxy";
constexpr std::size_t kCredentialBytes = 16;

// 16 random bytes become 32 hex digits. Hex holds no colon, so the "user:secret" pair stays
// unambiguous.
std::string randomHex() { return crypto::hexEncode(crypto::defaultRandomSource().bytes(kCredentialBytes)); }

std::string answer(std::string_view status) {
  std::string text = "HTTP/1.1 ";
  text += status;
  text += "\r\n";
  // HTTP requires a 407 to name the scheme the client should authenticate with.
  if (status.starts_with("407")) text += "Proxy-Authenticate: Basic realm=\"korvel\"\r\n";
  text += "Content-Length: 0\r\nConnection: close\r\n\r\n";
  return text;
}

}  // namespace

// One accepted connection. The proxy's _clients list holds the owning reference and the callbacks
// hold weak ones, so a callback that fires after forget() finds no client and never reaches the
// proxy through it.
class BypassProxy::Client : public std::enable_shared_from_this<Client> {
 public:
  Client(BypassProxy& proxy, std::shared_ptr<net::TcpStream> stream) : _proxy(proxy), _client(std::move(stream)) {}

  void begin() {
    std::weak_ptr<Client> weak = weak_from_this();
    _headTimer = _proxy._settings.executor->postAfter(kHeadLimit, [weak] {
      if (auto self = weak.lock()) {
        // Cleared first because this timer has already fired; close() would otherwise cancel an id
        // that is no longer pending.
        self->_headTimer = 0;
        if (!self->_outbound && !self->_dialling) self->close();
      }
    });
    _client->listen(
        [weak](std::span<const std::uint8_t> bytes) {
          if (auto self = weak.lock()) self->onClientData(bytes);
        },
        [weak](std::error_code error) {
          if (auto self = weak.lock()) self->onEnd(error);
        });
  }

  // Both sides at once; the proxy forgets the client.
  void close() {
    if (_closed) return;
    _closed = true;
    cancelHeadTimer();
    if (_client) _client->close();
    if (_outbound) _outbound->close();
    // Drops the proxy's reference, perhaps the last but one: the caller's shared_ptr keeps this
    // object alive until the call returns. A new caller must hold one too.
    _proxy.forget(this);
  }

 private:
  void cancelHeadTimer() {
    if (_headTimer != 0) _proxy._settings.executor->cancel(_headTimer);
    _headTimer = 0;
  }

  // Bytes mean different things by state: with _outbound set they are tunnel data, and before
  // dialling they are part of the head, which may arrive in several chunks and is searched again
  // after each.
  void onClientData(std::span<const std::uint8_t> bytes) {
    if (_closed) return;
    if (_outbound) {
      _outbound->write(bytes);
      // The chunk is queued in full before the check, so the queue can pass 1 MiB by up to one
      // chunk. Reading resumes from the outbound side's drained callback, set in pipe().
      if (_outbound->queuedBytes() > kHighWater) _client->pauseReading();
      return;
    }
    if (_dialling) return;  // reading is paused; a late chunk is the client's early data
    _head.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::optional<std::size_t> end = text::httpHeadEnd(_head);
    if (!end) {
      if (_head.size() > kMaxConnectHeadBytes) refuse("431 Request Header Fields Too Large");
      return;
    }
    // The test above covers a head with no end so far; this one covers a head whose end arrived in
    // the same chunk that took it past the limit.
    if (*end > kMaxConnectHeadBytes) return refuse("431 Request Header Fields Too Large");
    const std::optional<ConnectRequest> request = parseConnectHead(std::string_view(_head).substr(0, *end));
    if (!request) return refuse("400 Bad Request");
    // Credentials are checked before the target, so a client without them gets 407 whatever host
    // it names and learns nothing about the allowed list.
    if (!request->authorizes(_proxy._user, _proxy._secret)) return refuse("407 Proxy Authentication Required");
    const std::vector<std::string>& hosts = _proxy._settings.hosts;
    if (request->port != _proxy._settings.targetPort ||
        std::find(hosts.begin(), hosts.end(), request->host) == hosts.end()) {
      return refuse("403 Forbidden");
    }
    // Bytes that came in behind the head already belong to the tunnel; they are kept until pipe()
    // can send them on.
    _early = _head.substr(*end);
    _head.clear();
    dial(request->host, request->port);
  }

  void onEnd(std::error_code error) {
    if (_closed) return;
    // Without an outbound stream there is nobody to deliver to, so a client that leaves during the
    // head or the dial is simply closed.
    if (error || !_outbound) return close();
    // The client ended in order: what it sent still reaches the host.
    finishBoth();
  }

  void onOutboundEnd(std::error_code error) {
    if (_closed) return;
    if (error) return close();
    finishBoth();
  }

  void finishBoth() {
    // Set before finishing, so the listen and drained callbacks ignore whatever either stream
    // still reports while its queue empties.
    _closed = true;
    _client->finish(kDrainLimit);
    _outbound->finish(kDrainLimit);
    _proxy.forget(this);
  }

  void refuse(std::string_view status) {
    cancelHeadTimer();
    _closed = true;
    _client->write(answer(status));
    // finish() rather than close(), to give the answer just queued up to kDrainLimit to go out.
    _client->finish(kDrainLimit);
    _proxy.forget(this);
  }

  void dial(const std::string& host, std::uint16_t port) {
    _dialling = true;
    // The head is complete, so its limit no longer applies; from here each connection attempt has
    // its own.
    cancelHeadTimer();
    _client->pauseReading();
    // Asked once per connection, and the same link then serves all addresses of the host. An unset
    // function counts as no network.
    const std::optional<unsigned> link = _proxy._settings.physicalLink ? _proxy._settings.physicalLink() : std::nullopt;
    if (!link) {
      log::debug(kTag, "no physical network for " + host);
      return refuse("502 Bad Gateway");
    }
    std::weak_ptr<Client> weak = weak_from_this();
    _proxy._resolver->resolve(host).onComplete([weak, port, link](const auto& resolved) {
      auto self = weak.lock();
      if (!self || self->_closed) {
        resolved.ignore();
        return;
      }
      if (resolved.hasError()) {
        resolved.ignore();
        return self->refuse("502 Bad Gateway");
      }
      self->tryAddress(resolved.value(), 0, port, *link);
    });
  }

  void tryAddress(std::vector<net::IpAddress> addresses, std::size_t index, std::uint16_t port, unsigned link) {
    // Reached when the addresses have all failed, and at once when the resolver returned an empty
    // list.
    if (index >= addresses.size()) return refuse("502 Bad Gateway");
    std::weak_ptr<Client> weak = weak_from_this();
    const net::SocketAddress to{addresses[index], port};
    // Addresses are tried one after another, each with a full kDialLimit: three that never answer
    // take up to 30 seconds before the 502.
    net::TcpStream::connectVia(*_proxy._settings.executor, link, to, kDialLimit)
        .onComplete([weak, addresses = std::move(addresses), index, port, link](const auto& connected) {
          auto self = weak.lock();
          if (!self || self->_closed) {
            // The client left while the connection was being made. No one else owns the new
            // stream, so it is closed here.
            if (!connected.hasError()) connected.value()->close();
            connected.ignore();
            return;
          }
          if (connected.hasError()) {
            connected.ignore();
            return self->tryAddress(addresses, index + 1, port, link);
          }
          self->pipe(connected.value());
        });
  }

  void pipe(std::shared_ptr<net::TcpStream> outbound) {
    _outbound = std::move(outbound);
    _dialling = false;
    std::weak_ptr<Client> weak = weak_from_this();
    _outbound->listen(
        [weak](std::span<const std::uint8_t> bytes) {
          auto self = weak.lock();
          if (!self || self->_closed) return;
          self->_client->write(bytes);
          if (self->_client->queuedBytes() > kHighWater) self->_outbound->pauseReading();
        },
        [weak](std::error_code error) {
          if (auto self = weak.lock()) self->onOutboundEnd(error);
        });
    _outbound->setOnDrained([weak] {
      if (auto self = weak.lock(); self && !self->_closed) self->_client->resumeReading();
    });
    _client->setOnDrained([weak] {
      if (auto self = weak.lock(); self && !self->_closed && self->_outbound) self->_outbound->resumeReading();
    });
    // The success line goes to the client before the early bytes go to the host, so a reply to
    // them cannot come ahead of it.
    _client->write(std::string_view("HTTP/1.1 200 Connection established\r\n\r\n"));
    if (!_early.empty()) _outbound->write(_early);
    _early.clear();
    // Undoes the pause from dial(); without it the client's data would never be read.
    _client->resumeReading();
  }

  BypassProxy& _proxy;
  std::shared_ptr<net::TcpStream> _client;
  std::shared_ptr<net::TcpStream> _outbound;
  std::string _head;
  std::string _early;
  toolkit::async::Executor::TimerId _headTimer = 0;
  bool _dialling = false;
  bool _closed = false;
};

BypassProxy::BypassProxy(BypassProxySettings settings)
    : _settings(std::move(settings)),
      _user(randomHex()),
      _secret(randomHex()),
      _resolver(std::make_unique<net::HostResolver>(1)) {
  for (std::string& host : _settings.hosts) host = text::asciiLower(host);
}

std::unique_ptr<BypassProxy> BypassProxy::start(BypassProxySettings settings) {
  std::unique_ptr<BypassProxy> proxy(new BypassProxy(std::move(settings)));
  proxy->_listener = net::TcpListener::bind(*proxy->_settings.executor, {net::IpAddress::loopbackV4(), 0});
  // The raw pointer holds because the proxy owns the listener and its destructor closes it through
  // stop().
  BypassProxy* self = proxy.get();
  proxy->_listener->start([self](std::shared_ptr<net::TcpStream> stream) { self->accept(std::move(stream)); });
  return proxy;
}

BypassProxy::~BypassProxy() { stop(); }

std::uint16_t BypassProxy::port() const { return _listener ? _listener->localAddress().port : 0; }

void BypassProxy::accept(std::shared_ptr<net::TcpStream> stream) {
  // With 64 clients held, the next connection is closed without an HTTP answer.
  if (_clients.size() >= kMaxClients) {
    stream->close();
    return;
  }
  auto client = std::make_shared<Client>(*this, std::move(stream));
  // Listed before begin(), so a client that ends is there for forget() to remove, and so an owner
  // exists beyond this call.
  _clients.push_back(client);
  client->begin();
}

void BypassProxy::forget(Client* client) {
  std::erase_if(_clients, [client](const std::shared_ptr<Client>& held) { return held.get() == client; });
}

void BypassProxy::stop() {
  if (_listener) _listener->close();
  // close() forgets each client, so the list is taken first.
  std::vector<std::shared_ptr<Client>> clients = std::move(_clients);
  _clients.clear();
  for (const std::shared_ptr<Client>& client : clients) client->close();
}

}  // namespace korvel::runner::bypass
