#pragma once

// FakeSignInBrowser: the user's browser in tests, installed as the URL launcher that the app's
// outbound links use. It records every launched address, answers whether it "opened" it,
// and plays the redirect back to the loopback listener over a real socket:
//
//   FakeSignInBrowser browser{executor};                       // installs itself, removes itself
//   ... signIn() launches the authorization address ...
//   std::string state = browser.param("state");
//   FakeSignInBrowser::Page page = browser.visit("/?code=abc&state=" + state, [&](auto& done) {
//     executor.pumpUntil([&] { return done(); }, 5s);
//   });
//   page.status == 200;

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/site/korvel_outbound_links.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/url.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/io/net/tcp_stream.h"

namespace korvel::app::testing {

class FakeSignInBrowser final : public plugins::UrlLauncher {
 public:
  struct Page {
    int status = 0;     // 0: no answer (refused, dropped)
    std::string raw;    // the whole answer as received
    std::string body;   // after the head
    bool connected = false;
  };
  // Runs the loop until done() holds.
  using Pump = std::function<void(const std::function<bool()>& done)>;

  explicit FakeSignInBrowser(toolkit::async::Executor& executor) : _executor(executor) {
    KorvelOutboundLinks::setContext({.launcher = this});
  }
  ~FakeSignInBrowser() override { KorvelOutboundLinks::setContext({}); }

  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(opens); }
  toolkit::async::Future<bool> launch(std::string url) override {
    launched.push_back(url);
    return toolkit::async::makeReadyFuture(opens);
  }

  // A query field of the last launched address ("" when absent).
  std::string param(const std::string& name) const {
    if (launched.empty()) return {};
    const std::optional<text::Url> url = text::Url::parse(launched.back());
    if (!url || !url->query()) return {};
    for (const auto& [key, value] : text::queryFields(*url->query())) {
      if (key == name) return value;
    }
    return {};
  }
  // The port of the launched redirect URI.
  int listenerPort() const {
    const std::optional<text::Url> url = text::Url::parse(param("redirect_uri"));
    return url && url->port() ? *url->port() : 0;
  }

  // Sends one raw request to the listener and collects the answer until it closes.
  Page send(const std::string& request, const Pump& pump, int port = 0) {
    auto page = std::make_shared<Page>();
    auto ended = std::make_shared<bool>(false);
    toolkit::io::net::SocketAddress to{toolkit::io::net::IpAddress::loopbackV4(),
                                       static_cast<std::uint16_t>(port ? port : listenerPort())};
    toolkit::async::Future<std::shared_ptr<toolkit::io::net::TcpStream>> connecting =
        toolkit::io::net::TcpStream::connect(_executor, to, std::chrono::seconds(5));
    pump([&] { return connecting.isReady(); });
    if (!connecting.isReady() || connecting.error()) return *page;
    std::shared_ptr<toolkit::io::net::TcpStream> stream = connecting.value();
    page->connected = true;
    stream->listen([page](std::span<const std::uint8_t> bytes) { page->raw.append(bytes.begin(), bytes.end()); },
                   [ended](std::error_code) { *ended = true; });
    stream->write(request);
    pump([&] { return *ended; });
    stream->close();
    if (page->raw.rfind("HTTP/1.1 ", 0) == 0 && page->raw.size() >= 12) page->status = std::stoi(page->raw.substr(9, 3));
    const std::size_t head = page->raw.find("\r\n\r\n");
    if (head != std::string::npos) page->body = page->raw.substr(head + 4);
    return *page;
  }
  // GET of a target ("/?code=...") as a browser sends it.
  Page visit(const std::string& target, const Pump& pump, const std::string& method = "GET") {
    return send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(listenerPort()) +
                    "\r\nAccept: text/html\r\n\r\n",
                pump);
  }

  bool opens = true;
  std::vector<std::string> launched;

 private:
  toolkit::async::Executor& _executor;
};

}  // namespace korvel::app::testing
