/*
 * Runs the life of each loopback connection from accept to answer. serve() hooks accept() to the
 * socket listener, accept() arms a read deadline and feeds bytes to received(), and received()
 * buffers them until parseHead() can turn a whole head into a request for the handler. A
 * connection stays in _connections while it is being read; it leaves through release() and send()
 * when answered, or through drop() or close() when cut off. Callbacks hold only weak references
 * and check _self first, so they do nothing once the listener is gone.
 */
#include "app/services/google_sign_in/loopback_redirect_listener.h"

#include <string_view>

#include "lib/log/log.h"
#include "lib/text/http_head.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace net = toolkit::io::net;

// The state of one browser connection while its head is read. Once answered is set, later bytes
// are ignored and the end of the stream no longer drops the connection, so a peer that stops
// sending does not cut off its answer.
struct LoopbackRedirectListener::Connection {
  std::shared_ptr<net::TcpStream> stream;
  std::string buffer;
  toolkit::async::Executor::TimerId deadline = 0;
  bool answered = false;
};

namespace {

// A status without a phrase of its own still gets a complete status line, so 302 would go out as
// "HTTP/1.1 302 Error".
std::string_view reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

// The pointer refers into query, so it must not outlive the request. A field sent with an empty
// value gives a pointer to an empty string, not null.
const std::string* RedirectRequest::field(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::unique_ptr<LoopbackRedirectListener> LoopbackRedirectListener::open(toolkit::async::Executor& executor) {
  auto listener = net::TcpListener::bind(executor, {net::IpAddress::loopbackV4(), 0}, 16);
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  return std::unique_ptr<LoopbackRedirectListener>(new LoopbackRedirectListener(executor, std::move(listener)));
}

LoopbackRedirectListener::LoopbackRedirectListener(toolkit::async::Executor& executor,
                                                   std::unique_ptr<net::TcpListener> listener)
    : _executor(executor),
      _listener(std::move(listener)),
      _port(_listener->localAddress().port),
      _self(std::make_shared<LoopbackRedirectListener*>(this)) {}

LoopbackRedirectListener::~LoopbackRedirectListener() {
  // Connections are closed while _self still points here; it is nulled afterwards for a callback
  // that has already locked it and is still running.
  close();
  *_self = nullptr;
}

void LoopbackRedirectListener::serve(Handler handler) {
  _handler = std::move(handler);
  std::weak_ptr<LoopbackRedirectListener*> self = _self;
  _listener->start([self](std::shared_ptr<net::TcpStream> stream) {
    auto owner = self.lock();
    if (!owner || !*owner) {
      stream->close();
      return;
    }
    (*owner)->accept(std::move(stream));
  });
}

void LoopbackRedirectListener::close() {
  if (_listener) _listener->close();
  // Forced: whatever is queued or half-read goes with the connection.
  std::set<std::shared_ptr<Connection>> open = std::move(_connections);
  // A moved-from set has no guaranteed content, so it is emptied explicitly. The loop walks the
  // local set, which a drop() set off by closing a stream cannot disturb.
  _connections.clear();
  for (const auto& connection : open) {
    _executor.cancel(connection->deadline);
    connection->stream->close();
  }
}

void LoopbackRedirectListener::accept(std::shared_ptr<net::TcpStream> stream) {
  // With 16 connections being read, a 17th is closed without an HTTP answer. Answered connections
  // have left the set and no longer count.
  if (_connections.size() >= kMaxConnections) {
    stream->close();
    return;
  }
  auto connection = std::make_shared<Connection>();
  connection->stream = std::move(stream);
  _connections.insert(connection);
  std::weak_ptr<LoopbackRedirectListener*> self = _self;
  // A strong capture would let the connection and the callbacks of its own stream keep each other
  // alive.
  std::weak_ptr<Connection> weak = connection;
  // Set once per connection and not extended by received(), so a peer sending one byte a second is
  // still dropped after 10 s.
  connection->deadline = _executor.postAfter(kRequestReadBound, [self, weak] {
    auto owner = self.lock();
    auto c = weak.lock();
    if (owner && *owner && c) (*owner)->drop(c);
  });
  connection->stream->listen(
      [self, weak](std::span<const std::uint8_t> bytes) {
        auto owner = self.lock();
        auto c = weak.lock();
        if (owner && *owner && c) (*owner)->received(c, bytes);
      },
      [self, weak](std::error_code) {
        auto owner = self.lock();
        auto c = weak.lock();
        if (owner && *owner && c && !c->answered) (*owner)->drop(c);
      });
}

void LoopbackRedirectListener::received(const std::shared_ptr<Connection>& connection,
                                        std::span<const std::uint8_t> bytes) {
  if (connection->answered) return;
  // The buffer never grows past the limit, so this cannot wrap below zero. With 8000 bytes held
  // and 500 arriving, 192 are kept; if the head is still open at 8192, the answer is 431.
  const std::size_t room = kMaxRequestHeadBytes - connection->buffer.size();
  connection->buffer.append(reinterpret_cast<const char*>(bytes.data()), std::min(room, bytes.size()));
  const std::optional<std::size_t> end = text::httpHeadEnd(connection->buffer);
  if (!end) {
    if (connection->buffer.size() >= kMaxRequestHeadBytes) {
      answer(connection, RedirectAnswer{431, "text/plain; charset=utf-8", "Request too large"});
    }
    return;
  }
  const std::optional<RedirectRequest> request = parseHead(std::string_view(connection->buffer).substr(0, *end));
  if (!request) {
    answer(connection, RedirectAnswer{400, "text/plain; charset=utf-8", "Bad request"});
    return;
  }
  // The connection leaves the listener before the handler runs: what the handler's result
  // sets off may close or destroy the listener, and the answer still goes out.
  std::shared_ptr<Connection> held = connection;
  release(held);
  // Calls a copy, because a handler that destroys the listener would otherwise destroy the
  // function it is running in.
  Handler handler = _handler;
  const RedirectAnswer reply = handler ? handler(*request)
                                       : RedirectAnswer{503, "text/plain; charset=utf-8", "Not ready"};
  send(held, reply);
}

void LoopbackRedirectListener::answer(const std::shared_ptr<Connection>& connection, const RedirectAnswer& reply) {
  release(connection);
  send(connection, reply);
}

void LoopbackRedirectListener::release(const std::shared_ptr<Connection>& connection) {
  connection->answered = true;
  // Without the cancel, the read deadline could still close the stream while the answer is
  // leaving.
  _executor.cancel(connection->deadline);
  _connections.erase(connection);
}

void LoopbackRedirectListener::send(const std::shared_ptr<Connection>& connection, const RedirectAnswer& reply) {
  connection->stream->write(encode(reply));
  connection->stream->finish(kAnswerSendBound);
}

void LoopbackRedirectListener::drop(const std::shared_ptr<Connection>& connection) {
  _executor.cancel(connection->deadline);
  _connections.erase(connection);
  connection->stream->close();
}

std::string LoopbackRedirectListener::encode(const RedirectAnswer& reply) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reasonPhrase(reply.status)) + "\r\n";
  if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
  // Counts bytes, not characters, as HTTP requires for UTF-8 bodies.
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\n";
  out += "Connection: close\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  out += reply.body;
  return out;
}

std::optional<RedirectRequest> LoopbackRedirectListener::parseHead(std::string_view head) {
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  // For "GET /?code=1 HTTP/1.1" the spaces are at 3 and 12, so the target is the 8 characters from
  // 4 and the version starts at 13.
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const std::size_t second = line.find(' ', first + 1);
  // Two spaces in a row would mean an empty target; refusing them here keeps target.front() below
  // valid.
  if (second == std::string_view::npos || second == first + 1) return std::nullopt;
  const std::string_view version = line.substr(second + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;
  const std::string_view target = line.substr(first + 1, second - first - 1);
  // Origin form only: a browser following a redirect to this listener asks for "/...".
  if (target.front() != '/') return std::nullopt;
  RedirectRequest request;
  request.method = std::string(line.substr(0, first));
  const std::size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) {
    std::string_view query = target.substr(question + 1);
    // A fragment is not part of the query: "code=1#x" is read as "code=1".
    query = query.substr(0, query.find('#'));
    request.query = text::queryFields(query);
  }
  return request;
}

}  // namespace korvel::app
