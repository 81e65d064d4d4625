#pragma once

// FakeHttpAdapter: a scripted transport for tests on virtual time.
//
//   FakeHttpAdapter fake(executor);
//   fake.on("GET", "https://api.test/api/health", FakeReply::json(200, {{"status", "success"}}));
//   fake.once("POST", url, FakeReply::failure(FailureKind::connectionError, FailureCause::socket)
//                              .after(300ms));            // the next matching request only
//   fake.setHandler([](const FakeRequest& r) { return FakeReply::text(404, "none"); });
//   client.setAdapter(fake.shared());  ...  fake.requests()[0].headers.value("Authorization")
//
// A request takes the first queued once-reply for its method and URL, else the standing
// reply, else the handler's answer, else 404. Replies wait their delay on the executor's
// clock; a cancel token that fires first ends the request as cancelled; close(true) ends
// requests in flight as the real adapter does.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/failure_kind.h"
#include "platform/toolkit/http/http_client_adapter.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/transport_error.h"

namespace korvel::toolkit::http {

struct FakeReply {
  int status = 200;
  std::string statusMessage;
  Headers headers;
  std::string body;
  Duration delay{};
  // A transport failure instead of an answer.
  std::optional<FailureKind> failureKind;
  TransportError transport;

  static FakeReply json(int status, const json::Json& body, Headers headers = {});
  static FakeReply text(int status, std::string body, Headers headers = {});
  static FakeReply failure(FailureKind kind, FailureCause cause = FailureCause::none, std::string message = "",
                           int osError = 0);
  FakeReply after(Duration d) && {
    delay = d;
    return std::move(*this);
  }
};

// One request as the fake saw it.
struct FakeRequest {
  RequestOptionsPtr options;  // the live options object (marks as they are now)
  std::string method;
  std::string url;
  Headers headers;  // as sent
  std::string body;
  Extras extra;     // the marks when it was sent
  time::MonoTime sentAt;
};

class FakeHttpAdapter;

// A transport of its own over a shared fake, for code that makes a transport per use and
// closes it: requests go to the fake (its script and record), a close is only counted and
// leaves the fake open.
class FakeTransport final : public HttpClientAdapter {
 public:
  explicit FakeTransport(std::shared_ptr<FakeHttpAdapter> fake) : _fake(std::move(fake)) {}
  async::Future<ResponseBody> fetch(RequestOptionsPtr request, std::string body, async::CancelToken cancel) override;
  void close(bool force = false) override;
  int closes() const { return _closes; }

 private:
  std::shared_ptr<FakeHttpAdapter> _fake;
  int _closes = 0;
};

class FakeHttpAdapter final : public HttpClientAdapter, public std::enable_shared_from_this<FakeHttpAdapter> {
 public:
  static std::shared_ptr<FakeHttpAdapter> create(async::Executor& executor);

  void on(std::string method, std::string url, FakeReply reply);
  void once(std::string method, std::string url, FakeReply reply);
  void setHandler(std::function<FakeReply(const FakeRequest&)> handler);

  const std::vector<FakeRequest>& requests() const { return _requests; }
  std::size_t requestCount(const std::string& method, const std::string& url) const;
  void clearRequests() { _requests.clear(); }
  std::size_t inFlight() const { return _pending.size(); }
  int closeCalls() const { return _closeCalls; }
  bool isClosed() const { return _closed; }
  // Whether the last close was forced.
  bool lastCloseForced() const { return _lastCloseForced; }

  // A new FakeTransport over this fake, and how often such transports were closed by force.
  std::shared_ptr<FakeTransport> transport();
  int transportForcedCloses() const { return _transportForcedCloses; }

  async::Future<ResponseBody> fetch(RequestOptionsPtr request, std::string body, async::CancelToken cancel) override;
  void close(bool force = false) override;

 private:
  explicit FakeHttpAdapter(async::Executor& executor) : _executor(executor) {}
  struct Pending;
  FakeReply replyFor(const FakeRequest& request);
  void finish(std::uint64_t id, const FakeReply* reply, std::optional<HttpException> failure);

  async::Executor& _executor;
  std::map<std::pair<std::string, std::string>, FakeReply> _standing;
  std::map<std::pair<std::string, std::string>, std::deque<FakeReply>> _queued;
  std::function<FakeReply(const FakeRequest&)> _handler;
  std::vector<FakeRequest> _requests;
  std::map<std::uint64_t, std::shared_ptr<Pending>> _pending;
  std::uint64_t _nextId = 1;
  int _closeCalls = 0;
  bool _closed = false;
  bool _lastCloseForced = false;
  int _transportForcedCloses = 0;
  friend class FakeTransport;
};

}  // namespace korvel::toolkit::http
