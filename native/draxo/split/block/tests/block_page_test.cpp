/*
 * Drives the block page server from the flow's side of its in-memory pipe, on a virtual clock.
 * converse() plays the client and collects the reply until the server closes, and redirectTo()
 * builds the exact bytes expected. The cleaning of Host values is also tested directly, without a
 * connection.
 */
#include "native/draxo/split/block/block_page.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core::split {
namespace {

using runtime::testing::start;

// Sends the request on the flow's end and reads everything the server answers until it
// closes.
asio::awaitable<std::string> converse(std::shared_ptr<runtime::Conn> flow, std::string request) {
  // An empty request means that another coroutine does the writing, as in the overlong test.
  if (!request.empty()) co_await flow->write(std::as_bytes(std::span(request)));
  std::string reply;
  std::array<std::byte, 512> buffer{};
  for (;;) {
    // Zero bytes is taken as the server's close, so a server that never closed would leave this
    // coroutine unfinished and the caller's value unset.
    auto got = co_await flow->read(buffer);
    if (got.bytes == 0) break;
    reply.append(reinterpret_cast<const char*>(buffer.data()), got.bytes);
  }
  co_return reply;
}

asio::awaitable<bool> writeAll(std::shared_ptr<runtime::Conn> flow, std::string request) {
  auto wrote = co_await flow->write(std::as_bytes(std::span(request)));
  co_return wrote.ok();
}

std::string redirectTo(const std::string& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

TEST(BlockPage, EveryRequestGetsTheRedirectWithASafeHost) {
  std::string manyHeaders = "GET / HTTP/1.1\r\n";
  // The fillers use up all the lines the server reads after the request line, so the Host header
  // behind them is never reached and the redirect carries no host.
  for (std::size_t i = 0; i < kSplitBlockMaxHeaders; ++i) manyHeaders += "X-Filler: 1\r\n";
  manyHeaders += "Host: late.example\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
    bool company;
    std::string location;
  };
  // The first case runs through the whole cleaning: "Ads.Example.:8080" loses its port, is lowered
  // and then loses the final dot. The refused hosts must give no "host" at all, not
  // "flow.example", which belongs only to the request without a Host header. The bracketed address
  // shows the colons encoded as %3A.
  const Case cases[] = {
      {"host lower-cased, port dropped", "GET / HTTP/1.1\r\nHost: Ads.Example.:8080\r\n\r\n", false,
       "https://korvelvpn.com/blocked?host=ads.example"},
      {"host with a space left out", "GET / HTTP/1.1\r\nHost: ads example\r\n\r\n", false,
       "https://korvelvpn.com/blocked"},
      {"host with an at sign left out", "GET / HTTP/1.1\r\nhost: user@ads.example\r\n\r\n", true,
       "https://korvelvpn.com/blocked?source=company"},
      {"no host header: the flow's host", "GET / HTTP/1.0\r\n\r\n", false,
       "https://korvelvpn.com/blocked?host=flow.example"},
      {"first host header wins", "GET / HTTP/1.1\r\nHOST: one.example\r\nHost: two.example\r\n\r\n", true,
       "https://korvelvpn.com/blocked?host=one.example&source=company"},
      {"bracketed address", "GET / HTTP/1.1\r\nHost: [2001:db8::1]:80\r\n\r\n", false,
       "https://korvelvpn.com/blocked?host=2001%3Adb8%3A%3A1"},
      {"not HTTP", "HELLO\r\n\r\n", false, "https://korvelvpn.com/blocked"},
      {"HTTP/2 request line", "GET / HTTP/2\r\nHost: a.example\r\n\r\n", false, "https://korvelvpn.com/blocked"},
      {"header never ends", manyHeaders, false, "https://korvelvpn.com/blocked"},
  };
  for (const auto& c : cases) {
    // Each case gets its own clock and runtime, so no coroutine or time carries over. The clock is
    // declared first because the runtime is built on it and must be destroyed before it.
    time::VirtualClock clock;
    runtime::Runtime rt(clock);
    auto flow = newSplitBlockRedirectFor(rt, "flow.example", c.company);
    auto got = start(rt, converse(flow, c.request));
    // Runs the server and the client together until neither has work left; only then can the value
    // be checked.
    clock.runUntilIdle();
    ASSERT_TRUE(got.value()) << c.name;
    EXPECT_EQ(*got.value(), redirectTo(c.location)) << c.name;
  }
}

// The request line is over 5000 bytes, so the 4096-byte buffer fills before any line feed arrives
// and readLine() gives none.
TEST(BlockPage, AnOverlongRequestLineStillGetsTheRedirect) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  auto flow = newSplitBlockRedirectFor(rt, "flow.example", false);
  // Writing and reading run apart, as a forwarder's two directions do.
  auto wrote = start(rt, writeAll(flow, "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n"));
  auto got = start(rt, converse(flow, ""));
  clock.runUntilIdle();
  // The server stops reading at its buffer; what it did not read is lost with the close.
  ASSERT_TRUE(got.value());
  // The line end right after the address is part of the search, so a reply with any query would
  // fail.
  EXPECT_NE(got.value()->find("Location: https://korvelvpn.com/blocked\r\n"), std::string::npos);
}

TEST(BlockPageHost, CleaningTable) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The pair of 253 and 254 characters fixes the length limit from both sides. "a%41" is refused
  // for its percent sign and not decoded, and the tab and 0x7f cover the control characters.
  const Case cases[] = {
      {"Example.COM", "example.com"},   {"example.com:443", "example.com"}, {"[::1]", "::1"},
      {"a.example.", "a.example"},      {"", ""},                           {"a/b", ""},
      {"a\\b", ""},                     {"a?b", ""},                        {"a#b", ""},
      {"a%41", ""},                     {"a&b", ""},                        {"<script>", ""},
      {"a\"b", ""},                     {"a'b", ""},                        {std::string(254, 'a'), ""},
      {std::string(253, 'a'), std::string(253, 'a')}, {std::string("a\x7f"), ""}, {"a\tb", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(splitBlockHostHeader(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace korvel::core::split
