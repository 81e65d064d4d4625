#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/error.h"
#include "lib/ssh/output_buffer.h"
#include "lib/ssh/packet.h"

#include <cstddef>
#include <span>

namespace korvel::ssh {

using crypto::ByteView;

// The packets of one write of the connection that a PacketSource adds to: each add()
// lays one packet out in the writer's buffer, its payload copied there once from the
// parts given (a message header and the data behind it, whole or in parts), so channel
// data goes from
// the caller's buffer into the wire buffer with no copy in between and no hand-off per
// packet. Only the transport's writer makes these.
class OutboundBatch {
 public:
  OutboundBatch(PacketSealer& sealer, OutputBuffer& out, std::size_t room)
      : _sealer(sealer), _out(out), _room(room) {}

  // Payload bytes the batch still wants; the source stops adding once it is 0 (the last
  // packet may go past it).
  std::size_t room() const { return _error ? 0 : _room; }
  // Adds a packet whose payload is `head` followed by `body`, at most the transport's
  // maxPayloadSize() in all. A payload that does not fit is refused: the batch takes
  // nothing more and error() tells why.
  void add(ByteView head, ByteView body) { addParts(head, std::span<const ByteView>(&body, 1)); }
  // The same with the data in parts, laid out one after another.
  void addParts(ByteView head, std::span<const ByteView> body) {
    if (_error) return;
    if (auto err = _sealer.appendParts(head, body, _out)) {
      _error = err;
      return;
    }
    std::size_t size = head.size();
    for (const ByteView& part : body) size += part.size();
    _room = size >= _room ? 0 : _room - size;
    ++_packets;
  }

  std::size_t packets() const { return _packets; }
  const runtime::Error& error() const { return _error; }

 private:
  PacketSealer& _sealer;
  OutputBuffer& _out;
  std::size_t _room;
  std::size_t _packets = 0;
  runtime::Error _error;
};

// Where the transport's writer takes packets from once its own messages and the queued
// writePacket() payloads are out, and only while no key exchange holds writes back: the
// connection protocol's control messages and channel data. fill() runs on the writer's
// task with no lock of the transport held, and adds what it has, in order, up to the
// batch's room. A source with more to send later calls Transport::wakeWriter().
class PacketSource {
 public:
  virtual ~PacketSource() = default;
  virtual void fill(OutboundBatch& batch) = 0;
};

}  // namespace korvel::ssh
