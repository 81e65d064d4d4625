/*
 * Plays a tiny web server inside the process for flows that were blocked.
 * newSplitBlockRedirectFor() makes an in-memory pipe, spawns the server coroutine on one end and
 * hands the other to the flow. The server reads the request line and headers through
 * splitBlockReader, cleans the Host value, puts it in the Location address, writes one reply and
 * closes. A request it cannot read still gets the redirect, just without a host.
 */
#include "native/draxo/split/block/block_page.h"

#include "lib/runtime/conn_address.h"
#include "lib/runtime/pipe.h"
#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"

#include <array>
#include <span>

namespace korvel::core::split {
namespace {

// Turns a bare "\r\n" or "\n" into an empty view, which is how the end of the headers is
// recognised. The view points into the caller's line, which must outlive it.
std::string_view stripLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && text::isAsciiSpace(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !text::isAsciiSpace(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

asio::awaitable<std::optional<std::string>> splitBlockReader::readLine() {
  for (;;) {
    const auto feed = _buffered.find('\n');
    if (feed != std::string::npos) {
      std::string line = _buffered.substr(0, feed + 1);
      // Bytes after the line feed stay buffered for the next call, since one read may bring
      // several lines.
      _buffered.erase(0, feed + 1);
      co_return line;
    }
    // A full buffer without a line feed ends the reading. This test also keeps the room computed
    // below above zero, so that a read of 0 bytes means the end or an error and not a lack of
    // space.
    if (_buffered.size() >= kSplitBlockReadBuffer) co_return std::nullopt;
    std::array<std::byte, kSplitBlockReadBuffer> chunk{};
    const std::size_t room = kSplitBlockReadBuffer - _buffered.size();
    auto got = co_await _conn.read(std::span(chunk.data(), room));
    if (got.bytes == 0) co_return std::nullopt;
    _buffered.append(reinterpret_cast<const char*>(chunk.data()), got.bytes);
  }
}

asio::awaitable<std::optional<std::string>> readSplitBlockRequest(splitBlockReader& reader) {
  auto requestLine = co_await reader.readLine();
  if (!requestLine) co_return std::nullopt;
  const auto parts = fields(*requestLine);
  if (parts.size() != 3 || !parts[2].starts_with("HTTP/1.")) co_return std::nullopt;
  std::optional<std::string> host;
  // The blank line has to be among these 100 lines, so a request passes with at most 99 header
  // lines.
  for (std::size_t i = 0; i < kSplitBlockMaxHeaders; ++i) {
    auto line = co_await reader.readLine();
    if (!line) co_return std::nullopt;
    const std::string_view header = stripLineEnd(*line);
    // An empty string means a valid request without a Host value; none is kept for input that is
    // no request. The server treats the two differently.
    if (header.empty()) co_return host.value_or(std::string());
    const auto colon = header.find(':');
    // Once a host is set, later headers are skipped, so the first Host wins, but reading goes on
    // to the blank line.
    if (colon == std::string_view::npos || host) continue;
    if (text::equalsIgnoringAsciiCase(text::trim(header.substr(0, colon)), "host")) {
      host = std::string(text::trim(header.substr(colon + 1)));
    }
  }
  co_return std::nullopt;
}

std::string splitBlockHostHeader(std::string_view value) {
  std::string host(value);
  // A value without a port may not split and is then kept whole, so "[::1]" still reaches the
  // bracket stripping below and becomes "::1".
  if (auto split = runtime::splitHostPort(value)) host = split->host;
  std::string_view view = host;
  while (!view.empty() && (view.front() == '[' || view.front() == ']')) view.remove_prefix(1);
  while (!view.empty() && (view.back() == '[' || view.back() == ']')) view.remove_suffix(1);
  std::string out = text::asciiLower(view);
  if (!out.empty() && out.back() == '.') out.pop_back();
  if (out.empty() || out.size() > 253) return {};
  constexpr std::string_view kRefused = "<>\"'/\\?#&%@";
  for (const char c : out) {
    // As unsigned, bytes from 128 up do not turn negative and so do not fall under the control
    // character test.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte == 127 || kRefused.find(c) != std::string_view::npos) return {};
  }
  return out;
}

std::string splitBlockLocationFor(std::string_view host, bool company) {
  std::string location(kSplitBlockPageAddress);
  char separator = '?';
  if (!host.empty()) {
    location += separator;
    location += "host=";
    location += text::percentEncodeComponent(host);
    separator = '&';
  }
  if (company) {
    location += separator;
    location += "source=company";
  }
  return location;
}

asio::awaitable<void> serveSplitBlockRedirectFor(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> conn,
                                                 std::string host, bool company) {
  // Set before the first read, so one deadline covers the whole exchange and a silent client
  // cannot hold the coroutine.
  conn->setDeadline(rt.now() + kSplitBlockExchangeDeadline);
  splitBlockReader reader(*conn);
  auto requested = co_await readSplitBlockRequest(reader);
  std::string pageHost;
  // The flow's host stands in only when the request names none. A Host value that was refused
  // leaves the page host empty instead.
  if (requested) pageHost = requested->empty() ? host : splitBlockHostHeader(*requested);
  const std::string reply = "HTTP/1.1 302 Found\r\nLocation: " + splitBlockLocationFor(pageHost, company) +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  co_await conn->write(std::as_bytes(std::span(reply)));
  conn->close();
}

std::shared_ptr<runtime::Conn> newSplitBlockRedirectFor(runtime::Runtime& rt, std::string host, bool company) {
  auto ends = runtime::makePipe(rt);
  rt.spawn(serveSplitBlockRedirectFor(rt, ends.second, std::move(host), company));
  return ends.first;
}

}  // namespace korvel::core::split
