#include "testing/world/destination_web.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "lib/text/number_text.h"
#include "testing/world/half_close_server.h"

namespace korvel::testing::world {

namespace {

using runtime::Error;
using runtime::ErrorKind;

constexpr std::size_t kChunk = 64 * 1024;

void refuse(httplib::Response& response, const std::string& why) {
  response.status = 400;
  response.set_content(why + "\n", "text/plain");
}

void serveBytes(const httplib::Request& request, httplib::Response& response) {
  const auto size = text::wholeNumber(request.matches[1].str());
  if (!size || *size > kMaxDownload) return refuse(response, "the size must be 0 to " + std::to_string(kMaxDownload));
  response.set_content_provider(static_cast<std::size_t>(*size), "application/octet-stream",
                                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                  char chunk[kChunk];
                                  const std::size_t n = std::min(length, kChunk);
                                  for (std::size_t i = 0; i < n; ++i) {
                                    chunk[i] = static_cast<char>(destinationByte(offset + i));
                                  }
                                  return sink.write(chunk, n);
                                });
}

void servePage(const httplib::Request& request, httplib::Response& response) {
  const auto count = text::wholeNumber(request.matches[1].str());
  if (!count || *count > kMaxPageResources) {
    return refuse(response, "the page holds 0 to " + std::to_string(kMaxPageResources) + " resources");
  }
  // It goes into every image's address: digits only, and few of them.
  const std::string load = request.get_param_value("load");
  if (load.size() > 20 || (!load.empty() && !text::isWholeNumber(load))) return refuse(response, "the load is a number");
  std::string html = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>loading</title></head><body>\n";
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint64_t size = kPageResourceSizes[i % std::size(kPageResourceSizes)];
    html += "<img alt=\"\" src=\"/bytes/" + std::to_string(size) + "?load=" + load + "&amp;i=" + std::to_string(i) +
            "\">\n";
  }
  // The title is set after the load event's handlers, when loadEventStart is known.
  html +=
      "<script>addEventListener('load', () => setTimeout(() => {"
      "const n = performance.getEntriesByType('navigation')[0];"
      "document.title = 'loaded ' + n.loadEventStart.toFixed(1);}, 0));</script>\n</body></html>\n";
  response.set_header("Cache-Control", "no-store");
  response.set_content(html, "text/html; charset=utf-8");
}

// Counts the body without keeping it, so an upload of any size costs no memory.
void countUpload(const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader) {
  std::uint64_t received = 0;
  reader([&received](const char*, std::size_t length) {
    received += length;
    return true;
  });
  response.set_content(std::to_string(received) + "\n", "text/plain");
}

}  // namespace

runtime::Result<std::unique_ptr<DestinationWeb>> DestinationWeb::start(const std::string& address,
                                                                       std::uint16_t port, const TlsFiles& tls,
                                                                       const std::string& traceCountry) {
  std::unique_ptr<DestinationWeb> web(new DestinationWeb());
  SslContext context;
  if (!tls.certificateFile.empty()) {
    auto made = serverTlsContext(tls.certificateFile, tls.privateKeyFile);
    if (!made) return Error::make(ErrorKind::other, "the HTTPS server: " + made.error().message());
    context = std::move(*made);
  }
  // A write to a client that is gone fails; it does not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  web->_server = std::make_unique<HalfCloseServer>(std::move(context));
  DestinationWeb* self = web.get();
  httplib::Server& server = *web->_server;
  server.new_task_queue = [] { return new httplib::ThreadPool(128); };
  server.set_pre_routing_handler([self](const httplib::Request& request, httplib::Response&) {
    self->record(request.remote_addr);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("korvel destination\n", "text/plain");
  });
  server.Get("/whoami", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.remote_addr + "\n", "text/plain");
  });
  server.Get("/cdn-cgi/trace", [traceCountry](const httplib::Request& request, httplib::Response& response) {
    response.set_content("ip=" + request.remote_addr + "\nloc=" + traceCountry + "\n", "text/plain");
  });
  server.Get(R"(/bytes/(\d{1,12}))", serveBytes);
  server.Get(R"(/page/(\d{1,6}))", servePage);
  server.Put("/upload", countUpload);
  server.set_payload_max_length(kMaxUpload);
  if (!server.bind_to_port(address, port)) {
    return Error::make(ErrorKind::other, "cannot listen on " + address + ":" + std::to_string(port));
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  web->_listener = std::thread([&server, ended] {
    server.listen_after_bind();
    *ended = true;
  });
  // A stop() that comes before the loop runs does nothing and leaves the loop blocked in
  // accept forever (a world made and gone at once): the server counts as started once its
  // loop runs.
  while (!server.is_running()) {
    if (*ended) return Error::make(ErrorKind::other, "the web server on " + address + " ended before it served");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return web;
}

DestinationWeb::~DestinationWeb() {
  if (_server) _server->stop();
  if (_listener.joinable()) _listener.join();
}

std::vector<std::string> DestinationWeb::peers() const {
  std::lock_guard lock(_mutex);
  return _peers;
}

void DestinationWeb::record(const std::string& peer) {
  std::lock_guard lock(_mutex);
  _peers.push_back(peer);
}

}  // namespace korvel::testing::world
