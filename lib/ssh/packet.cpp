#include "lib/ssh/packet.h"

#include "lib/ssh/ssh_error.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace korvel::ssh {

namespace {

constexpr std::size_t kMinPadding = 4;

void putUint32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

std::size_t bodySize(std::span<const ByteView> body) {
  std::size_t size = 0;
  for (const ByteView& part : body) size += part.size();
  return size;
}

}  // namespace

PacketSealer::PacketSealer(std::size_t maxPacketSize) : _maxPacketSize(maxPacketSize), _cipher(makeNoneCipher()) {}

std::size_t PacketSealer::maxPayloadSize() const {
  // The largest padded part that fits: packet_length field, padding_length byte, the
  // payload and the least padding of the largest block size used (16).
  return _maxPacketSize - 4 - 1 - kMinPadding - 16;
}

runtime::Error PacketSealer::check(std::size_t payloadSize) const {
  if (!_cipher) return sshError(SshErrorKind::protocolError, "ssh: packet keys wiped");
  if (payloadSize == 0 || payloadSize > maxPayloadSize()) {
    return sshError(SshErrorKind::packetTooLarge, "ssh: payload of " + std::to_string(payloadSize) +
                                                      " bytes does not fit a packet (at most " +
                                                      std::to_string(maxPayloadSize()) + ")");
  }
  return {};
}

std::size_t PacketSealer::wireSize(std::size_t payloadSize) const {
  const std::size_t block = _cipher->blockSize();
  const std::size_t unpadded = (_cipher->lengthIsAad() ? 0 : 4) + 1 + payloadSize;
  std::size_t padding = block - unpadded % block;
  if (padding < kMinPadding) padding += block;
  return 4 + 1 + payloadSize + padding + _cipher->tagSize();
}

std::uint32_t PacketSealer::layout(ByteView head, std::span<const ByteView> body, std::size_t wire,
                                   std::uint8_t* p) {
  std::uint8_t* at = p + 5;
  if (!head.empty()) std::memcpy(at, head.data(), head.size());
  at += head.size();
  for (const ByteView& part : body) {
    if (part.empty()) continue;
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  const std::size_t payloadSize = static_cast<std::size_t>(at - (p + 5));
  const std::size_t packetLength = wire - 4 - _cipher->tagSize();
  const std::size_t padding = packetLength - 1 - payloadSize;
  putUint32(p, static_cast<std::uint32_t>(packetLength));
  p[4] = static_cast<std::uint8_t>(padding);
  std::memset(at, 0, wire - 5 - payloadSize);
  _counters.bytes += wire;
  ++_counters.packets;
  return _sequence++;
}

runtime::Error PacketSealer::seal(ByteView payload, Bytes& out) {
  if (auto err = check(payload.size())) return err;
  const std::size_t wire = wireSize(payload.size());
  const std::size_t start = out.size();
  out.resize(start + wire);
  const std::uint32_t sequence = layout(payload, std::span<const ByteView>(), wire, out.data() + start);
  _cipher->seal(sequence, MutableByteView(out.data() + start, wire));
  return {};
}

runtime::Error PacketSealer::append(ByteView head, ByteView body, OutputBuffer& out) {
  return appendParts(head, std::span<const ByteView>(&body, 1), out);
}

runtime::Error PacketSealer::appendParts(ByteView head, std::span<const ByteView> body, OutputBuffer& out) {
  const std::size_t payloadSize = head.size() + bodySize(body);
  if (auto err = check(payloadSize)) return err;
  const std::size_t wire = wireSize(payloadSize);
  const std::size_t offset = out.size();
  const std::uint32_t sequence = layout(head, body, wire, out.grow(wire));
  _pending.push_back(Laid{offset, wire, sequence});
  return {};
}

void PacketSealer::sealPending(OutputBuffer& out) {
  for (const auto& laid : _pending) {
    _cipher->seal(laid.sequence, MutableByteView(out.data() + laid.offset, laid.size));
  }
  _pending.clear();
}

void PacketSealer::setCipher(std::unique_ptr<PacketCipher> cipher) {
  _cipher = std::move(cipher);
  _counters = {};
}

void PacketSealer::wipe() {
  _cipher.reset();
  _pending.clear();
}

PacketOpener::PacketOpener(std::size_t maxPacketSize) : _maxPacketSize(maxPacketSize), _cipher(makeNoneCipher()) {}

PacketOpener::Step PacketOpener::next(MutableByteView input) {
  Step step;
  if (!_cipher) {
    step.error = sshError(SshErrorKind::protocolError, "ssh: packet keys wiped");
    return step;
  }
  if (input.size() < 4) {
    step.needed = 4;
    return step;
  }
  if (!_pendingLength) {
    const std::uint32_t length = _cipher->packetLength(_sequence, input.first(4));
    if (auto err = checkLength(length)) {
      step.error = err;
      return step;
    }
    _pendingLength = length;
  }
  const std::size_t total = 4 + std::size_t{*_pendingLength} + _cipher->tagSize();
  if (input.size() < total) {
    step.needed = total;
    return step;
  }
  MutableByteView packet = input.first(total);
  if (_opened > 0) {
    --_opened;
  } else if (std::exchange(_aheadFailed, false) || !_cipher->open(_sequence, packet)) {
    step.error = sshError(SshErrorKind::macFailure);
    return step;
  }
  const std::size_t length = *_pendingLength;
  const std::size_t padding = packet[4];
  if (padding < kMinPadding || padding + 2 > length) {
    step.error = sshError(SshErrorKind::badPadding, "ssh: padding of " + std::to_string(padding) +
                                                        " bytes in a packet of " + std::to_string(length));
    return step;
  }
  _pendingLength.reset();
  ++_sequence;
  _counters.bytes += total;
  ++_counters.packets;
  step.consumed = total;
  step.payload = ByteView(packet.data() + 5, length - 1 - padding);
  return step;
}

runtime::Error PacketOpener::checkLength(std::uint32_t length) const {
  if (std::size_t{length} + 4 > _maxPacketSize) {
    return sshError(SshErrorKind::packetTooLarge, "ssh: packet of " + std::to_string(length) +
                                                      " bytes exceeds the limit of " + std::to_string(_maxPacketSize));
  }
  const std::size_t padded = (_cipher->lengthIsAad() ? 0 : 4) + std::size_t{length};
  if (length < 1 + 1 + kMinPadding || padded % _cipher->blockSize() != 0) {
    return sshError(SshErrorKind::badPadding,
                    "ssh: packet length " + std::to_string(length) + " does not fit the block size");
  }
  return {};
}

std::vector<std::size_t> PacketOpener::wholePacketsAfter(ByteView input, std::size_t offset, std::size_t most) {
  std::vector<std::size_t> sizes;
  if (!_cipher || !_cipher->opensElsewhere() || _opened > 0) return sizes;
  while (sizes.size() < most && input.size() >= offset + 4) {
    const std::uint32_t length = _cipher->packetLength(_sequence, input.subspan(offset, 4));
    if (checkLength(length)) break;
    const std::size_t total = 4 + std::size_t{length} + _cipher->tagSize();
    if (input.size() < offset + total) break;
    sizes.push_back(total);
    offset += total;
  }
  return sizes;
}

std::unique_ptr<PacketCipher> PacketOpener::copyForAhead(std::size_t packets) {
  auto copy = _cipher->copyState();
  if (copy) _cipher->skip(packets);
  return copy;
}

void PacketOpener::setCipher(std::unique_ptr<PacketCipher> cipher) {
  _opened = 0;
  _aheadFailed = false;
  _cipher = std::move(cipher);
  _counters = {};
  _pendingLength.reset();
}

void PacketOpener::wipe() { _cipher.reset(); }

}  // namespace korvel::ssh
