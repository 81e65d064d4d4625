#include "testing/sshd/watched_conn.h"

#include <algorithm>

namespace korvel::testing::sshd {

namespace {
constexpr std::uint8_t kNewKeys = 21;
}

std::vector<std::byte> plaintextPacket(std::span<const std::byte> payload) {
  // Header (4 + 1) plus payload plus padding is a multiple of 8, with at least 4 bytes of padding.
  std::size_t padding = 8 - (5 + payload.size()) % 8;
  if (padding < 4) padding += 8;
  const auto length = static_cast<std::uint32_t>(1 + payload.size() + padding);
  std::vector<std::byte> out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>(length >> shift));
  out.push_back(static_cast<std::byte>(padding));
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), padding, std::byte{0});
  return out;
}

void WatchedConn::injectAfter(std::uint8_t afterType, std::vector<std::byte> packet) {
  _injection.emplace(afterType, std::move(packet));
}

std::vector<std::uint8_t> WatchedConn::clientPackets() const { return _packets; }

asio::awaitable<runtime::IoResult> WatchedConn::read(std::span<std::byte> buffer) {
  auto got = co_await inner()->read(buffer);
  if (!_serverVersionSeen && got.bytes > 0) {
    const auto data = buffer.first(got.bytes);
    if (std::find(data.begin(), data.end(), std::byte{'\n'}) != data.end()) {
      _serverVersionSeen = true;
      fire(WireEvent::serverVersionRead, 0);
    }
  }
  co_return got;
}

asio::awaitable<runtime::IoResult> WatchedConn::write(std::span<const std::byte> data) {
  if (_newKeysSent.load()) {
    fire(WireEvent::clientEncryptedWrite, ++_encryptedWrites);
    co_return co_await inner()->write(data);
  }
  // Still plaintext: follow the packets, firing the hook and injecting between them.
  std::vector<std::byte> out;
  out.reserve(data.size());
  std::size_t i = 0;
  while (i < data.size()) {
    if (!_clientVersionDone) {
      auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(i), data.end(), std::byte{'\n'});
      const bool found = end != data.end();
      const std::size_t stop = found ? static_cast<std::size_t>(end - data.begin()) + 1 : data.size();
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(stop));
      i = stop;
      _clientVersionDone = found;
      continue;
    }
    if (_newKeysSent.load()) {  // encrypted bytes written together with NEWKEYS
      fire(WireEvent::clientEncryptedWrite, ++_encryptedWrites);
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.end());
      break;
    }
    if (_headerHave < _header.size()) {
      _header[_headerHave++] = data[i];
      out.push_back(data[i++]);
      if (_headerHave == _header.size()) {
        std::uint32_t length = 0;
        for (int k = 0; k < 4; ++k) length = (length << 8) | static_cast<std::uint32_t>(_header[k]);
        _packetType = static_cast<std::uint8_t>(_header[5]);
        _packetLeft = length + 4 - _header.size();
        // Fired once the header is known and before the packet leaves: every byte of
        // the packet goes out after the hook (it is in this write or a later one).
        fire(WireEvent::clientPacketWritten, _packetType);
      }
    } else {
      const std::size_t take = std::min(_packetLeft, data.size() - i);
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + take));
      i += take;
      _packetLeft -= take;
    }
    if (_headerHave == _header.size() && _packetLeft == 0) {
      _packets.push_back(_packetType);
      _headerHave = 0;
      if (_injection && _injection->first == _packetType) {
        out.insert(out.end(), _injection->second.begin(), _injection->second.end());
        _injection.reset();
      }
      if (_packetType == kNewKeys) _newKeysSent = true;
    }
  }
  auto written = co_await inner()->write(out);
  if (!written.ok()) co_return runtime::IoResult{std::min(written.bytes, data.size()), written.error};
  co_return runtime::IoResult{data.size(), {}};
}

}  // namespace korvel::testing::sshd
