#include "platform/toolkit/http/curl_http_adapter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/writer.h"
#include "lib/netif/program_socket_mark.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/io/net/program_socket.h"
#include "platform/toolkit/io/net/tests/dns/resolver_file.h"
#include "native/draxo/e2e/dns_test_server.h"
#include "testing/backend/real_tls_test.h"
#include "testing/backend/core/test_ca.h"
#include "testing/support/peer.h"

namespace korvel::toolkit::http {
namespace {

using namespace std::chrono_literals;
using korvel::testing::peerSetting;
namespace backend = korvel::testing::backend;

const std::string kApiHost = "api.korvelvpn.test";
const std::string kMirrorHost = "ru.korvel-mirror.test";

std::vector<std::uint8_t> derOf(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert, &der);
  std::vector<std::uint8_t> out(der, der + len);
  OPENSSL_free(der);
  X509_free(cert);
  return out;
}

// A loopback listener that never accepts and never answers: connections complete in the
// kernel's backlog and then hear nothing, so the TLS handshake waits forever.
class SilentListener {
 public:
  explicit SilentListener(const std::string& address) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_fd, 16) != 0) return;
    socklen_t len = sizeof a;
    getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
    _port = ntohs(a.sin_port);
  }
  ~SilentListener() {
    if (_fd >= 0) ::close(_fd);
  }
  int port() const { return _port; }

 private:
  int _fd = -1;
  int _port = 0;
};

// A loopback port with nothing listening on it.
int closedPort(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A loopback HTTP proxy for one request: it keeps the request's head and answers 200 with
// the body "via proxy".
class OneShotProxy {
 public:
  explicit OneShotProxy(const std::string& address) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_fd, 4) != 0) return;
    socklen_t len = sizeof a;
    getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
    _port = ntohs(a.sin_port);
    _thread = std::thread([this] { serve(); });
  }
  ~OneShotProxy() {
    ::shutdown(_fd, SHUT_RDWR);
    if (_thread.joinable()) _thread.join();
    ::close(_fd);
  }
  int port() const { return _port; }
  std::string head() const {
    std::lock_guard guard(_lock);
    return _head;
  }

 private:
  void serve() {
    const int peer = ::accept(_fd, nullptr, nullptr);
    if (peer < 0) return;
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard guard(_lock);
      _head = head;
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nvia proxy";
    (void)::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(peer);
  }

  int _fd = -1;
  int _port = 0;
  mutable std::mutex _lock;
  std::string _head;
  std::thread _thread;
};

TEST(SecurityContextTest, AddsCertificatesOnceAndRefusesTextWithoutOne) {
  backend::TestCa ca("context test authority");
  SecurityContext context(false);
  const std::string two = ca.authority().certificatePem + backend::TestCa::selfSigned({.dnsNames = {"a.test"}}).certificatePem;
  EXPECT_EQ(context.addTrustedCertificatesPem(two), 2);
  EXPECT_THROW(context.addTrustedCertificatesPem(ca.authority().certificatePem), TlsException);
  EXPECT_THROW(context.addTrustedCertificatesPem("not a certificate"), TlsException);
  EXPECT_EQ(context.extraRootsDer().size(), 2u);
}

// The marks of this process's IPv4 sockets whose peer has `port`.
std::vector<std::uint32_t> marksOfSocketsTo(int port) {
  std::vector<std::uint32_t> marks;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port) {
      continue;
    }
    std::uint32_t mark = 0;
    socklen_t size = sizeof mark;
    if (::getsockopt(fd, SOL_SOCKET, SO_MARK, &mark, &size) == 0) marks.push_back(mark);
  }
  return marks;
}

class CurlHttpAdapterTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    adapter = makeAdapter({});
    client.setAdapter(adapter);
  }

  std::shared_ptr<CurlHttpAdapter> makeAdapter(BadCertificateCallback decide) {
    CurlAdapterSettings s;
    s.security = security;
    s.badCertificateCallback = std::move(decide);
    s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address,
                 kMirrorHost + ":" + std::to_string(server->mirrorPort()) + ":" + address};
    s.connectTo = {kMirrorHost + ":443:" + address + ":" + std::to_string(server->mirrorPort())};
    return std::make_shared<CurlHttpAdapter>(executor, std::move(s));
  }

  std::string apiUrl(const std::string& path) const {
    return "https://" + kApiHost + ":" + std::to_string(server->port()) + path;
  }
  std::string mirrorUrl(const std::string& path) const {
    return "https://" + kMirrorHost + ":" + std::to_string(server->mirrorPort()) + path;
  }

  HttpException failureOf(const async::Future<Response>& f) {
    EXPECT_TRUE(pump(f));
    EXPECT_TRUE(f.hasError());
    const HttpException* e = asHttpException(f.error());
    EXPECT_NE(e, nullptr) << (f.hasError() ? async::describe(f.error()) : "no failure");
    return e != nullptr ? *e : HttpException(FailureKind::other, nullptr, "not an HttpException");
  }

  Response answerOf(const async::Future<Response>& f) {
    EXPECT_TRUE(pump(f));
    if (f.hasError()) {
      ADD_FAILURE() << async::describe(f.error());
      return {};
    }
    return f.value();
  }

  // The server (in the fixture) outlives the adapter: connections close before it stops.
  std::shared_ptr<SecurityContext> security = std::make_shared<SecurityContext>(false);
  std::shared_ptr<CurlHttpAdapter> adapter;
  HttpClient client{BaseOptions{.connectTimeout = 10s, .sendTimeout = 30s, .receiveTimeout = 30s}};
};

TEST_F(CurlHttpAdapterTest, AnswersOverTlsTrustedThroughTheExtraRoots) {
  Response r = answerOf(client.get(apiUrl("/api/health"), Options{.headers = {{"X-Client-Platform", "windows"}}}));
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.statusMessage, "OK");
  EXPECT_EQ(r.data["status"], "success");
  EXPECT_EQ(r.headers.value("content-type"), "application/json");
  ASSERT_EQ(server->requestCount("GET", "/health"), 1u);
  EXPECT_EQ(server->requests()[0].header("x-client-platform"), "windows");
}

TEST_F(CurlHttpAdapterTest, RepeatedSetCookieHeadersArriveAsSeparateValues) {
  server->setFault("POST", "/refresh-token",
                   {.setCookies = {"session=s1; Path=/; HttpOnly", "theme=dark; Max-Age=60"}});
  Response r = answerOf(client.post(apiUrl("/refresh-token"), std::string(), Options{.headers = {{"Cookie", "refresh_token=rt-1"}}}));
  const std::vector<std::string> cookies = r.headers.values("set-cookie");
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_NE(std::find(cookies.begin(), cookies.end(), "refresh_token=rt-fixture-0002; Path=/; HttpOnly; Secure"),
            cookies.end());
  EXPECT_NE(std::find(cookies.begin(), cookies.end(), "session=s1; Path=/; HttpOnly"), cookies.end());
  EXPECT_NE(std::find(cookies.begin(), cookies.end(), "theme=dark; Max-Age=60"), cookies.end());
  EXPECT_EQ(server->requests().back().header("cookie"), "refresh_token=rt-1");
}

TEST_F(CurlHttpAdapterTest, APostBodyGoesOutWithItsContentTypeWithinTheSendTimeOut) {
  json::Json big = json::Json::object();
  big["blob"] = std::string(256 * 1024, 'x');
  Response r = answerOf(client.post(apiUrl("/api/refresh-token"), big,
                                    Options{.sendTimeout = 2s, .receiveTimeout = 5s}));
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.data["data"]["refresh_token"], "rt-fixture-0002");
  const auto seen = server->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].body.size(), json::writeCompact(big, json::Utf8Policy::ReplaceInvalid)->size());
}

TEST_F(CurlHttpAdapterTest, ANonAnsweringListenerGivesAConnectTimeOut) {
  SilentListener silent(address);
  ASSERT_GT(silent.port(), 0);
  HttpException e = failureOf(client.get("https://" + address + ":" + std::to_string(silent.port()) + "/health",
                                         Options{.connectTimeout = 300ms}));
  EXPECT_EQ(e.kind(), FailureKind::connectTimeout);
  EXPECT_FALSE(e.response().has_value());
}

TEST_F(CurlHttpAdapterTest, ASlowAnswerGivesAReceiveTimeOut) {
  server->setFault("GET", "/account/info", {.delay = 1500ms});
  HttpException e = failureOf(client.get(apiUrl("/api/account/info"), Options{.receiveTimeout = 200ms}));
  EXPECT_EQ(e.kind(), FailureKind::receiveTimeout);
}

TEST_F(CurlHttpAdapterTest, TheReceiveTimeOutBoundsEachPauseNotTheWholeAnswer) {
  // Six pieces 150 ms apart: the answer takes longer than the time-out, no pause does.
  server->setFault("GET", "/account/info", {.dripPieces = 6, .dripPause = 150ms});
  Response r = answerOf(client.get(apiUrl("/api/account/info"), Options{.receiveTimeout = 600ms}));
  EXPECT_EQ(r.data["data"]["client_id"], "1001");

  server->setFault("GET", "/account/info", {.dripPieces = 2, .dripPause = 1500ms});
  HttpException e = failureOf(client.get(apiUrl("/api/account/info"), Options{.receiveTimeout = 300ms}));
  EXPECT_EQ(e.kind(), FailureKind::receiveTimeout);
}

TEST_F(CurlHttpAdapterTest, TheWholeRequestLimitFailsWithThePhaseItRanOutIn) {
  server->setFault("GET", "/domain-config", {.delay = 1500ms});
  HttpException e = failureOf(client.get(apiUrl("/api/domain-config"), Options{.totalTimeout = 300ms}));
  EXPECT_EQ(e.kind(), FailureKind::receiveTimeout);
}

TEST_F(CurlHttpAdapterTest, TheSelfSignedMirrorIsABadCertificateWithoutADecision) {
  HttpException e = failureOf(client.get(mirrorUrl("/api/health")));
  EXPECT_EQ(e.kind(), FailureKind::badCertificate);
  EXPECT_EQ(e.cause(), FailureCause::tlsHandshake);
  EXPECT_EQ(server->requestCount("GET", "/health"), 0u);
}

TEST_F(CurlHttpAdapterTest, TheDecisionSeesTheLeafHostAndPortAndMayAccept) {
  struct Seen {
    std::vector<std::uint8_t> der;
    std::string host;
    int port = 0;
    std::string error;
  };
  auto seen = std::make_shared<std::vector<Seen>>();
  auto pinned = derOf(server->mirrorCertificatePem());
  client.setAdapter(makeAdapter([seen, pinned](const PeerCertificate& c, const std::string& host, int port) {
    seen->push_back({c.der, host, port, c.verifyError});
    return c.der == pinned;
  }));
  // The connection goes to the mirror's local port; the request, and the decision, keep 443.
  Response r = answerOf(client.get("https://" + kMirrorHost + "/__api/api/health"));
  EXPECT_EQ(r.statusCode, 200);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].der, pinned);
  EXPECT_EQ((*seen)[0].host, kMirrorHost);
  EXPECT_EQ((*seen)[0].port, 443);
  EXPECT_FALSE((*seen)[0].error.empty());
  EXPECT_EQ(server->requestCount("GET", "/health"), 1u);
  EXPECT_EQ(server->requests()[0].server, backend::ServerRole::mirror);

  // A certificate that verifies never reaches the decision.
  answerOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(seen->size(), 1u);
}

TEST_F(CurlHttpAdapterTest, ACertificateForAnotherNameIsABadCertificate) {
  server->setServeWrongCertificate(true);
  HttpException e = failureOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(e.kind(), FailureKind::badCertificate);
  EXPECT_NE(e.transportError().message.find("certificate"), std::string::npos) << e.transportError().message;
}

struct StatusCase {
  int status;
  std::string refusal;
};

class CurlStatusTest : public CurlHttpAdapterTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CurlStatusTest, RefusedStatusesFailAsBadStatusWithTheAnswer) {
  server->setFault("GET", "/account/info", {.status = GetParam().status, .refusalCode = GetParam().refusal});
  HttpException e = failureOf(client.get(apiUrl("/api/account/info")));
  EXPECT_EQ(e.kind(), FailureKind::badStatus);
  ASSERT_TRUE(e.response().has_value());
  EXPECT_EQ(e.response()->statusCode, GetParam().status);
  EXPECT_EQ(e.response()->data["status"], "error");
  if (GetParam().refusal.empty()) {
    EXPECT_FALSE(e.response()->data.contains("error_code"));
  } else {
    EXPECT_EQ(e.response()->data["error_code"], GetParam().refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, CurlStatusTest,
                         ::testing::Values(StatusCase{401, "token_expired"}, StatusCase{403, ""}, StatusCase{502, ""},
                                           StatusCase{503, "revoked"}, StatusCase{503, ""}, StatusCase{504, ""}),
                         [](const auto& info) {
                           return std::to_string(info.param.status) + (info.param.refusal.empty() ? "" : "_refusal");
                         });

TEST_F(CurlHttpAdapterTest, CancellingARequestInFlightFailsItAsCancelled) {
  server->setFault("GET", "/site-base", {.delay = 3s});
  async::CancelToken cancel;
  auto f = client.get(apiUrl("/api/site-base"), {}, cancel);
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/site-base") == 1; }));
  cancel.cancel("caller left");
  HttpException e = failureOf(f);
  EXPECT_EQ(e.kind(), FailureKind::cancelled);
  EXPECT_EQ(adapter->inFlight(), 0u);
}

// Chooses one proxy for every URL.
class OneProxyOverrides final : public HttpOverrides {
 public:
  explicit OneProxyOverrides(std::string rule) : rule(std::move(rule)) {}
  std::string findProxy(const std::string& url, const Environment&) override {
    asked.push_back(url);
    return rule;
  }
  std::string rule;
  std::vector<std::string> asked;
};

TEST_F(CurlHttpAdapterTest, ARequestWithoutAProxyOfItsOwnTakesTheOneTheOverridesChoose) {
  OneShotProxy proxy(address);
  ASSERT_NE(proxy.port(), 0);
  auto overrides = std::make_shared<OneProxyOverrides>("PROXY " + address + ":" + std::to_string(proxy.port()));
  HttpOverrides::setCurrent(overrides);
  Response r = answerOf(client.get("http://origin.korvelvpn.test/path?q=1", Options{.responseType = ResponseType::plain}));
  HttpOverrides::setCurrent(nullptr);
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.body, "via proxy");
  EXPECT_EQ(proxy.head().rfind("GET http://origin.korvelvpn.test/path?q=1 HTTP/1.1\r\n", 0), 0u) << proxy.head();
  EXPECT_EQ(overrides->asked, std::vector<std::string>{"http://origin.korvelvpn.test/path?q=1"});

  // "DIRECT" goes straight to the server.
  overrides->rule = "DIRECT";
  HttpOverrides::setCurrent(overrides);
  Response direct = answerOf(client.get(apiUrl("/api/health")));
  HttpOverrides::setCurrent(nullptr);
  EXPECT_EQ(direct.statusCode, 200);
  EXPECT_EQ(server->requestCount("GET", "/health"), 1u);
}

TEST_F(CurlHttpAdapterTest, ARefusedConnectionIsAConnectionErrorWithTheOsError) {
  HttpException e = failureOf(client.get("https://" + address + ":" + std::to_string(closedPort(address)) + "/health"));
  EXPECT_EQ(e.kind(), FailureKind::connectionError);
  EXPECT_EQ(e.cause(), FailureCause::socket);
  EXPECT_EQ(e.transportError().osError, ECONNREFUSED);
}

TEST_F(CurlHttpAdapterTest, AConnectionDroppedWithoutAnAnswerIsAProtocolFailure) {
  server->setFault("GET", "/health", {.dropConnection = true, .times = 1});
  HttpException e = failureOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(e.kind(), FailureKind::other);
  EXPECT_TRUE(e.cause() == FailureCause::httpProtocol || isSocketCause(e.cause())) << failureCauseName(e.cause());
  EXPECT_FALSE(e.response().has_value());
}

TEST_F(CurlHttpAdapterTest, DroppingPooledConnectionsMakesTheNextRequestConnectAnew) {
  answerOf(client.get(apiUrl("/api/health")));
  answerOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(server->connectionCount(), 1);  // the second request reused the pooled connection
  adapter->dropPooledConnections();
  answerOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(server->connectionCount(), 2);

  // A fresh adapter in place of a closed one connects anew too.
  auto fresh = makeAdapter({});
  client.setAdapter(fresh);
  adapter->close(true);
  answerOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(server->connectionCount(), 3);
}

TEST_F(CurlHttpAdapterTest, ClosingByForceEndsRequestsInFlight) {
  server->setFault("GET", "/site-base", {.delay = 2s});
  auto f = client.get(apiUrl("/api/site-base"));
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/site-base") == 1; }));
  adapter->close(true);
  HttpException e = failureOf(f);
  EXPECT_EQ(e.kind(), FailureKind::other);
  EXPECT_EQ(e.cause(), FailureCause::socket);
  HttpException later = failureOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(later.kind(), FailureKind::other);
}

TEST_F(CurlHttpAdapterTest, ItsConnectionsCarryTheProgramsSocketMark) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool mayMark = io::net::markProgramSocket(probe);
  ::close(probe);
  if (!mayMark) KORVEL_PEER_UNAVAILABLE("this process may not mark sockets (it lacks CAP_NET_ADMIN)");
  server->setFault("GET", "/site-base", {.delay = 2s});
  auto f = client.get(apiUrl("/api/site-base"));
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/site-base") == 1; }));
  EXPECT_EQ(marksOfSocketsTo(server->port()), std::vector<std::uint32_t>{netif::kProgramSocketMark});
  adapter->close(true);
  failureOf(f);
}

TEST_F(CurlHttpAdapterTest, ANameIsLookedUpAsTheProgramsOwnAndTheCertificateCheckKeepsIt) {
  core::e2e::DnsTestServer dns(address, 0, {{kApiHost, address}});
  ASSERT_NE(dns.port(), 0);
  io::net::ResolverFile conf("nameserver " + address + "\noptions timeout:1 attempts:1\n");
  CurlAdapterSettings s;
  s.security = security;
  s.names = {.resolvConf = conf.path(), .port = dns.port()};
  auto looking = std::make_shared<CurlHttpAdapter>(executor, std::move(s));
  client.setAdapter(looking);
  Response r = answerOf(client.get(apiUrl("/api/health")));
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_TRUE(dns.wasAsked(kApiHost));
  looking->close(true);
}

TEST_F(CurlHttpAdapterTest, RedirectsFollowTheRequestsRule) {
  server->setRoute("GET", "/moved", R"({"status":"moved"})", 302, {{"Location", apiUrl("/api/health")}});
  Response held = answerOf(client.get(apiUrl("/moved"), Options{.followRedirects = false,
                                                                .validateStatus = [](int s) { return s < 400; }}));
  EXPECT_EQ(held.statusCode, 302);
  EXPECT_EQ(held.headers.values("location"), std::vector<std::string>{apiUrl("/api/health")});
  EXPECT_EQ(server->requestCount("GET", "/health"), 0u);

  Response followed = answerOf(client.get(apiUrl("/moved")));
  EXPECT_EQ(followed.statusCode, 200);
  EXPECT_EQ(followed.redirects, 1);
  EXPECT_EQ(followed.url, apiUrl("/api/health"));

  HttpException tooMany = failureOf(client.get(apiUrl("/moved"), Options{.maxRedirects = 0}));
  EXPECT_EQ(tooMany.kind(), FailureKind::other);
  EXPECT_EQ(tooMany.cause(), FailureCause::redirect);
}

TEST_F(CurlHttpAdapterTest, ManyParallelRequestsAllAnswer) {
  std::vector<async::Future<Response>> calls;
  const std::vector<std::string> paths = {"/api/health", "/api/account/info", "/api/domain-config", "/api/site-base",
                                          "/site.webmanifest"};
  for (int i = 0; i < 40; ++i) calls.push_back(client.get(apiUrl(paths[static_cast<std::size_t>(i) % paths.size()])));
  ASSERT_TRUE(pumpUntil([&] { return std::all_of(calls.begin(), calls.end(), [](const auto& f) { return f.isReady(); }); }));
  for (const auto& f : calls) {
    ASSERT_FALSE(f.hasError()) << async::describe(f.error());
    EXPECT_EQ(f.value().statusCode, 200);
  }
  EXPECT_EQ(calls[4].value().data["short_name"], "Korvel");
  EXPECT_EQ(server->requests().size(), 40u);
  EXPECT_LE(server->connectionCount(), 40);
}

TEST_F(CurlHttpAdapterTest, AnAnswerPastItsBoundFailsAndStopsTheTransfer) {
  // 5 MiB of JSON text: past the default bound of 4 MiB.
  const std::string big = "\"" + std::string(5 << 20, 'x') + "\"";
  server->setRoute("GET", "/big", big);
  struct Case {
    const char* name;
    backend::RouteFault fault;  // dripping sends the body chunked, without a Content-Length
    std::optional<std::size_t> bound;
    bool answers;
  };
  const Case cases[] = {
      {"announced length past the default bound", {}, std::nullopt, false},
      {"streamed body past the default bound", {.dripPieces = 4}, std::nullopt, false},
      {"announced length past a call's bound", {}, big.size() - 1, false},
      {"streamed body past a call's bound", {.dripPieces = 4}, big.size() - 1, false},
      {"a body of exactly the bound", {}, big.size(), true},
      {"a streamed body of exactly the bound", {.dripPieces = 4}, big.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->clearFaults();
    server->setFault("GET", "/big", c.fault);
    auto call = client.get(apiUrl("/big"), Options{.maxResponseBytes = c.bound});
    if (c.answers) {
      EXPECT_EQ(answerOf(call).body.size(), big.size());
      continue;
    }
    HttpException e = failureOf(call);
    EXPECT_EQ(e.kind(), FailureKind::other);
    EXPECT_EQ(e.cause(), FailureCause::responseTooLarge);
    EXPECT_FALSE(e.response().has_value());
    EXPECT_LT(std::string(e.what()).size(), 200u) << "the failure carries no body";
  }
  // A stopped transfer closes its connection; the next request is answered as usual.
  EXPECT_EQ(answerOf(client.get(apiUrl("/api/health"))).statusCode, 200);
}

TEST_F(CurlHttpAdapterTest, RootsAreReadOnceAndARootAddedLaterAppliesToLaterConnections) {
  auto later = std::make_shared<SecurityContext>(false);
  CurlAdapterSettings s;
  s.security = later;
  s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address};
  auto fresh = std::make_shared<CurlHttpAdapter>(executor, std::move(s));
  client.setAdapter(fresh);
  EXPECT_EQ(failureOf(client.get(apiUrl("/api/health"))).kind(), FailureKind::badCertificate);

  later->addTrustedCertificatesPem(server->caCertificatePem());
  for (int i = 0; i < 3; ++i) {
    fresh->dropPooledConnections();  // a new connection each time
    EXPECT_EQ(answerOf(client.get(apiUrl("/api/health"))).statusCode, 200);
  }
  EXPECT_EQ(later->trustStoreBuilds(), 2) << "once before the root came, once after";
}

// Reading the roots (the system's bundle is tens of milliseconds) stalled the executor inside
// the first handshake; they are read on a worker while the request waits.
TEST_F(CurlHttpAdapterTest, TheRootsAreReadOffTheExecutorThreadWhileTheRequestWaits) {
  ASSERT_FALSE(security->trustStoreReady());
  EXPECT_EQ(answerOf(client.get(apiUrl("/api/health"))).statusCode, 200);
  EXPECT_EQ(security->trustStoreBuilds(), 1);
  EXPECT_NE(security->trustStoreBuildThread(), std::this_thread::get_id());

  // A root added later is read off the executor's thread too, before the next connection.
  security->addTrustedCertificatesPem(backend::TestCa::selfSigned({.dnsNames = {"later.test"}}).certificatePem);
  adapter->dropPooledConnections();
  EXPECT_EQ(answerOf(client.get(apiUrl("/api/health"))).statusCode, 200);
  EXPECT_EQ(security->trustStoreBuilds(), 2);
  EXPECT_NE(security->trustStoreBuildThread(), std::this_thread::get_id());
}

// A request cancelled, or an adapter closed, while the roots are read ends without starting.
TEST_F(CurlHttpAdapterTest, ARequestEndedWhileTheRootsAreReadNeverStarts) {
  async::CancelToken cancel;
  auto cancelled = client.get(apiUrl("/api/health"), {}, cancel);
  cancel.cancel("caller left");
  EXPECT_EQ(failureOf(cancelled).kind(), FailureKind::cancelled);

  auto other = std::make_shared<SecurityContext>(false);
  CurlAdapterSettings s;
  s.security = other;
  s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address};
  auto closing = std::make_shared<CurlHttpAdapter>(executor, std::move(s));
  client.setAdapter(closing);
  auto closed = client.get(apiUrl("/api/health"));
  closing->close(true);
  EXPECT_EQ(failureOf(closed).kind(), FailureKind::other);
  EXPECT_EQ(server->requestCount("GET", "/health"), 0u);
  EXPECT_EQ(closing->inFlight(), 0u);
}

TEST_F(CurlHttpAdapterTest, AResumedSessionIsCheckedLikeANewOneAndFailsWhenThePinChanged) {
  auto pin = std::make_shared<std::vector<std::uint8_t>>(derOf(server->mirrorCertificatePem()));
  auto checks = std::make_shared<int>(0);
  auto pinned = makeAdapter([pin, checks](const PeerCertificate& c, const std::string&, int) {
    ++*checks;
    return c.der == *pin;
  });
  client.setAdapter(pinned);
  const std::string url = "https://" + kMirrorHost + "/__api/api/health";

  EXPECT_EQ(answerOf(client.get(url)).statusCode, 200);  // a full handshake
  pinned->dropPooledConnections();
  EXPECT_EQ(answerOf(client.get(url)).statusCode, 200);
  EXPECT_EQ(server->resumedConnectionCount(backend::ServerRole::mirror), 1) << "the second connection resumed";
  EXPECT_EQ(*checks, 2) << "the pin check ran on the resumed connection too";

  // The pin changes: the certificate the session was made with no longer passes.
  *pin = derOf(backend::TestCa::selfSigned({.dnsNames = {kMirrorHost}}).certificatePem);
  pinned->dropPooledConnections();
  HttpException e = failureOf(client.get(url));
  EXPECT_EQ(e.kind(), FailureKind::badCertificate);
  EXPECT_NE(e.transportError().message.find("resumed session"), std::string::npos) << e.transportError().message;
  EXPECT_EQ(*checks, 3);
  EXPECT_EQ(server->requestCount("GET", "/health"), 2u) << "nothing was sent on it";

  // The refused session is not offered again: a full handshake meets the same refusal.
  HttpException again = failureOf(client.get(url));
  EXPECT_EQ(again.kind(), FailureKind::badCertificate);
  EXPECT_EQ(again.transportError().message.find("resumed session"), std::string::npos) << again.transportError().message;
  EXPECT_EQ(server->requestCount("GET", "/health"), 2u);
}

}  // namespace
}  // namespace korvel::toolkit::http
