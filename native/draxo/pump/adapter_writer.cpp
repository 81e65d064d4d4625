#include "native/draxo/pump/adapter_writer.h"

#include "native/draxo/pump/packet_batch.h"

#include <algorithm>
#include <utility>

namespace korvel::core::pump {

AdapterWriter::AdapterWriter(std::shared_ptr<platform::wintun::Session> session) : _session(std::move(session)) {}

runtime::Error AdapterWriter::WritePacket(std::span<const std::byte> packet) {
  if (packet.empty()) return {};
  std::lock_guard lock(_mu);
  if (_closed || !_session) return runtime::Error::make(runtime::ErrorKind::closed, "draxo: adapter is closed");
  auto room = _session->allocateSendPacket(packet.size());
  if (!room) return room.error().wrap("draxo: allocate send packet");
  std::copy(packet.begin(), packet.end(), room->bytes.begin());
  // The ring can refuse a packet it allocated (it ended meanwhile): that is no success.
  if (auto err = _session->sendPacket(*room)) return err.wrap("draxo: send packet");
  return {};
}

runtime::Error AdapterWriter::WritePackets(std::span<const std::byte> batch) {
  runtime::Error failed;
  const BatchWalk walk = ForEachRecord(batch, [&](std::span<const std::byte> packet) {
    failed = WritePacket(packet);
    return failed.ok();
  });
  switch (walk) {
    case BatchWalk::consumed: return {};
    case BatchWalk::stopped: return failed;
    case BatchWalk::malformed: break;
  }
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, "draxo: malformed packet batch");
}

void AdapterWriter::close() {
  std::lock_guard lock(_mu);
  _closed = true;
  _session.reset();  // the ring's owner ends it; the writer only lets go of it
}

}  // namespace korvel::core::pump
