#pragma once

// The block page redirect: a blocked plain-web request is answered inside the core with a
// 302 to the service's block page, naming the blocked host, so that the user sees why the
// site does not open.
//
//   HTTP/1.1 302 Found\r\nLocation: https://korvelvpn.com/blocked?host=ads.example\r\n
//   Content-Length: 0\r\nConnection: close\r\n\r\n

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::core::split {

inline constexpr std::string_view kSplitBlockPageAddress = "https://korvelvpn.com/blocked";
inline constexpr std::size_t kSplitBlockMaxHeaders = 100;
inline constexpr std::size_t kSplitBlockReadBuffer = 4096;
inline constexpr auto kSplitBlockExchangeDeadline = std::chrono::seconds(15);

// Reads a connection through a fixed buffer, a line at a time.
class splitBlockReader {
 public:
  explicit splitBlockReader(runtime::Conn& conn) : _conn(conn) {}
  // One line up to and including its line feed; none on a read error or a line longer than
  // the buffer.
  asio::awaitable<std::optional<std::string>> readLine();

 private:
  runtime::Conn& _conn;
  std::string _buffered;
};

// The Host value of an HTTP/1.x request (empty when none), or none when the request is not
// one: a bad request line, a read error or 100 header lines without the blank line.
asio::awaitable<std::optional<std::string>> readSplitBlockRequest(splitBlockReader& reader);

// The Host value made fit for the block page's query: port, brackets and one trailing dot
// dropped, lower case; empty when it is too long or holds a character that could change
// what the page shows.
std::string splitBlockHostHeader(std::string_view value);

// The block page address with "host" and "source=company" as they apply.
std::string splitBlockLocationFor(std::string_view host, bool company);

// Serves one request on `conn` with the redirect, then closes it.
asio::awaitable<void> serveSplitBlockRedirectFor(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> conn,
                                                 std::string host, bool company);

// The flow's end of an in-memory pair whose other end the redirect server holds.
std::shared_ptr<runtime::Conn> newSplitBlockRedirectFor(runtime::Runtime& rt, std::string host, bool company);

}  // namespace korvel::core::split
