#pragma once

// NopayHttpsListener: one small HTTPS server on a thread pool of its own, for the test
// drive's outside peers (the DNS-over-HTTPS resolver and the door). It presents the given
// certificate, hands every request to one handler and stops with the object.
//
//   NopayHttpsListener listener({.certificate = keys}, [](const NopayHttpExchange& in) {
//     return NopayHttpReply{200, {{"Content-Type", "application/json"}}, "{}"};
//   });
//   listener.port();

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/backend/core/test_ca.h"

namespace korvel::testing::backend {

struct NopayHttpExchange {
  std::string method;
  std::string path;  // without the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::string body;

  // The first value of a header (case-insensitive) or of a query parameter, or "".
  std::string header(const std::string& name) const;
  std::string queryValue(const std::string& name) const;
};

struct NopayHttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class NopayHttpsListener {
 public:
  struct Settings {
    std::string bindAddress = "127.0.0.1";
    int port = 0;  // 0: the system's choice
    KeyPair certificate;
    int workerThreads = 8;
    std::size_t maxBodyBytes = 1024 * 1024;
  };
  using Handler = std::function<NopayHttpReply(const NopayHttpExchange&)>;

  // Throws BackendError when the certificate is unusable or the address cannot be bound.
  NopayHttpsListener(Settings settings, Handler handler);
  ~NopayHttpsListener();
  NopayHttpsListener(const NopayHttpsListener&) = delete;
  NopayHttpsListener& operator=(const NopayHttpsListener&) = delete;

  int port() const;
  const std::string& address() const;
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace korvel::testing::backend
