/*
 * Runs two TLS servers on their own threads and answers every request from a table of JSON
 * fixtures, then from computed backends, then with a 404. The handshake callback counts the
 * connection and notes its descriptor; the worker thread then passes each request to Impl::handle,
 * which records it, finds the answer and applies a fault if one is set. Routes, faults, recorded
 * requests and the stop flag share one mutex, while connection counters and the certificate switch
 * are atomic. Start builds the backends and certificates before it opens a port, because handlers
 * read them without a lock.
 */
#include "testing/backend/backend_server.h"

#include "lib/time/http_date.h"
#include "lib/time/system_clock.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/ascii_case.h"
#include "testing/backend/draxo_feature_routes.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/backend/free_vpn_backend.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/backend/core/fixture_file.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/server_settings_routes.h"
#include "testing/backend/service_api/service_configurations.h"
#include "testing/backend/core/test_ca.h"

namespace korvel::testing::backend {

namespace {

// The connection the calling server thread is serving: set in the TLS handshake, read by a
// handler that must cut the connection. The server serves one connection per thread.
thread_local int tlConnectionFd = -1;

// Whether the account owns one of its services: a seat in someone else's service, a company
// seat and a free or test-drive service are not its own.
bool ownsService(ServiceApiState& state) {
  // The lock is held for the whole walk because services() hands out the shared state's own list
  // against it.
  auto lock = lockState(state);
  for (const json::Json& service : state.services(lock)) {
    if (!service.is_object()) continue;
    const json::Json* access = json::presentMember(service, "access");
    // A service without an "access" member counts as owned; one whose value is anything but the
    // string "owner" is skipped.
    if (access != nullptr && !(access->is_string() && access->get<std::string>() == "owner")) continue;
    const json::Json* id = json::presentMember(service, "id");
    // An id may be a string or another JSON value: the number 42 becomes the text "42", so the
    // prefix test below works on both. A missing id becomes empty text and does not count.
    const std::string text = id == nullptr ? "" : (id->is_string() ? id->get<std::string>() : id->dump());
    if (!text.empty() && !text.starts_with("free:") && !text.starts_with("nopay:")) return true;
  }
  return false;
}

std::string compact(const json::Json& value) { return compactJson(value); }

// The body is kept as finished text, so a request only copies it and never reads a fixture or
// serializes JSON.
struct Route {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // JSON text
};

// One TLS server with what its handshake callback needs.
struct Side {
  ServerRole role;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  // Counted when the client hello arrives, so a handshake the client then gives up, for example
  // over a bad certificate, is included.
  std::atomic<int> connections{0};
  std::atomic<int> resumed{0};
  std::atomic<bool> wrongCertificate{false};
  X509* wrongCert = nullptr;
  EVP_PKEY* wrongKey = nullptr;

  // Both free functions accept null, so a side that never started can be destroyed too.
  ~Side() {
    X509_free(wrongCert);
    EVP_PKEY_free(wrongKey);
  }
};

// The side a connection belongs to, for the handshake's end.
int sideIndex() {
  // OpenSSL hands out a new slot on each call, so the index is taken once for the process; both
  // callbacks must use the same slot to find the side again.
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// OpenSSL calls this at many points of a handshake; only the finished one counts, and only when it
// reused a session. This callback gets no argument of its own, so the side comes from the slot
// that onClientHello filled earlier on the same connection.
void onHandshakeInfo(const SSL* ssl, int where, int /*ret*/) {
  if ((where & SSL_CB_HANDSHAKE_DONE) == 0 || SSL_session_reused(ssl) != 1) return;
  if (auto* side = static_cast<Side*>(SSL_get_ex_data(ssl, sideIndex()))) side->resumed.fetch_add(1);
}

// Runs before the server has chosen its certificate, which is why a swap here still takes effect
// in this handshake. It changes this one connection only; the context keeps its usual certificate
// for the others.
int onClientHello(SSL* ssl, int*, void* arg) {
  auto* side = static_cast<Side*>(arg);
  side->connections.fetch_add(1);
  SSL_set_ex_data(ssl, sideIndex(), side);
  tlConnectionFd = SSL_get_fd(ssl);
  if (side->wrongCertificate.load() && side->wrongCert != nullptr) {
    // The certificate goes first: OpenSSL refuses a key that does not match the certificate
    // already in place. Both calls take their own reference, so the side keeps its pair for later
    // connections.
    SSL_use_certificate(ssl, side->wrongCert);
    SSL_use_PrivateKey(ssl, side->wrongKey);
  }
  return SSL_CLIENT_HELLO_SUCCESS;
}

// The BIO reads the caller's bytes in place without copying them. The caller owns the result and
// frees it with X509_free; text that holds no readable certificate gives null.
X509* readCert(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  return PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
}

// As readCert, but the result is freed with EVP_PKEY_free.
EVP_PKEY* readKey(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  return PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
}

}  // namespace

// Gives the first recorded value when a header occurs more than once. A missing header and an
// empty one both give empty text.
std::string ReceivedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (text::equalsIgnoringAsciiCase(n, name)) return v;
  }
  return "";
}

// Unlike header names, query names must match in case. Empty text may mean a missing or an empty
// value; hasQuery() tells them apart.
std::string ReceivedRequest::queryValue(const std::string& name) const {
  for (const auto& [n, v] : query) {
    if (n == name) return v;
  }
  return "";
}

bool ReceivedRequest::hasQuery(const std::string& name) const {
  return std::any_of(query.begin(), query.end(), [&](const auto& p) { return p.first == name; });
}

struct BackendServer::Impl {
  BackendSettings settings;
  std::string caPem, caPath, mirrorPem;
  KeyPair leaf, mirror, wrong;
  std::optional<TestCa> authority;
  Side main{ServerRole::main, {}, {}, 0, {0}, {0}, {false}, nullptr, nullptr};
  Side mirrorSide{ServerRole::mirror, {}, {}, 0, {0}, {0}, {false}, nullptr, nullptr};

  // Guards the routes, faults, recorded requests and stop flag, and serves the condition variable
  // as well. It is not held while an answer is computed, so one slow backend call does not block
  // the other workers here.
  mutable std::mutex mutex;
  std::condition_variable stopping;  // wakes delayed answers when the server stops
  bool stopRequested = false;
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::map<std::pair<std::string, std::string>, RouteFault> faults;
  std::vector<ReceivedRequest> received;
  bool started = false;
  // Empty when the settings name the output folder; the destructor then leaves that folder alone.
  std::filesystem::path ownedDir;  // a temp folder made here, removed with the server
  // The routes whose answers are computed; made at start from the fixtures.
  std::unique_ptr<FreeVpnBackend> freeVpn;
  std::unique_ptr<NopayBackend> nopay;
  std::unique_ptr<ServiceConfigurations> configurations;
  std::unique_ptr<DraxoFeatureRoutes> draxoFeatures;
  std::unique_ptr<DraxoEnrollmentBackend> draxoEnrollment;
  std::unique_ptr<ServiceApi> serviceApi;

  // Fixtures are read once, at start, so a file edited later shows only after another start. A
  // table entry replaces a route of the same method and path that setRoute() added before.
  void loadRoutes() {
    const std::filesystem::path dir = settings.fixturesDir;
    const json::Json table = readJsonFile(dir / "routes.json");
    if (!table.is_object() || !table.contains("routes") || !table["routes"].is_array()) {
      throw BackendError("routes.json is not a route table");
    }
    for (const auto& entry : table["routes"]) {
      Route r;
      r.status = entry.value("status", 200);
      if (entry.contains("headers")) {
        for (const auto& [name, value] : entry["headers"].items()) r.headers.emplace_back(name, value.get<std::string>());
      }
      r.body = compact(readFixture(settings, entry.at("fixture").get<std::string>()));
      routes[{entry.at("method").get<std::string>(), entry.at("path").get<std::string>()}] = std::move(r);
    }
  }

  std::string routeOf(const std::string& path) const {
    const std::string bare = path.substr(0, path.find('?'));
    for (const std::string& base : settings.basePaths) {
      // The slash after the base keeps whole segments together: with base "/api/v1",
      // "/api/v1/account" becomes "/account", while "/api/v10/account" stays as it is. A path
      // equal to the base is not cut either, as nothing would be left.
      if (bare.size() > base.size() && bare.compare(0, base.size(), base) == 0 && bare[base.size()] == '/') {
        return bare.substr(base.size());
      }
    }
    return bare;
  }

  void handle(ServerRole role, const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest seen;
    seen.server = role;
    seen.method = req.method;
    seen.path = req.path;
    seen.route = routeOf(req.path);
    for (const auto& [n, v] : req.headers) seen.headers.emplace_back(n, v);
    for (const auto& [n, v] : req.params) seen.query.emplace_back(n, v);
    seen.body = req.body;
    seen.remotePort = req.remote_port;

    std::optional<Route> route;
    std::optional<RouteFault> fault;
    {
      // Route and fault are copied out, so the lock can be dropped before a delay and a test may
      // change or clear them meanwhile. The request is recorded first, so one that is then delayed
      // or cut off still counts.
      std::lock_guard lock(mutex);
      received.push_back(seen);
      if (auto it = routes.find({seen.method, seen.route}); it != routes.end()) route = it->second;
      if (auto it = faults.find({seen.method, seen.route}); it != faults.end()) {
        fault = it->second;
        // With times at 2, the first request leaves 1, the second reaches 0 and removes the fault,
        // and the third is answered normally. A count that starts at zero is never lowered, so
        // that fault stays until clearFaults() or a replacement.
        if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
      }
    }
    if (fault && fault->delay.count() > 0) {
      std::unique_lock lock(mutex);
      // The wait releases the mutex and ends early on a stop, so joining the workers does not take
      // the full delay.
      stopping.wait_for(lock, fault->delay, [this] { return stopRequested; });
    }
    if (fault && fault->dropConnection) {
      // Shuts the socket down without closing it, because the server still owns the descriptor and
      // closes it itself. The client sees the connection end; the status below only fills in a
      // response that can no longer be sent.
      if (tlConnectionFd >= 0) ::shutdown(tlConnectionFd, SHUT_RDWR);
      res.status = 500;
      return;
    }
    int status = 404;
    std::string contentType = "application/json";
    std::string body = compact({{"status", "error"}, {"message", "No such route"}, {"error_code", "not_found"}});
    // A table route wins over a computed one, so setRoute() can replace a computed answer, and the
    // backends then never see the request.
    if (route) {
      status = route->status;
      body = route->body;
    } else if (std::optional<BackendAnswer> computed = compute(seen)) {
      status = computed->status;
      body = computed->rawBody ? *computed->rawBody : compact(computed->body);
      contentType = computed->contentType;
      for (const auto& [n, v] : computed->headers) res.set_header(n, v);
    }
    if (route) {
      for (const auto& [n, v] : route->headers) res.set_header(n, v);
    }
    // As an origin server with a clock does: every answer carries its date, unless the route
    // gives one of its own.
    if (!res.has_header("Date")) res.set_header("Date", time::formatHttpDate(time::SystemClock::instance().wallNow()));
    // Faults are applied to a finished answer, so a computed backend has already changed its state
    // even when the client is shown an error.
    if (fault) {
      if (fault->status) status = *fault->status;
      // A refusal code replaces the body but not the status: without a status in the fault, the
      // refusal goes out with the answer's own, such as 200. A status alone gives a generic error
      // body.
      if (!fault->refusalCode.empty()) {
        body = compact({{"status", "error"}, {"message", fault->refusalMessage}, {"error_code", fault->refusalCode}});
      } else if (fault->status) {
        body = compact({{"status", "error"}, {"message", "Test backend fault " + std::to_string(status)}});
      }
      // Cookies are added beside those the answer already has, one header line each.
      for (const std::string& cookie : fault->setCookies) res.headers.emplace("Set-Cookie", cookie);
      // A fault's header replaces the answer's own ("Date" included).
      for (const auto& [n, v] : fault->headers) {
        // Removes every value of that name, so if a fault lists the same header twice, only the
        // last one is sent.
        res.headers.erase(n);
        res.set_header(n, v);
      }
      // Spaces go in before the last character, so JSON stays valid: {"a":1} with three bytes of
      // padding becomes {"a":1   }. An empty body is skipped because its size minus one would wrap
      // around.
      if (fault->paddingBytes > 0 && !body.empty()) body.insert(body.size() - 1, fault->paddingBytes, ' ');
    }
    res.status = status;
    // A 204 or 304 has no body: bytes after its headers would be read as the next answer.
    if (status == 204 || status == 304) return;
    if (fault && fault->dripPieces > 0) {
      drip(res, body, fault->dripPieces, fault->dripPause);
      return;
    }
    res.set_content(body, contentType);
  }

  // The answer of a computed route, or none.
  std::optional<BackendAnswer> compute(const ReceivedRequest& request) {
    // The first backend to return an answer ends the search, so the order decides who serves a
    // path that two of them know. An empty result means the request is not theirs and passes it
    // on.
    if (serviceApi) {
      if (auto answer = serviceApi->answer(request)) return answer;
    }
    if (freeVpn) {
      if (auto answer = freeVpn->answer(request)) return answer;
    }
    if (nopay) {
      if (auto answer = nopay->answer(request)) return answer;
    }
    if (draxoFeatures) {
      if (auto answer = draxoFeatures->answer(request)) return answer;
    }
    if (draxoEnrollment) {
      if (auto answer = draxoEnrollment->answer(request)) return answer;
    }
    if (configurations) return configurations->answer(request);
    return std::nullopt;
  }

  // An answer in pieces with pauses between them; a type the server does not compress, so
  // each piece reaches the client when it is written.
  void drip(httplib::Response& res, const std::string& body, int pieces, std::chrono::milliseconds pause) {
    // The provider runs after handle() has returned, so the pieces and the position live in shared
    // storage that the callback keeps alive.
    auto parts = std::make_shared<std::vector<std::string>>();
    // Rounds up, so there are never more pieces than asked for: 10 bytes in 4 pieces gives 3, 3, 3
    // and 1, while 5 bytes in 4 gives 2, 2 and 1. The piece count must be above zero, which the
    // caller checks.
    const std::size_t size = std::max<std::size_t>(1, (body.size() + static_cast<std::size_t>(pieces) - 1) /
                                                          static_cast<std::size_t>(pieces));
    for (std::size_t at = 0; at < body.size(); at += size) parts->push_back(body.substr(at, size));
    auto next = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider("application/octet-stream", [this, parts, next, pause](size_t, httplib::DataSink& sink) {
      // The first piece goes out at once; each later call waits first, including the one that ends
      // the answer. Returning false on a stop breaks the answer off, so the worker is free to be
      // joined.
      if (*next > 0) {
        std::unique_lock lock(mutex);
        if (stopping.wait_for(lock, pause, [this] { return stopRequested; })) return false;
      }
      if (*next >= parts->size()) {
        sink.done();
        return true;
      }
      const std::string& part = (*parts)[(*next)++];
      return sink.write(part.data(), part.size());
    });
  }

  // Sets up one server completely, binds it and only then starts its thread, so the port is known
  // before the first connection is accepted. A requested port of 0 lets the system choose a free
  // one.
  void startSide(Side& side, const KeyPair& keys, int port) {
    X509* cert = readCert(keys.certificatePem);
    EVP_PKEY* key = readKey(keys.privateKeyPem);
    if (cert == nullptr || key == nullptr) throw BackendError("cannot read the server certificate");
    side.server = std::make_unique<httplib::SSLServer>(cert, key);
    // The server's context holds its own references by now, so the local ones are released.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!side.server->is_valid()) throw BackendError("the TLS server could not be set up");
    side.wrongCert = readCert(wrong.certificatePem);
    side.wrongKey = readKey(wrong.privateKeyPem);
    // The context keeps this bare pointer, so the side must stay at the same address for as long
    // as its server exists.
    SSL_CTX_set_client_hello_cb(side.server->ssl_context(), onClientHello, &side);
    SSL_CTX_set_info_callback(side.server->ssl_context(), onHandshakeInfo);
    const int threads = settings.workerThreads;
    // The server takes ownership of the pool. A worker stays with its connection while that is
    // kept alive, so the thread count limits how many connections are served at once.
    side.server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    side.server->set_keep_alive_max_count(1000);
    side.server->set_payload_max_length(kMaxRequestBodyBytes);
    side.server->set_keep_alive_timeout(2);
    side.server->set_read_timeout(30, 0);
    side.server->set_write_timeout(30, 0);
    const ServerRole role = side.role;
    auto handler = [this, role](const httplib::Request& req, httplib::Response& res) { handle(role, req, res); };
    // The patterns match every path, so handle() alone decides what is unknown and also records
    // requests that end in a 404.
    side.server->Get(".*", handler);
    side.server->Post(".*", handler);
    side.server->Put(".*", handler);
    side.server->Patch(".*", handler);
    side.server->Delete(".*", handler);
    side.server->Options(".*", handler);
    if (port == 0) {
      side.port = side.server->bind_to_any_port(settings.bindAddress);
    } else {
      // A failed bind is turned into -1, so the check below covers both ways of binding.
      side.port = side.server->bind_to_port(settings.bindAddress, port) ? port : -1;
    }
    if (side.port <= 0) {
      throw BackendError("cannot listen on " + settings.bindAddress + ":" + std::to_string(port));
    }
    httplib::SSLServer* server = side.server.get();
    side.thread = std::thread([server] { server->listen_after_bind(); });
    // A stop() that comes before the loop runs does nothing and leaves the loop blocked in
    // accept forever: the side counts as started once its loop runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server->is_running()) {
      if (std::chrono::steady_clock::now() >= until) throw BackendError("the TLS server's loop did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The thread uses the server through a bare pointer, so the loop is stopped and joined before
  // the server is destroyed. The checks let this run on a side that was only partly set up. Port
  // and counters keep their values.
  void stopSide(Side& side) {
    if (side.server) side.server->stop();
    if (side.thread.joinable()) side.thread.join();
    side.server.reset();
  }
};

BackendServer::BackendServer(BackendSettings settings) : _impl(std::make_unique<Impl>()) {
  _impl->settings = std::move(settings);
}

BackendServer::~BackendServer() {
  stop();
  if (!_impl->ownedDir.empty()) {
    // The error code form does not throw, so a folder that cannot be removed does not end the
    // process from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_impl->ownedDir, ignored);
  }
}

void BackendServer::start() {
  if (_impl->started) return;
  // A client that goes away mid-answer must fail the server's write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  Impl& s = *_impl;
  // One start day for every date of the story, whatever the clock reads later.
  if (!s.settings.storyStartDay) s.settings.storyStartDay = StoryDates(s.settings).start();
  s.loadRoutes();
  s.freeVpn = std::make_unique<FreeVpnBackend>(s.settings);
  s.nopay = std::make_unique<NopayBackend>(s.settings);
  s.configurations = std::make_unique<ServiceConfigurations>(s.settings.fixturesDir);
  s.draxoFeatures = std::make_unique<DraxoFeatureRoutes>(s.settings);
  s.serviceApi = std::make_unique<ServiceApi>(s.settings);
  // The callbacks hold bare pointers to backends owned by the same Impl. They ask for the current
  // state on each call, so a change a test makes to the account's services is seen at once.
  s.nopay->setOwnsService([api = s.serviceApi.get()] { return ownsService(api->state()); });
  s.draxoEnrollment = std::make_unique<DraxoEnrollmentBackend>(s.settings, *s.configurations);
  // The revision call describes the profiles the enrollment hands out.
  s.draxoFeatures->setIssuedRevision(
      [enrollment = s.draxoEnrollment.get()](const std::string& serviceId) { return enrollment->issuedRevision(serviceId); });
  // A profile may name a port the service's saved port plan added for Draxo.
  s.draxoEnrollment->setServedPorts([api = s.serviceApi.get()](const std::string& serviceId) {
    return ServerSettingsRoutes::draxoExtraPorts(api->state(), serviceId);
  });
  // Each start makes a new authority, so after a restart a client has to load the certificate
  // again.
  TestCa ca("Korvel test authority");
  CertificateRequest leafRequest;
  leafRequest.dnsNames = s.settings.hostNames;
  // The bind address is in the leaf too, so a client that connects by address rather than by host
  // name can verify it.
  leafRequest.ipAddresses = {s.settings.bindAddress};
  s.leaf = ca.issue(leafRequest);
  CertificateRequest mirrorRequest;
  mirrorRequest.dnsNames = s.settings.mirrorHostNames;
  s.mirror = TestCa::selfSigned(mirrorRequest);
  CertificateRequest wrongRequest;
  // This certificate fails a client's check twice: the name is not one the client asks for, and
  // being self-signed it does not chain to the test authority.
  wrongRequest.dnsNames = {"wrong-host.invalid"};
  s.wrong = TestCa::selfSigned(wrongRequest);
  s.caPem = ca.authority().certificatePem;
  s.authority = ca;
  s.mirrorPem = s.mirror.certificatePem;

  std::filesystem::path dir = s.settings.outputDir;
  if (dir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-backend-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X characters, so it needs a modifiable
    // string, which then holds the path.
    if (mkdtemp(pattern.data()) == nullptr) throw BackendError("cannot make a temp folder");
    dir = pattern;
    s.ownedDir = dir;
  }
  std::filesystem::create_directories(dir);
  s.caPath = (dir / "test-ca.pem").string();
  // The temporary stream closes at the end of the statement, so the file is written out before
  // either server runs.
  std::ofstream(s.caPath) << s.caPem;

  s.startSide(s.main, s.leaf, s.settings.port);
  try {
    s.startSide(s.mirrorSide, s.mirror, s.settings.mirrorPort);
  } catch (...) {
    // The main server already runs here, and stop() does nothing until started is set, so it has
    // to be taken down by hand before the error goes on.
    s.stopSide(s.main);
    throw;
  }
  s.started = true;
  std::lock_guard lock(s.mutex);
  // Clears what an earlier stop() left set; otherwise delays and paused answers would end at once.
  s.stopRequested = false;
}

void BackendServer::stop() {
  if (!_impl->started) return;
  {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between testing the
    // flag and going to sleep. The notification must come before the sides are stopped, since
    // stopSide() joins threads that may still be waiting.
    std::lock_guard lock(_impl->mutex);
    _impl->stopRequested = true;
  }
  _impl->stopping.notify_all();
  _impl->stopSide(_impl->main);
  _impl->stopSide(_impl->mirrorSide);
  _impl->started = false;
}

const BackendSettings& BackendServer::settings() const { return _impl->settings; }
int BackendServer::port() const { return _impl->main.port; }
int BackendServer::mirrorPort() const { return _impl->mirrorSide.port; }
const std::string& BackendServer::caCertificatePem() const { return _impl->caPem; }
const std::string& BackendServer::caCertificatePath() const { return _impl->caPath; }
const std::string& BackendServer::mirrorCertificatePem() const { return _impl->mirrorPem; }

KeyPair BackendServer::issueCertificate(const CertificateRequest& request) const {
  if (!_impl->authority) throw BackendError("the backend has not started");
  return _impl->authority->issue(request);
}

std::vector<std::string> BackendServer::routes() const {
  std::lock_guard lock(_impl->mutex);
  std::vector<std::string> out;
  // Lists only the table's routes, sorted by method and then path; computed routes do not appear.
  for (const auto& [key, route] : _impl->routes) out.push_back(key.first + " " + key.second);
  return out;
}

void BackendServer::setRoute(const std::string& method, const std::string& path, const std::string& jsonBody,
                             int status, std::vector<std::pair<std::string, std::string>> headers) {
  // The text is parsed and written out again, so the client gets compact JSON, not the caller's
  // spacing. The path must be given without an API base or query, as handle() looks it up in that
  // form.
  auto body = json::parseStrict(jsonBody);
  if (!body.ok()) throw BackendError("route body is not JSON");
  std::lock_guard lock(_impl->mutex);
  _impl->routes[{method, path}] = Route{status, std::move(headers), compact(*body)};
}

void BackendServer::setFault(const std::string& method, const std::string& route, RouteFault fault) {
  std::lock_guard lock(_impl->mutex);
  // A second fault for the same method and route replaces the first, with its own count. The route
  // may be a computed one, since faults are looked up separately from the table.
  _impl->faults[{method, route}] = std::move(fault);
}

void BackendServer::clearFaults() {
  std::lock_guard lock(_impl->mutex);
  _impl->faults.clear();
}

// Affects the main server only, from the next client hello on; connections already open keep their
// certificate.
void BackendServer::setServeWrongCertificate(bool on) { _impl->main.wrongCertificate.store(on); }

FreeVpnBackend& BackendServer::freeVpn() {
  // The reference stays valid until the next start(), which replaces the object; stop() leaves it
  // in place. The accessors below work the same way.
  if (!_impl->freeVpn) throw BackendError("the backend has not started");
  return *_impl->freeVpn;
}

NopayBackend& BackendServer::nopay() {
  if (!_impl->nopay) throw BackendError("the backend has not started");
  return *_impl->nopay;
}

ServiceApi& BackendServer::serviceApi() {
  if (!_impl->serviceApi) throw BackendError("the backend has not started");
  return *_impl->serviceApi;
}

DraxoFeatureRoutes& BackendServer::draxoFeatures() {
  if (!_impl->draxoFeatures) throw BackendError("the backend has not started");
  return *_impl->draxoFeatures;
}

DraxoEnrollmentBackend& BackendServer::draxoEnrollment() {
  if (!_impl->draxoEnrollment) throw BackendError("the backend has not started");
  return *_impl->draxoEnrollment;
}

std::string BackendServer::draxoTrustRoots() const {
  return DraxoProfileSigner(_impl->settings.draxoProfileKeyId, _impl->settings.draxoProfileSeed,
                            _impl->settings.draxoProfileContext)
      .trustRoots();
}

int BackendServer::connectionCount(ServerRole server) const {
  return (server == ServerRole::main ? _impl->main : _impl->mirrorSide).connections.load();
}

int BackendServer::resumedConnectionCount(ServerRole server) const {
  return (server == ServerRole::main ? _impl->main : _impl->mirrorSide).resumed.load();
}

std::vector<ReceivedRequest> BackendServer::requests() const {
  std::lock_guard lock(_impl->mutex);
  // Returns a copy, so the caller can read it while new requests arrive.
  return _impl->received;
}

std::size_t BackendServer::requestCount(const std::string& method, const std::string& route) const {
  std::lock_guard lock(_impl->mutex);
  std::size_t n = 0;
  for (const auto& r : _impl->received) n += (r.method == method && r.route == route) ? 1 : 0;
  return n;
}

std::optional<ReceivedRequest> BackendServer::lastRequest(const std::string& method, const std::string& route) const {
  std::lock_guard lock(_impl->mutex);
  // Searches from the newest entry back. The route is compared without its API base, so the same
  // call under two bases counts as one route.
  for (auto r = _impl->received.rbegin(); r != _impl->received.rend(); ++r) {
    if (r->method == method && r->route == route) return *r;
  }
  return std::nullopt;
}

void BackendServer::clearRequests() {
  std::lock_guard lock(_impl->mutex);
  // Empties only the request log; connection counts go on from where they were.
  _impl->received.clear();
}

}  // namespace korvel::testing::backend
