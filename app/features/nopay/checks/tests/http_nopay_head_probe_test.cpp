// The probe over the toolkit's HTTP client against loopback web sites (plain HTTP, HTTPS
// with a certificate of a trusted test authority, HTTPS with a certificate nobody trusts, a
// closed port, a listener that never answers): which statuses pass, which failure code each
// failure reads as, and the speed measurement. Real time; the waits are safety bounds.

#include "app/features/nopay/checks/http_nopay_head_probe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/toolkit/ui/backend/gui_application.h"
#include "testing/backend/core/test_ca.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;

// 8u << 20 is 8,388,608 bytes, the largest body a ?bytes= value can make the server allocate.
constexpr std::size_t kMaxBytes = 8u << 20;

// Every path: status from ?s= (default 204 at "/generate_204", else 200; a Location for
// 3xx), after ?wait= milliseconds, with ?bytes= bytes of body.
void answer(const httplib::Request& request, httplib::Response& response) {
  // The defaults are what the probe accepts for each path, so a URL without ?s= is a passing case.
  int status = request.path == "/generate_204" ? 204 : 200;
  if (request.has_param("s")) status = std::stoi(request.get_param_value("s"));
  // The sleep holds up only the server thread handling this request, not the test's event loop. It
  // comes before the response is filled in, so the client gets no status until it ends.
  if (request.has_param("wait")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.get_param_value("wait"))));
  }
  response.status = status;
  // The redirect leads to an address that answers 200. A client that followed it would report a
  // pass, which is how the 3xx cases notice a followed redirect.
  if (status >= 300 && status < 400) response.set_header("Location", "/?s=200");
  if (request.has_param("bytes")) {
    const std::size_t n = std::min<std::size_t>(std::stoull(request.get_param_value("bytes")), kMaxBytes);
    response.set_content(std::string(n, 'x'), "application/octet-stream");
  }
}

// A loopback web server with its own thread. The factories return null when the certificate, key
// or port cannot be used, so a caller must check before asking for port().
class Site {
 public:
  // stop() makes the listening call return, and only then can the join finish. The join must come
  // before the members are destroyed, because the thread works on a raw pointer to the server. A
  // site that never bound has no thread, and joinable() skips it.
  ~Site() {
    if (_server) _server->stop();
    if (_thread.joinable()) _thread.join();
  }
  static std::unique_ptr<Site> plain(const std::string& address) { return listen(std::make_unique<httplib::Server>(), address); }
  static std::unique_ptr<Site> tls(const backend::KeyPair& pair, const std::string& address) {
    // The memory BIO reads the PEM text in place without copying it, so the key pair has to
    // outlive the parsing. Once parsed, the certificate no longer needs the BIO.
    BIO* certBio = BIO_new_mem_buf(pair.certificatePem.data(), static_cast<int>(pair.certificatePem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO* keyBio = BIO_new_mem_buf(pair.privateKeyPem.data(), static_cast<int>(pair.privateKeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    if (!cert || !key) return nullptr;
    auto server = std::make_unique<httplib::SSLServer>(cert, key);
    // OpenSSL's context takes its own reference to the certificate and the key, so these calls
    // release only the references made by the parsing above.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!server->is_valid()) return nullptr;
    return listen(std::move(server), address);
  }
  int port() const { return _port; }

 private:
  static std::unique_ptr<Site> listen(std::unique_ptr<httplib::Server> server, const std::string& address) {
    std::unique_ptr<Site> site(new Site());
    site->_server = std::move(server);
    site->_server->Get(".*", answer);
    // Binding happens before the thread starts, so the port number is known here and a failure can
    // be returned as null with no thread to clean up.
    site->_port = site->_server->bind_to_any_port(address);
    if (site->_port <= 0) return nullptr;
    httplib::Server* raw = site->_server.get();
    // The thread captures the server's address rather than the Site, so moving the unique_ptr out
    // of this function does not affect it. The loop after it waits until the server is really
    // running; otherwise an early stop() could come before there is anything to stop.
    site->_thread = std::thread([raw] { raw->listen_after_bind(); });
    while (!site->_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return site;
  }
  Site() = default;

  std::unique_ptr<httplib::Server> _server;
  std::thread _thread;
  int _port = 0;
};

// A listener that never accepts: a request is sent into the backlog and hears nothing.
class SilentListener {
 public:
  // sin_port stays 0 from the zeroed struct, so the system chooses a free port. When bind or
  // listen fails, port() remains 0 and the destructor still closes the descriptor.
  explicit SilentListener(const std::string& address) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_fd, 16) != 0) return;
    socklen_t len = sizeof a;
    // Only getsockname tells which port the system chose, and it arrives in network byte order.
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
  // The return value is read before the local listener is destroyed. Its destructor then closes
  // the socket, so a connection to that port is refused.
  SilentListener taken(address);
  return taken.port();
}

class HttpNopayHeadProbeTest : public ::testing::Test {
 protected:
  // The probe member already exists when this runs, and it was given the same shared security
  // context, so the authority is added to the object the probe holds. The authority issues the
  // certificate of tlsSite only; untrustedSite gets a self-signed one.
  void SetUp() override {
    try {
      backend::TestCa ca("probe sites authority");
      security->addTrustedCertificatesPem(ca.authority().certificatePem);
      plainSite = Site::plain(address);
      tlsSite = Site::tls(ca.issue({.ipAddresses = {address}}), address);
      untrustedSite = Site::tls(backend::TestCa::selfSigned({.ipAddresses = {address}}), address);
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("probe sites: ") + e.what());
    }
    // Site reports its failures as null rather than by throwing, so they need this check besides
    // the catch.
    if (!plainSite || !tlsSite || !untrustedSite) KORVEL_PEER_UNAVAILABLE("probe sites cannot listen on " + address);
  }

  std::string plainUrl(const std::string& rest) const { return "http://" + address + ":" + std::to_string(plainSite->port()) + rest; }
  std::string tlsUrl(const std::string& rest) const { return "https://" + address + ":" + std::to_string(tlsSite->port()) + rest; }

  // Runs the Qt event loop on this thread until the task is done. Blocking on the future instead
  // would stop the loop the coroutine needs in order to go on. The 30 s bound is far above the 3 s
  // limits of the probes, so it is reached only by a task that hangs.
  template <class T>
  T await(async::Task<T> task) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!task.future().isReady() && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_TRUE(task.future().isReady());
    return task.future().value();
  }

  const std::string address = korvel::testing::peerSetting("KORVEL_TEST_BACKEND_HOST", "127.0.0.1");
  // Member initializers run in declaration order: the application object must exist before the Qt
  // executor, and the executor must be current before a probe is started. The comma expression
  // only serves to make that call at this point.
  bool gui = (toolkit::ui::ensureGuiApplication(), true);
  async::QtExecutor executor;
  async::Executor::Scope scope{executor};
  std::shared_ptr<http::SecurityContext> security = std::make_shared<http::SecurityContext>(false);
  // Copies the shared pointer declared above, so security has to stay ahead of this member.
  HttpNopayHeadProbe probe{{}, http::CurlAdapterSettings{.security = security}};
  std::unique_ptr<Site> plainSite, tlsSite, untrustedSite;
};

TEST_F(HttpNopayHeadProbeTest, OnlyTheStatusATargetIsHeldToPasses) {
  struct Case {
    std::string pathAndQuery;
    std::optional<std::string> code;  // none: passes
  };
  const std::vector<Case> cases = {
      {"/generate_204", std::nullopt},
      {"/generate_204?s=200", "http_2xx"},  // a portal page in place of the check
      {"/", std::nullopt},
      {"/?s=301", "http_3xx"},
      {"/?s=302", "http_3xx"},              // not followed, although its target would pass
      {"/?s=403", "http_4xx"},
      {"/?s=404", "http_4xx"},
      {"/?s=503", "http_5xx"},
  };
  // Every case runs over plain HTTP and over TLS, so the verdict has to depend on the status and
  // not on the scheme.
  for (const Case& c : cases) {
    for (const std::string& url : {plainUrl(c.pathAndQuery), tlsUrl(c.pathAndQuery)}) {
      const NopayHeadOutcome outcome = await(probe.head(url, 3s));
      EXPECT_EQ(outcome.ok, !c.code) << url;
      EXPECT_EQ(outcome.code, c.code) << url;
      // Staying under the 3 s limit shows that the outcome came from an answer and not from a
      // time-out.
      EXPECT_LT(outcome.ms, 3000) << url;
    }
  }
}

TEST_F(HttpNopayHeadProbeTest, FailuresReadAsTheirCodes) {
  // Has to live until the loop ends; once it closes, its port would refuse connections instead of
  // staying silent.
  SilentListener silent(address);
  const std::string slowPort = std::to_string(silent.port());
  struct Case {
    const char* name;
    std::string url;
    std::string code;
  };
  // The limit below is 400 ms. The late answer sleeps 1500 ms and so misses it by 1100 ms, while
  // the refused connection and the rejected certificate fail on their own before it.
  const std::vector<Case> cases = {
      {"a closed port", "http://" + address + ":" + std::to_string(closedPort(address)) + "/", "refused"},
      {"nobody answers", "http://" + address + ":" + slowPort + "/", "timeout"},
      {"the answer comes too late", plainUrl("/?wait=1500"), "timeout"},
      {"a certificate nobody trusts", "https://" + address + ":" + std::to_string(untrustedSite->port()) + "/", "tls"},
  };
  for (const Case& c : cases) {
    const NopayHeadOutcome outcome = await(probe.head(c.url, 400ms));
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.code, c.code) << c.name;
  }
}

TEST(HttpNopayHeadProbeCodes, TransportFailuresMapOntoTheCheckCodes) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    const char* code;
  };
  // Builds the exception without any network, so each combination of kind, cause, errno and text
  // can be tested by itself.
  auto transport = [](http::FailureKind kind, http::FailureCause cause, int osError, std::string message) {
    return std::make_exception_ptr(http::HttpException::transport(
        kind, nullptr, http::TransportError{.cause = cause, .osError = osError, .message = std::move(message)}));
  };
  using K = http::FailureKind;
  using F = http::FailureCause;
  // The rows show which evidence counts. A time-out kind is enough without a cause or text, and a
  // handshake cause gives "tls" even when the kind is other. With a plain socket cause, errno or
  // the message decides: ECONNREFUSED gives "refused", "getaddrinfo" gives "dns". The last row
  // says "refused" in its text but is no HTTP exception, so its text is not used.
  const std::vector<Case> cases = {
      {"connect time-out", transport(K::connectTimeout, F::socket, 0, "Connection timed out"), "timeout"},
      {"receive time-out", transport(K::receiveTimeout, F::none, 0, ""), "timeout"},
      {"a bounded wait", std::make_exception_ptr(async::TimeoutException(3s)), "timeout"},
      {"bad certificate", transport(K::badCertificate, F::tlsHandshake, 0, "certificate verify failed"), "tls"},
      {"handshake cut", transport(K::other, F::tlsHandshake, 0, "SSL_connect error"), "tls"},
      {"host lookup", transport(K::connectionError, F::hostLookup, 0, "Could not resolve host: a.test"), "dns"},
      {"lookup named in the text", transport(K::connectionError, F::socket, 0, "getaddrinfo: nodename nor servname"), "dns"},
      {"refused by errno", transport(K::connectionError, F::socket, ECONNREFUSED, "Failed to connect"), "refused"},
      {"reset", transport(K::other, F::socket, ECONNRESET, "Recv failure"), "reset"},
      {"socket time-out in the text", transport(K::other, F::socket, 0, "Operation timed out"), "timeout"},
      {"another socket error", transport(K::other, F::socket, EPIPE, "Send failure"), "other"},
      {"the peer broke HTTP", transport(K::other, F::httpProtocol, 0, "Empty reply from server"), "other"},
      {"not an HTTP failure", std::make_exception_ptr(std::runtime_error("refused")), "other"},
  };
  for (const Case& c : cases) EXPECT_EQ(HttpNopayHeadProbe::errorCode(c.error), c.code) << c.name;
}

TEST_F(HttpNopayHeadProbeTest, SpeedCountsTheBodyOfAnAcceptedAnswer) {
  // 3,000,000 bytes are 24 megabits. Even a transfer that took the full 3 s would come to 8
  // megabits per second, well clear of being cut to 0 in whole megabits.
  const std::optional<std::int64_t> mbps = await(probe.speed(plainUrl("/__down?bytes=3000000"), 3s));
  ASSERT_TRUE(mbps.has_value());
  EXPECT_GT(*mbps, 0);
  // The same body comes with status 403, so the status alone must turn the measurement into none.
  EXPECT_EQ(await(probe.speed(plainUrl("/__down?bytes=3000000&s=403"), 3s)), std::nullopt) << "a block page";
  EXPECT_EQ(await(probe.speed("http://" + address + ":" + std::to_string(closedPort(address)) + "/", 1s)), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
