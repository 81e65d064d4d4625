#include "platform/toolkit/http/curl_http_adapter.h"

#include <curl/curl.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>

#include "lib/crypto/openssl_lifetime.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/http/curl_failure.h"
#include "platform/toolkit/http/curl_name_lookups.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/http/pinned_public_key.h"
#include "platform/toolkit/http/tls_verification.h"
#include "platform/toolkit/io/net/name_lookup.h"
#include "platform/toolkit/io/net/program_socket.h"

namespace korvel::toolkit::http {

namespace detail {
namespace {

using async::Executor;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

void ensureCurlGlobal() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Before libcurl initialises libcrypto: the threads that read trust roots or end a
    // connection may outlive main, so libcrypto must not free its state at exit.
    crypto::keepOpenSslUntilProcessEnd();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A peer closing a connection must fail a write, not end the process.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
  });
}

long toMillis(Duration d) {
  const auto ms = duration_cast<milliseconds>(d).count();
  return ms <= 0 && d.count() > 0 ? 1 : static_cast<long>(ms);
}

void hostAndPort(const char* url, std::string& host, int& port) {
  CURLU* u = curl_url();
  if (u == nullptr) return;
  if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK) {
    char* h = nullptr;
    char* p = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h != nullptr) {
      host = h;
      if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    }
    if (curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK && p != nullptr) port = std::atoi(p);
    curl_free(h);
    curl_free(p);
  }
  curl_url_cleanup(u);
}

}  // namespace

// A libcurl share handle holding TLS sessions, so that a new connection to a host resumes
// the session of an earlier one (across pools too) instead of a full handshake.
class SessionShare {
 public:
  SessionShare() : _share(curl_share_init()) {
    if (_share != nullptr) curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~SessionShare() {
    if (_share != nullptr) curl_share_cleanup(_share);
  }
  SessionShare(const SessionShare&) = delete;
  SessionShare& operator=(const SessionShare&) = delete;
  CURLSH* get() const { return _share; }

 private:
  CURLSH* _share;
};

// The adapter's current session share. forget() starts a fresh one: transfers made later no
// longer resume the sessions kept so far (the old share lives until its transfers end).
struct TlsSessions {
  std::shared_ptr<SessionShare> current = std::make_shared<SessionShare>();
  void forget() { current = std::make_shared<SessionShare>(); }
};

class CurlPool;

// One request on its easy handle.
struct Transfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  Executor* executor = nullptr;
  std::weak_ptr<CurlPool> pool;
  RequestOptionsPtr options;
  std::string body;
  async::Completer<ResponseBody> done;
  async::CancelToken cancel;
  async::CancelToken::CallbackId cancelId = 0;
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  curl_slist* connectTo = nullptr;
  // The proxy the request goes through; empty for none.
  std::string proxy;
  ResponseBody response;
  TransferPhase phase = TransferPhase::connecting;
  // The status of the answer block being read (a followed redirect starts a new one).
  int blockStatus = 0;
  // The answer passed the request's bound; the transfer was stopped for it.
  bool tooLarge = false;
  // A streamed read: the body goes to `stream` as it arrives, the head to `head` once in.
  std::shared_ptr<BodyStream> stream;
  std::optional<async::Completer<StreamedResponse>> head;
  bool headDelivered = false;
  std::size_t streamedBytes = 0;
  // The stream was full: libcurl holds the transfer until the reader makes room.
  bool paused = false;
  Executor::TimerId connectTimer = 0, sendTimer = 0, receiveTimer = 0, totalTimer = 0;
  time::MonoTime lastActivity{};
  std::shared_ptr<VerifyOutcome> verify = std::make_shared<VerifyOutcome>();
  std::shared_ptr<const CurlAdapterSettings> settings;
  std::shared_ptr<TlsSessions> sessions;
  // Outlives the easy handle (members go after the destructor's body).
  std::shared_ptr<SessionShare> share;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  explicit Transfer(Executor& ex) : executor(&ex), done(ex) {}
  ~Transfer() {
    for (auto t : {connectTimer, sendTimer, receiveTimer, totalTimer}) {
      if (t != 0) executor->cancel(t);
    }
    if (cancelId != 0) cancel.removeOnCancel(cancelId);
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    curl_slist_free_all(connectTo);
  }
};

// One multi handle: a connection pool and the transfers on it.
class CurlPool : public std::enable_shared_from_this<CurlPool> {
 public:
  explicit CurlPool(Executor& executor, long maxPerHost) : _executor(executor), _multi(curl_multi_init()) {
    curl_multi_setopt(_multi, CURLMOPT_SOCKETFUNCTION, &CurlPool::onSocket);
    curl_multi_setopt(_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(_multi, CURLMOPT_TIMERFUNCTION, &CurlPool::onTimer);
    curl_multi_setopt(_multi, CURLMOPT_TIMERDATA, this);
    if (maxPerHost > 0) curl_multi_setopt(_multi, CURLMOPT_MAX_HOST_CONNECTIONS, maxPerHost);
  }

  ~CurlPool() {
    _closing = true;
    failAll("the HTTP adapter was closed by force");
    curl_multi_cleanup(_multi);
    for (const auto& [fd, watch] : _watches) _executor.unwatchFd(watch);
    if (_timer != 0) _executor.cancel(_timer);
  }

  std::size_t size() const { return _transfers.size(); }
  void setOnEmpty(std::function<void()> fn) { _onEmpty = std::move(fn); }

  bool start(const std::shared_ptr<Transfer>& t) {
    t->pool = weak_from_this();
    _transfers[t->id] = t;
    if (curl_multi_add_handle(_multi, t->easy) != CURLM_OK) {
      _transfers.erase(t->id);
      return false;
    }
    return true;
  }

  // Ends a transfer with a failure of ours; never inside a libcurl call.
  void abort(std::uint64_t id, HttpException failure) { abort(id, std::make_exception_ptr(std::move(failure))); }
  void abort(std::uint64_t id, std::exception_ptr failure) {
    if (_depth > 0) {
      std::weak_ptr<CurlPool> weak = weak_from_this();
      _executor.post([weak, id, failure] {
        if (auto self = weak.lock()) self->abort(id, failure);
      });
      return;
    }
    auto it = _transfers.find(id);
    if (it == _transfers.end()) return;
    std::shared_ptr<Transfer> t = it->second;
    _transfers.erase(it);
    curl_multi_remove_handle(_multi, t->easy);
    t->done.tryCompleteError(std::move(failure));
    noteIfEmpty();
  }

  // Lets a paused streamed transfer go on (its reader made room); never inside a libcurl call.
  void resume(std::uint64_t id) {
    std::shared_ptr<Transfer> t = find(id);
    if (!t || !t->paused) return;
    std::shared_ptr<CurlPool> keep = shared_from_this();
    t->paused = false;
    t->lastActivity = _executor.now();
    {
      InCurl guard(*this);
      curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
    collect();
  }

  void failAll(const std::string& reason) {
    auto transfers = std::move(_transfers);
    _transfers.clear();
    for (auto& [id, t] : transfers) {
      curl_multi_remove_handle(_multi, t->easy);
      TransportError e{FailureCause::socket, 0, 0, reason};
      t->done.tryCompleteError(std::make_exception_ptr(HttpException::transport(FailureKind::other, t->options, e)));
    }
  }

  std::shared_ptr<Transfer> find(std::uint64_t id) const {
    auto it = _transfers.find(id);
    return it == _transfers.end() ? nullptr : it->second;
  }

  // libcurl's callbacks run inside these calls.
  struct InCurl {
    explicit InCurl(CurlPool& p) : pool(p) { ++pool._depth; }
    ~InCurl() { --pool._depth; }
    CurlPool& pool;
  };

 private:
  static int onSocket(CURL*, curl_socket_t s, int what, void* userp, void*) {
    auto* self = static_cast<CurlPool*>(userp);
    if (auto it = self->_watches.find(s); it != self->_watches.end()) {
      self->_executor.unwatchFd(it->second);
      self->_watches.erase(it);
    }
    if (what == CURL_POLL_REMOVE || self->_closing) return 0;
    async::FdEvents events = async::FdEvents::none;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events = events | async::FdEvents::readable;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events = events | async::FdEvents::writable;
    std::weak_ptr<CurlPool> weak = self->weak_from_this();
    self->_watches[s] = self->_executor.watchFd(static_cast<int>(s), events, [weak, s](async::FdEvents got) {
      auto pool = weak.lock();
      if (!pool) return;
      int flags = 0;
      if (async::any(got & async::FdEvents::readable)) flags |= CURL_CSELECT_IN;
      if (async::any(got & async::FdEvents::writable)) flags |= CURL_CSELECT_OUT;
      if (async::any(got & async::FdEvents::error)) flags |= CURL_CSELECT_ERR;
      pool->drive(s, flags);
    });
    return 0;
  }

  static int onTimer(CURLM*, long ms, void* userp) {
    auto* self = static_cast<CurlPool*>(userp);
    if (self->_timer != 0) {
      self->_executor.cancel(self->_timer);
      self->_timer = 0;
    }
    if (ms < 0 || self->_closing) return 0;
    std::weak_ptr<CurlPool> weak = self->weak_from_this();
    self->_timer = self->_executor.postAfter(milliseconds(ms), [weak] {
      if (auto pool = weak.lock()) {
        pool->_timer = 0;
        pool->drive(CURL_SOCKET_TIMEOUT, 0);
      }
    });
    return 0;
  }

  void drive(curl_socket_t s, int flags) {
    std::shared_ptr<CurlPool> keep = shared_from_this();
    int running = 0;
    {
      InCurl guard(*this);
      curl_multi_socket_action(_multi, s, flags, &running);
    }
    collect();
  }

  void collect() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(_multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;
      Transfer* raw = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
      curl_multi_remove_handle(_multi, easy);
      if (raw == nullptr) continue;
      auto it = _transfers.find(raw->id);
      if (it == _transfers.end()) continue;
      std::shared_ptr<Transfer> t = it->second;
      _transfers.erase(it);
      complete(*t, code);
    }
    noteIfEmpty();
  }

  static void complete(Transfer& t, CURLcode code) {
    if (t.tooLarge) {
      t.done.tryCompleteError(std::make_exception_ptr(HttpException::responseTooLarge(t.options, code)));
      return;
    }
    long redirects = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_COUNT, &redirects);
    if (code == CURLE_OK) {
      long status = 0;
      char* url = nullptr;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
      t.response.statusCode = static_cast<int>(status);
      t.response.url = url != nullptr ? url : "";
      t.response.redirects = static_cast<int>(redirects);
      t.done.tryComplete(std::move(t.response));
      return;
    }
    long osErrno = 0;
    curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osErrno);
    CurlFailure f;
    f.code = code;
    f.osError = static_cast<int>(osErrno);
    f.phase = t.phase;
    f.certificateRejected = t.verify->rejected;
    f.certificateReason = t.verify->reason;
    f.redirects = static_cast<int>(redirects);
    f.message = t.errorBuffer;
    ClassifiedFailure c = classifyCurlFailure(f);
    t.done.tryCompleteError(std::make_exception_ptr(HttpException::transport(c.kind, t.options, std::move(c.error))));
  }

  void noteIfEmpty() {
    if (!_transfers.empty() || !_onEmpty) return;
    _executor.post(_onEmpty);
  }

  Executor& _executor;
  CURLM* _multi;
  std::map<curl_socket_t, Executor::WatchId> _watches;
  Executor::TimerId _timer = 0;
  std::map<std::uint64_t, std::shared_ptr<Transfer>> _transfers;
  std::function<void()> _onEmpty;
  int _depth = 0;
  bool _closing = false;
};

namespace {

// --- Phases and our time-outs -------------------------------------------------------------

void abortTransfer(Transfer& t, FailureKind kind, std::string message) {
  if (auto pool = t.pool.lock()) {
    TransportError e{FailureCause::none, 0, 0, std::move(message)};
    pool->abort(t.id, HttpException::transport(kind, t.options, std::move(e)));
  }
}

std::string afterText(Duration d) { return " after " + std::to_string(toMillis(d)) + " ms"; }

// Calls fn(transfer) later if the transfer is still in its pool.
Executor::TimerId armTimer(Transfer& t, Duration d, void (*fn)(Transfer&)) {
  std::weak_ptr<CurlPool> weak = t.pool;
  const std::uint64_t id = t.id;
  return t.executor->postAfter(d, [weak, id, fn] {
    if (auto pool = weak.lock()) {
      if (auto transfer = pool->find(id)) fn(*transfer);
    }
  });
}

void onReceiveTimer(Transfer& t) {
  t.receiveTimer = 0;
  const Duration limit = t.options->receiveTimeout;
  // A paused transfer waits for its reader, not for the peer.
  if (t.paused) t.lastActivity = t.executor->now();
  const Duration idle = t.executor->now() - t.lastActivity;
  if (idle < limit) {
    t.receiveTimer = armTimer(t, limit - idle, onReceiveTimer);
    return;
  }
  abortTransfer(t, FailureKind::receiveTimeout, "receive time-out" + afterText(limit));
}

void enterReceiving(Transfer& t) {
  if (t.phase == TransferPhase::receiving) return;
  t.phase = TransferPhase::receiving;
  if (t.sendTimer != 0) {
    t.executor->cancel(t.sendTimer);
    t.sendTimer = 0;
  }
  t.lastActivity = t.executor->now();
  if (t.options->receiveTimeout > Duration::zero()) {
    t.receiveTimer = armTimer(t, t.options->receiveTimeout, onReceiveTimer);
  }
}

void onSendTimer(Transfer& t) {
  t.sendTimer = 0;
  if (t.phase != TransferPhase::sending) return;
  curl_off_t sent = 0;
  curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &sent);
  if (static_cast<std::size_t>(sent) >= t.body.size()) {
    enterReceiving(t);  // the request went out; the progress report had not come yet
    return;
  }
  abortTransfer(t, FailureKind::sendTimeout, "send time-out" + afterText(t.options->sendTimeout));
}

void onConnectTimer(Transfer& t) {
  t.connectTimer = 0;
  if (t.phase != TransferPhase::connecting) return;
  abortTransfer(t, FailureKind::connectTimeout, "connect time-out" + afterText(t.options->connectTimeout));
}

void onTotalTimer(Transfer& t) {
  t.totalTimer = 0;
  abortTransfer(t, timeoutKindOf(t.phase), "request time limit" + afterText(t.options->totalTimeout));
}

// --- libcurl callbacks ----------------------------------------------------------------------

// The connection's TLS object, or null for plain HTTP.
SSL* tlsOf(CURL* easy) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr) return nullptr;
  if (info->backend != CURLSSLBACKEND_OPENSSL) return nullptr;
  return static_cast<SSL*>(info->internals);
}

// Every connection's socket is the program's, before it connects (a proxy's too).
int onSocketOptions(void*, curl_socket_t socket, curlsocktype) {
  io::net::markProgramSocket(socket);
  return CURL_SOCKOPT_OK;
}

int onPrereq(void* userp, char*, char*, int, int) {
  auto& t = *static_cast<Transfer*>(userp);
  // Before anything is sent on a connection whose session was resumed, its certificates
  // pass the same check (pins included) as a full handshake's. A pinned-key request has
  // its key checked by libcurl on resumed sessions too.
  if (pinnedPublicKeyOf(t.options->extra) == nullptr && !verifyResumedSession(tlsOf(t.easy), *t.verify)) {
    // The refused session is not offered again: the next connection shakes hands in full.
    if (t.sessions) t.sessions->forget();
    return CURL_PREREQFUNC_ABORT;
  }
  if (t.phase != TransferPhase::connecting) return CURL_PREREQFUNC_OK;
  t.phase = TransferPhase::sending;
  if (t.connectTimer != 0) {
    t.executor->cancel(t.connectTimer);
    t.connectTimer = 0;
  }
  if (t.body.empty()) {
    enterReceiving(t);
  } else if (t.options->sendTimeout > Duration::zero()) {
    t.sendTimer = armTimer(t, t.options->sendTimeout, onSendTimer);
  }
  return CURL_PREREQFUNC_OK;
}

int onProgress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(userp);
  if (t.phase == TransferPhase::sending && static_cast<std::size_t>(ulnow) >= t.body.size()) enterReceiving(t);
  return 0;
}

void noteActivity(Transfer& t) {
  if (t.phase != TransferPhase::receiving) enterReceiving(t);
  t.lastActivity = t.executor->now();
}

// A Content-Length past the request's bound, on an answer whose body will be read: not a
// HEAD request, and not a redirect that is followed (its body is skipped).
bool announcesTooMuch(const Transfer& t, std::string value) {
  if (text::asciiLower(t.options->method) == "head") return false;
  if (t.options->followRedirects && t.blockStatus >= 300 && t.blockStatus < 400) return false;
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
  value.erase(0, std::min(value.find_first_not_of('0'), value.size()));
  // More digits than the bound has is too much however they read.
  const std::string bound = std::to_string(t.options->maxResponseBytes);
  if (value.size() != bound.size()) return value.size() > bound.size();
  return value > bound;
}

// The head just read is the answer's own: not an interim 1xx, not a redirect followed.
bool isFinalBlock(const Transfer& t) {
  if (t.blockStatus < 200) return false;
  const bool redirect = t.blockStatus >= 300 && t.blockStatus < 400 && t.response.headers.contains("location");
  return !(redirect && t.options->followRedirects);
}

// Hands a streamed answer's head to the caller, once.
void deliverHead(Transfer& t) {
  if (!t.stream || t.headDelivered || !t.head) return;
  t.headDelivered = true;
  char* url = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
  t.head->tryComplete(StreamedResponse{t.blockStatus, t.response.statusMessage, t.response.headers,
                                       url != nullptr ? url : "", t.options, t.stream});
}

size_t onHeader(char* data, size_t size, size_t count, void* userp) {
  auto& t = *static_cast<Transfer*>(userp);
  const size_t n = size * count;
  noteActivity(t);
  // Without its line end; the name, the value and the reason phrase lose their spaces and tabs.
  const std::string_view line = text::trimEnd(std::string_view(data, n));
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer block: an interim 1xx or a followed redirect starts over.
    t.response.headers = Headers();
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    t.response.statusMessage =
        second == std::string_view::npos ? "" : std::string(text::trimSpacesAndTabs(line.substr(second + 1)));
    t.blockStatus = first == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(first + 1, 3)).c_str());
    return n;
  }
  const std::string_view field = text::trimSpacesAndTabs(line);
  if (field.empty()) {
    if (t.stream && isFinalBlock(t)) deliverHead(t);
    return n;
  }
  // Folded continuation lines are obsolete HTTP; they are dropped.
  if (line.front() == ' ' || line.front() == '\t') return n;
  const auto colon = field.find(':');
  if (colon == std::string_view::npos) return n;
  const std::string name = text::asciiLower(field.substr(0, colon));
  const std::string value(text::trimSpacesAndTabs(field.substr(colon + 1)));
  if (name == "content-length" && announcesTooMuch(t, value)) {
    t.tooLarge = true;
    return 0;  // stops the transfer before any of the body is read
  }
  t.response.headers.add(name, value);
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* userp) {
  auto& t = *static_cast<Transfer*>(userp);
  const size_t n = size * count;
  noteActivity(t);
  if (t.stream) {
    if (n > t.options->maxResponseBytes - t.streamedBytes) {
      t.tooLarge = true;
      return 0;
    }
    if (t.stream->full()) {
      t.paused = true;
      return CURL_WRITEFUNC_PAUSE;  // libcurl hands the same bytes again after the pause
    }
    deliverHead(t);
    t.streamedBytes += n;
    t.stream->push(std::string(data, n));
    return n;
  }
  if (n > t.options->maxResponseBytes - t.response.body.size()) {
    t.tooLarge = true;
    return 0;  // fewer bytes than given: libcurl ends the transfer
  }
  t.response.body.append(data, n);
  return n;
}

CURLcode onSslContext(CURL* easy, void* sslctx, void* userp) {
  auto& t = *static_cast<Transfer*>(userp);
  VerifyJob job;
  char* url = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
  hostAndPort(url != nullptr ? url : t.options->url().c_str(), job.host, job.port);
  job.decide = t.settings->badCertificateCallback;
  job.security = t.settings->security ? t.settings->security : SecurityContext::defaultContext();
  job.outcome = t.verify;
  return installTlsVerification(static_cast<SSL_CTX*>(sslctx), std::move(job)) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

curl_slist* toList(const std::vector<std::string>& items) {
  curl_slist* list = nullptr;
  for (const std::string& s : items) list = curl_slist_append(list, s.c_str());
  return list;
}

// Sets the easy handle up for the request; false when libcurl refuses an option.
bool configure(Transfer& t) {
  CURL* e = t.easy;
  const RequestOptions& o = *t.options;
  const CurlAdapterSettings& s = *t.settings;
  const std::string url = o.url();
  bool ok = true;
  auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(e, opt, value) == CURLE_OK; };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PRIVATE, &t);
  set(CURLOPT_ERRORBUFFER, t.errorBuffer);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, static_cast<long>(o.maxRedirects));
  if (s.decompress) set(CURLOPT_ACCEPT_ENCODING, "");
  if (s.ipv4Only) set(CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
  // A request without a proxy of its own takes the one the process-wide overrides choose.
  t.proxy = o.proxy ? *o.proxy : processProxyFor(url).value_or(std::string());
  set(CURLOPT_PROXY, t.proxy.c_str());
  set(CURLOPT_MAXAGE_CONN, std::max(1L, toMillis(s.idleConnectionTimeout) / 1000));
  if (!s.userAgent.empty()) set(CURLOPT_USERAGENT, s.userAgent.c_str());
  if (o.connectTimeout > Duration::zero()) set(CURLOPT_CONNECTTIMEOUT_MS, toMillis(o.connectTimeout));

  const std::string method = text::asciiUpper(o.method);
  if (method == "GET" && t.body.empty()) {
    set(CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    if (method == "POST" || !t.body.empty() || method == "PUT" || method == "PATCH") {
      set(CURLOPT_POSTFIELDS, t.body.data());
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    }
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  for (const auto& [name, value] : o.headers.entries()) {
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headers = curl_slist_append(t.headers, line.c_str());
  }
  t.headers = curl_slist_append(t.headers, "Expect:");
  if (!o.headers.contains("content-type")) t.headers = curl_slist_append(t.headers, "Content-Type:");
  set(CURLOPT_HTTPHEADER, t.headers);

  if (!s.resolve.empty()) {
    t.resolve = toList(s.resolve);
    set(CURLOPT_RESOLVE, t.resolve);
  }
  if (!s.connectTo.empty()) {
    t.connectTo = toList(s.connectTo);
    set(CURLOPT_CONNECT_TO, t.connectTo);
  }

  set(CURLOPT_HEADERFUNCTION, &onHeader);
  set(CURLOPT_HEADERDATA, &t);
  set(CURLOPT_WRITEFUNCTION, &onBody);
  set(CURLOPT_WRITEDATA, &t);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &onProgress);
  set(CURLOPT_XFERINFODATA, &t);
  set(CURLOPT_SOCKOPTFUNCTION, &onSocketOptions);
  set(CURLOPT_PREREQFUNCTION, &onPrereq);
  set(CURLOPT_PREREQDATA, &t);

  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_SSL_SESSIONID_CACHE, 1L);
  if (t.share && t.share->get() != nullptr) set(CURLOPT_SHARE, t.share->get());
  if (const std::string* pin = pinnedPublicKeyOf(o.extra)) {
    // The key alone decides: libcurl compares the peer's public key with the pin after
    // every handshake, resumed ones included, and trusts no root. Connections and sessions
    // are kept apart per pin, so one made under another pin, or under the roots, is never
    // reused for this request.
    set(CURLOPT_SSL_VERIFYPEER, 0L);
    set(CURLOPT_SSL_VERIFYHOST, 0L);
    set(CURLOPT_PINNEDPUBLICKEY, pin->c_str());
    // Without TLS there is no key to check: a pinned request never goes out in the clear.
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    return ok;
  }
  // Our verification (tls_verification.h) decides; libcurl's host check cannot be
  // overridden, so it is off. The roots come from the security context's store, read once,
  // so libcurl loads no bundle of its own. Every full handshake is verified in the
  // handshake; a resumed session (shared across the adapter's pools) is verified before
  // the request goes out (onPrereq).
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 0L);
  set(CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
  set(CURLOPT_SSL_CTX_DATA, &t);
  return ok;
}

// The program's lookups of every adapter: a few threads of the process's own, kept to its
// end, so an adapter going away never waits for a lookup (whose answer is then dropped).
async::WorkerPool& nameLookups() {
  static auto* pool = new async::WorkerPool(4);
  return *pool;
}

// A lookup is part of the connect phase: it ends within the request's connect and total
// limits.
std::chrono::milliseconds lookupLimit(const RequestOptions& o) {
  std::chrono::milliseconds limit = io::net::NameLookupBounds{}.limit;
  for (Duration d : {o.connectTimeout, o.totalTimeout}) {
    if (d > Duration::zero()) limit = std::min(limit, std::max(milliseconds(1), duration_cast<milliseconds>(d)));
  }
  return limit;
}

}  // namespace
}  // namespace detail

struct CurlHttpAdapter::Impl {
  Impl(async::Executor& ex, CurlAdapterSettings s)
      : executor(ex), settings(std::make_shared<const CurlAdapterSettings>(std::move(s))) {}

  std::shared_ptr<detail::CurlPool> currentPool() {
    if (!pool) pool = std::make_shared<detail::CurlPool>(executor, settings->maxConnectionsPerHost);
    return pool;
  }

  // Moves the current pool aside; it closes its connections once its transfers end.
  void retire(const std::shared_ptr<Impl>& self) {
    if (!pool) return;
    std::shared_ptr<detail::CurlPool> old = std::move(pool);
    pool.reset();
    if (old->size() == 0) return;  // dropped here: its connections close now
    std::weak_ptr<Impl> weak = self;
    detail::CurlPool* raw = old.get();
    old->setOnEmpty([weak, raw] {
      if (auto impl = weak.lock()) {
        std::erase_if(impl->retired, [raw](const auto& p) { return p.get() == raw && p->size() == 0; });
      }
    });
    retired.push_back(std::move(old));
  }

  // Starts a configured transfer on the current pool with its timers and cancellation.
  void launch(const std::shared_ptr<detail::Transfer>& t) {
    std::shared_ptr<detail::CurlPool> current = currentPool();
    if (!current->start(t)) {
      t->done.completeError(HttpException(FailureKind::other, t->options, "the request could not be started"));
      return;
    }
    t->lastActivity = executor.now();
    if (t->options->connectTimeout > Duration::zero()) {
      t->connectTimer = detail::armTimer(*t, t->options->connectTimeout, detail::onConnectTimer);
    }
    if (t->options->totalTimeout > Duration::zero()) {
      t->totalTimer = detail::armTimer(*t, t->options->totalTimeout, detail::onTotalTimer);
    }
    std::weak_ptr<detail::CurlPool> weak = current;
    const std::uint64_t id = t->id;
    async::Executor* ex = &executor;
    t->cancelId = t->cancel.onCancel([weak, id, ex, cancel = t->cancel] {
      ex->post([weak, id, cancel] {
        auto p = weak.lock();
        if (!p) return;
        auto transfer = p->find(id);
        if (!transfer) return;
        p->abort(id, HttpException::cancelled(transfer->options, "request cancelled: " + cancel.reason()));
      });
    });
  }

  // Looks the request's names up as the program's own and hands libcurl the answers, then
  // starts it. A name the lookup does not answer is left to libcurl's own lookup (names only
  // the system's other sources know); one that runs out of time fails the request.
  static void lookUpAndStart(const std::shared_ptr<Impl>& self, const std::shared_ptr<detail::Transfer>& t,
                             std::vector<NameToLookUp> names) {
    const io::net::NameLookupSettings lookupSettings = self->settings->names;
    const io::net::NameLookupBounds bounds{.ipv4Only = self->settings->ipv4Only,
                                           .limit = detail::lookupLimit(*t->options)};
    std::weak_ptr<Impl> weak = self;
    ++self->awaitingLookups;
    detail::nameLookups()
        .run([names, lookupSettings, bounds] {
          std::vector<io::net::NameLookupResult> found;
          for (const NameToLookUp& name : names) found.push_back(io::net::lookUpName(name.host, lookupSettings, bounds));
          return found;
        })
        .onComplete([weak, t, names, bounds](const async::Future<std::vector<io::net::NameLookupResult>>& done) {
          auto impl = weak.lock();
          if (impl) --impl->awaitingLookups;
          if (endedMeanwhile(impl, t)) return;
          if (!done.error()) {
            const std::vector<io::net::NameLookupResult>& found = done.value();
            for (std::size_t i = 0; i < found.size() && i < names.size(); ++i) {
              if (found[i].timedOut) {
                TransportError e{FailureCause::none, 0, 0,
                                 "name lookup of " + names[i].host + " timed out after " +
                                     std::to_string(bounds.limit.count()) + " ms"};
                t->done.completeError(HttpException::transport(FailureKind::connectTimeout, t->options, std::move(e)));
                return;
              }
              if (found[i].failure.empty()) {
                t->resolve = curl_slist_append(t->resolve, resolveEntry(names[i], found[i].addresses).c_str());
              }
            }
            if (t->resolve != nullptr) curl_easy_setopt(t->easy, CURLOPT_RESOLVE, t->resolve);
          }
          start(impl, t);
        });
  }

  // After a wait off the executor: ends the transfer when the adapter closed or the request
  // was cancelled meanwhile, and says so.
  static bool endedMeanwhile(const std::shared_ptr<Impl>& impl, const std::shared_ptr<detail::Transfer>& t) {
    if (!impl || impl->closed) {
      t->done.completeError(HttpException(FailureKind::other, t->options, "the HTTP adapter is closed"));
      return true;
    }
    if (t->cancel.isCancelled()) {
      t->done.completeError(HttpException::cancelled(t->options, "request cancelled: " + t->cancel.reason()));
      return true;
    }
    return false;
  }

  // Starts the request once the trust roots are read (a TLS request's first wait).
  static void start(const std::shared_ptr<Impl>& self, const std::shared_ptr<detail::Transfer>& t) {
    const std::shared_ptr<SecurityContext>& security =
        self->settings->security ? self->settings->security : SecurityContext::defaultContext();
    if (!t->options->url().starts_with("https://") || security->trustStoreReady()) {
      self->launch(t);
      return;
    }
    // The roots are read on a worker: the system's bundle would hold the executor for tens of
    // milliseconds inside the first TLS handshake. The transfer starts once they are read.
    std::weak_ptr<Impl> weak = self;
    ++self->awaitingRoots;
    // A reader shut down (the adapter going away) fails the read; the checks below end it.
    self->rootReader().run([security] { security->prepareTrustStore(); }).onComplete([weak, t](const async::Future<void>&) {
      auto impl = weak.lock();
      if (impl) --impl->awaitingRoots;
      if (endedMeanwhile(impl, t)) return;
      impl->launch(t);
    });
  }

  // One thread that reads trust roots; made on first need, shut down with the adapter.
  async::WorkerPool& rootReader() {
    if (!roots) roots = std::make_unique<async::WorkerPool>(1);
    return *roots;
  }

  async::Executor& executor;
  std::shared_ptr<const CurlAdapterSettings> settings;
  std::shared_ptr<detail::TlsSessions> sessions = std::make_shared<detail::TlsSessions>();
  std::shared_ptr<detail::CurlPool> pool;
  std::vector<std::shared_ptr<detail::CurlPool>> retired;
  std::uint64_t nextId = 1;
  bool closed = false;
  // Transfers waiting for their names to be looked up, or for the roots to be read, before
  // they start.
  std::size_t awaitingLookups = 0;
  std::size_t awaitingRoots = 0;
  std::unique_ptr<async::WorkerPool> roots;
};

CurlHttpAdapter::CurlHttpAdapter(async::Executor& executor, CurlAdapterSettings settings)
    : _impl(std::make_shared<Impl>(executor, std::move(settings))) {
  detail::ensureCurlGlobal();
}

CurlHttpAdapter::~CurlHttpAdapter() {
  _impl->pool.reset();
  _impl->retired.clear();
}

async::Future<ResponseBody> CurlHttpAdapter::fetch(RequestOptionsPtr request, std::string body,
                                                   async::CancelToken cancel) {
  return begin(std::make_shared<detail::Transfer>(_impl->executor), std::move(request), std::move(body),
               std::move(cancel));
}

async::Future<StreamedResponse> CurlHttpAdapter::stream(RequestOptionsPtr request, std::string body,
                                                        async::CancelToken cancel) {
  auto t = std::make_shared<detail::Transfer>(_impl->executor);
  async::Completer<StreamedResponse> head(_impl->executor);
  async::Future<StreamedResponse> result = head.future();
  auto stream = std::make_shared<BodyStream>(_impl->executor, request);
  const RequestOptionsPtr options = request;
  t->stream = stream;
  t->head = head;
  std::weak_ptr<detail::Transfer> weak = t;
  stream->setOnRoom([weak] {
    auto transfer = weak.lock();
    if (!transfer) return;
    if (auto pool = transfer->pool.lock()) pool->resume(transfer->id);
  });
  stream->setOnStop([weak](std::exception_ptr error) {
    auto transfer = weak.lock();
    if (!transfer) return;
    if (auto pool = transfer->pool.lock()) pool->abort(transfer->id, error);
  });
  // The transfer's end: the body's end for the reader, or its failure (before the head is
  // in: the failure of the request).
  begin(t, std::move(request), std::move(body), std::move(cancel))
      .onComplete([head, stream, options](const async::Future<ResponseBody>& done) {
        if (std::exception_ptr error = done.error()) {
          if (!head.tryCompleteError(error)) stream->fail(error);
          return;
        }
        const ResponseBody& raw = done.value();
        head.tryComplete(StreamedResponse{raw.statusCode, raw.statusMessage, raw.headers, raw.url, options, stream});
        stream->finish();
      });
  return result;
}

async::Future<ResponseBody> CurlHttpAdapter::begin(std::shared_ptr<detail::Transfer> t, RequestOptionsPtr request,
                                                   std::string body, async::CancelToken cancel) {
  async::Future<ResponseBody> result = t->done.future();
  if (_impl->closed) {
    t->done.completeError(HttpException(FailureKind::other, request, "the HTTP adapter is closed"));
    return result;
  }
  t->id = _impl->nextId++;
  t->options = request;
  t->body = std::move(body);
  t->cancel = cancel;
  t->settings = _impl->settings;
  t->sessions = _impl->sessions;
  t->share = _impl->sessions->current;
  t->easy = curl_easy_init();
  if (t->easy == nullptr || !detail::configure(*t)) {
    t->done.completeError(HttpException(FailureKind::other, request, "the request could not be set up"));
    return result;
  }
  std::vector<NameToLookUp> names = namesToLookUp(request->url(), t->proxy, *_impl->settings);
  if (names.empty()) {
    Impl::start(_impl, t);
  } else {
    Impl::lookUpAndStart(_impl, t, std::move(names));
  }
  return result;
}

void CurlHttpAdapter::close(bool force) {
  _impl->closed = true;
  if (force) {
    _impl->pool.reset();
    _impl->retired.clear();
    return;
  }
  _impl->retire(_impl);
}

void CurlHttpAdapter::dropPooledConnections() { _impl->retire(_impl); }

void CurlHttpAdapter::setBadCertificateCallback(BadCertificateCallback callback) {
  auto next = std::make_shared<CurlAdapterSettings>(*_impl->settings);
  next->badCertificateCallback = std::move(callback);
  _impl->settings = std::move(next);
  // Sessions agreed under the old decision are not resumed under the new one.
  _impl->sessions->forget();
}

std::size_t CurlHttpAdapter::inFlight() const {
  std::size_t n = _impl->awaitingLookups + _impl->awaitingRoots + (_impl->pool ? _impl->pool->size() : 0);
  for (const auto& p : _impl->retired) n += p->size();
  return n;
}

}  // namespace korvel::toolkit::http
