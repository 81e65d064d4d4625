/*
 * Runs an httplib TLS server on a background thread and turns each request into a plain exchange
 * struct for one handler, whose reply is copied back. The constructor does all the setup in order:
 * load the key pair, configure the server, register the routes, bind, start the thread and wait
 * for its loop. The handler runs on the pool's worker threads, so calls to it can overlap and
 * state it shares needs its own locking.
 */
#include "testing/backend/nopay/https_listener.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <thread>

#include "lib/text/ascii_case.h"
#include "testing/backend/core/backend_error.h"

namespace korvel::testing::backend {

namespace {

// A missing name and an empty value both give "". With x=1 and x=2 in the pairs, "x" gives "1".
std::string firstOf(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name,
                    bool ignoreCase) {
  for (const auto& [n, v] : pairs) {
    if (ignoreCase ? text::equalsIgnoringAsciiCase(n, name) : n == name) return v;
  }
  return "";
}

}  // namespace

std::string NopayHttpExchange::header(const std::string& name) const { return firstOf(headers, name, true); }
std::string NopayHttpExchange::queryValue(const std::string& name) const { return firstOf(query, name, false); }

struct NopayHttpsListener::Impl {
  Settings settings;
  Handler handler;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
};

NopayHttpsListener::NopayHttpsListener(Settings settings, Handler handler) : _impl(std::make_unique<Impl>()) {
  _impl->settings = std::move(settings);
  _impl->handler = std::move(handler);
  // Refers to the stored settings, since the parameter has been moved from; the memory BIOs below
  // read these PEM strings in place.
  const KeyPair& keys = _impl->settings.certificate;
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(
      BIO_new_mem_buf(keys.certificatePem.data(), static_cast<int>(keys.certificatePem.size())), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
      BIO_new_mem_buf(keys.privateKeyPem.data(), static_cast<int>(keys.privateKeyPem.size())), BIO_free);
  X509* cert = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr);
  if (cert == nullptr || key == nullptr) {
    // One of the two may have loaded; both free functions accept null.
    X509_free(cert);
    EVP_PKEY_free(key);
    throw BackendError("the listener's certificate or key cannot be read");
  }
  _impl->server = std::make_unique<httplib::SSLServer>(cert, key);
  // The server's TLS context holds its own references, so these are released here.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!_impl->server->is_valid()) throw BackendError("the listener's TLS server could not be set up");
  const int threads = _impl->settings.workerThreads;
  _impl->server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  _impl->server->set_payload_max_length(_impl->settings.maxBodyBytes);
  // An idle kept-alive connection occupies a worker thread, so the wait is short.
  _impl->server->set_keep_alive_timeout(2);
  _impl->server->set_read_timeout(30, 0);
  _impl->server->set_write_timeout(30, 0);
  // The Impl stays at one heap address, so the routes can hold a raw pointer to it.
  Impl* impl = _impl.get();
  auto serve = [impl](const httplib::Request& req, httplib::Response& res) {
    NopayHttpExchange in;
    in.method = req.method;
    in.path = req.path;
    for (const auto& [n, v] : req.headers) in.headers.emplace_back(n, v);
    for (const auto& [n, v] : req.params) in.query.emplace_back(n, v);
    in.body = req.body;
    NopayHttpReply out = impl->handler(in);
    res.status = out.status;
    std::string type = "application/json";
    for (const auto& [n, v] : out.headers) {
      // Content-Type is held back because set_content writes that header itself.
      if (text::equalsIgnoringAsciiCase(n, "Content-Type")) {
        type = v;
      } else {
        res.set_header(n, v);
      }
    }
    // These statuses carry no body, so a handler's body and Content-Type are dropped.
    if (out.status == 204 || out.status == 304) return;
    res.set_content(out.body, type);
  };
  _impl->server->Get(".*", serve);
  _impl->server->Post(".*", serve);
  _impl->server->Put(".*", serve);
  _impl->server->Patch(".*", serve);
  _impl->server->Delete(".*", serve);
  const std::string& bind = _impl->settings.bindAddress;
  const int wanted = _impl->settings.port;
  // Both ways of binding report failure as -1: a wanted port 8443 already in use gives -1 and the
  // throw below.
  _impl->port = wanted == 0 ? _impl->server->bind_to_any_port(bind)
                            : (_impl->server->bind_to_port(bind, wanted) ? wanted : -1);
  if (_impl->port <= 0) throw BackendError("cannot listen on " + bind + ":" + std::to_string(wanted));
  httplib::SSLServer* server = _impl->server.get();
  _impl->thread = std::thread([server] { server->listen_after_bind(); });
  // A stop before the loop runs would leave it blocked in accept: wait until it runs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!server->is_running()) {
    if (std::chrono::steady_clock::now() >= until) {
      server->stop();
      // The destructor does not run when the constructor throws, and destroying a joinable
      // std::thread would terminate the process.
      _impl->thread.join();
      throw BackendError("the listener's loop did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

NopayHttpsListener::~NopayHttpsListener() { stop(); }

int NopayHttpsListener::port() const { return _impl->port; }
const std::string& NopayHttpsListener::address() const { return _impl->settings.bindAddress; }

// Can be called again, as the destructor does, because a joined thread is no longer joinable. Do
// not call it from the handler: the join waits for the loop, which waits for its workers.
void NopayHttpsListener::stop() {
  if (_impl->server) _impl->server->stop();
  if (_impl->thread.joinable()) _impl->thread.join();
}

}  // namespace korvel::testing::backend
