#include "platform/toolkit/http/fake_http_adapter.h"

#include "lib/json/writer.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::toolkit::http {

struct FakeHttpAdapter::Pending {
  RequestOptionsPtr options;
  async::Completer<ResponseBody> done;
  async::CancelToken cancel;
  async::CancelToken::CallbackId cancelId = 0;
  async::Executor::TimerId timer = 0;
  FakeReply reply;
};

FakeReply FakeReply::json(int status, const json::Json& body, Headers headers) {
  FakeReply r;
  r.status = status;
  r.body = json::writeCompact(body, json::Utf8Policy::ReplaceInvalid).value();
  if (!headers.contains("content-type")) headers.set("content-type", "application/json");
  r.headers = std::move(headers);
  return r;
}

FakeReply FakeReply::text(int status, std::string body, Headers headers) {
  FakeReply r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

FakeReply FakeReply::failure(FailureKind kind, FailureCause cause, std::string message, int osError) {
  FakeReply r;
  r.failureKind = kind;
  r.transport.cause = cause;
  r.transport.osError = osError;
  r.transport.message = message.empty() ? std::string(failureKindName(kind)) : std::move(message);
  return r;
}

std::shared_ptr<FakeHttpAdapter> FakeHttpAdapter::create(async::Executor& executor) {
  return std::shared_ptr<FakeHttpAdapter>(new FakeHttpAdapter(executor));
}

void FakeHttpAdapter::on(std::string method, std::string url, FakeReply reply) {
  _standing[{std::move(method), std::move(url)}] = std::move(reply);
}

void FakeHttpAdapter::once(std::string method, std::string url, FakeReply reply) {
  _queued[{std::move(method), std::move(url)}].push_back(std::move(reply));
}

void FakeHttpAdapter::setHandler(std::function<FakeReply(const FakeRequest&)> handler) { _handler = std::move(handler); }

std::size_t FakeHttpAdapter::requestCount(const std::string& method, const std::string& url) const {
  std::size_t n = 0;
  for (const FakeRequest& r : _requests) n += (r.method == method && r.url == url) ? 1 : 0;
  return n;
}

FakeReply FakeHttpAdapter::replyFor(const FakeRequest& request) {
  const auto key = std::make_pair(request.method, request.url);
  if (auto q = _queued.find(key); q != _queued.end() && !q->second.empty()) {
    FakeReply r = std::move(q->second.front());
    q->second.pop_front();
    return r;
  }
  if (auto s = _standing.find(key); s != _standing.end()) return s->second;
  if (_handler) return _handler(request);
  return FakeReply::text(404, "no fake reply for " + request.method + " " + request.url);
}

async::Future<ResponseBody> FakeHttpAdapter::fetch(RequestOptionsPtr request, std::string body,
                                                   async::CancelToken cancel) {
  auto pending = std::make_shared<Pending>();
  pending->options = request;
  pending->done = async::Completer<ResponseBody>(_executor);
  pending->cancel = cancel;
  async::Future<ResponseBody> result = pending->done.future();
  if (_closed) {
    pending->done.completeError(HttpException(FailureKind::other, request, "the HTTP adapter is closed"));
    return result;
  }
  FakeRequest seen{request, request->method, request->url(), request->headers, std::move(body), request->extra,
                   _executor.now()};
  _requests.push_back(seen);
  pending->reply = replyFor(seen);

  const std::uint64_t id = _nextId++;
  _pending[id] = pending;
  std::weak_ptr<FakeHttpAdapter> weak = weak_from_this();
  pending->timer = _executor.postAfter(pending->reply.delay, [weak, id] {
    if (auto self = weak.lock()) {
      auto it = self->_pending.find(id);
      if (it != self->_pending.end()) self->finish(id, &it->second->reply, std::nullopt);
    }
  });
  async::Executor* ex = &_executor;
  pending->cancelId = cancel.onCancel([weak, id, ex] {
    ex->post([weak, id] {
      if (auto self = weak.lock()) {
        auto it = self->_pending.find(id);
        if (it == self->_pending.end()) return;
        self->finish(id, nullptr,
                     HttpException::cancelled(it->second->options, "request cancelled: " + it->second->cancel.reason()));
      }
    });
  });
  return result;
}

void FakeHttpAdapter::finish(std::uint64_t id, const FakeReply* reply, std::optional<HttpException> failure) {
  auto it = _pending.find(id);
  if (it == _pending.end()) return;
  std::shared_ptr<Pending> p = it->second;
  _pending.erase(it);
  _executor.cancel(p->timer);
  p->cancel.removeOnCancel(p->cancelId);
  if (failure) {
    p->done.tryCompleteError(std::make_exception_ptr(std::move(*failure)));
    return;
  }
  if (reply->failureKind) {
    p->done.tryCompleteError(std::make_exception_ptr(HttpException::transport(*reply->failureKind, p->options, reply->transport)));
    return;
  }
  ResponseBody raw;
  raw.statusCode = reply->status;
  raw.statusMessage = reply->statusMessage;
  for (const auto& [name, value] : reply->headers.entries()) raw.headers.add(text::asciiLower(name), value);
  raw.body = reply->body;
  raw.url = p->options->url();
  p->done.tryComplete(std::move(raw));
}

std::shared_ptr<FakeTransport> FakeHttpAdapter::transport() { return std::make_shared<FakeTransport>(shared_from_this()); }

async::Future<ResponseBody> FakeTransport::fetch(RequestOptionsPtr request, std::string body, async::CancelToken cancel) {
  return _fake->fetch(std::move(request), std::move(body), std::move(cancel));
}

void FakeTransport::close(bool force) {
  ++_closes;
  if (force) ++_fake->_transportForcedCloses;
}

void FakeHttpAdapter::close(bool force) {
  ++_closeCalls;
  _closed = true;
  _lastCloseForced = force;
  if (!force) return;
  std::vector<std::uint64_t> ids;
  for (const auto& [id, p] : _pending) ids.push_back(id);
  for (std::uint64_t id : ids) {
    auto options = _pending[id]->options;
    TransportError e{FailureCause::socket, 0, 0, "the HTTP adapter was closed by force"};
    finish(id, nullptr, HttpException::transport(FailureKind::other, options, e));
  }
}

}  // namespace korvel::toolkit::http
