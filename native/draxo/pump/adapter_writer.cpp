#include "native/draxo/pump/adapter_writer.h"

#include "lib/netstack/link/segment_offload.h"
#include "native/draxo/pump/packet_batch.h"

#include <algorithm>
#include <utility>

namespace korvel::core::pump {

AdapterWriter::AdapterWriter(std::shared_ptr<platform::wintun::Session> session)
    : _session(std::move(session)),
      _thread([this](std::span<const netstack::PacketBuffer> packets, std::size_t& skipped) {
        return WritePacketList(packets, skipped);
      }) {
  // Without a ring every write fails at once; nothing is queued for a thread.
  if (!_session) _thread.stop();
}

runtime::Error AdapterWriter::writeOne(std::span<const std::byte> packet) {
  auto room = _session->allocateSendPacket(packet.size());
  if (!room) return room.error().wrap("draxo: allocate send packet");
  std::copy(packet.begin(), packet.end(), room->bytes.begin());
  // The ring can refuse a packet it allocated (it ended meanwhile): that is no success.
  if (auto err = _session->sendPacket(*room)) return err.wrap("draxo: send packet");
  return {};
}

runtime::Error AdapterWriter::writeMerged(std::span<const std::span<const std::byte>> packets,
                                          std::span<const netstack::PacketOffload> facts,
                                          std::span<const std::span<const netstack::SharedBytes>> tails) {
  // Plain packets between those with facts are planned stretch by stretch: a segment that
  // already carries facts goes as it is and never joins a run.
  _runs.clear();
  std::size_t stretch = 0;
  const auto planStretch = [&](std::size_t end) {
    if (end == stretch) return;
    for (auto run : netstack::planLargeSegments(packets.subspan(stretch, end - stretch))) {
      run.first += stretch;
      _runs.push_back(run);
    }
  };
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (facts[i].plain()) continue;
    planStretch(i);
    _runs.push_back({.first = i, .count = 1, .size = packets[i].size(), .offload = facts[i]});
    stretch = i + 1;
  }
  planStretch(packets.size());

  std::size_t mergedBytes = 0;
  for (const auto& run : _runs) {
    if (run.count > 1) mergedBytes += run.size;
  }
  // Sized before any run is written, so the spans into it stay put.
  if (_merged.size() < mergedBytes) _merged.resize(mergedBytes);
  _tailParts.clear();
  for (const auto& tail : tails) {
    for (const auto& piece : tail) _tailParts.push_back(piece.bytes);
  }
  _outbound.clear();
  std::size_t at = 0;
  std::size_t part = 0;
  std::size_t tailFrom = 0;  // the packets whose tails are counted in `part`
  for (const auto& run : _runs) {
    if (run.count == 1) {
      platform::wintun::OutboundPacket out{packets[run.first], facts[run.first]};
      if (!tails.empty()) {
        for (; tailFrom < run.first; ++tailFrom) part += tails[tailFrom].size();
        const std::size_t count = tails[run.first].size();
        out.rest = std::span<const std::span<const std::byte>>(_tailParts).subspan(part, count);
      }
      _outbound.push_back(out);
      continue;
    }
    auto out = std::span<std::byte>(_merged).subspan(at, run.size);
    netstack::writeLargeSegment(run, packets, out);
    _outbound.push_back({out, run.offload});
    at += run.size;
  }
  if (auto err = _session->sendPackets(_outbound)) return err.wrap("draxo: send packet");
  return {};
}

runtime::Error AdapterWriter::writeCut(std::span<const std::byte> packet, const netstack::PacketOffload& facts) {
  if (facts.plain()) return writeOne(packet);
  // A device that takes no facts gets the packets the facts stand for; facts that do not
  // fit the packet drop it, as a device would.
  _pieces.clear();
  if (!netstack::segmentLarge(packet, facts, _pieces)) return {};
  for (const auto& piece : _pieces) {
    if (auto err = writeOne(piece.bytes())) return err;
  }
  return {};
}

runtime::Error AdapterWriter::WritePacket(std::span<const std::byte> packet) {
  if (packet.empty()) return {};
  std::lock_guard lock(_mu);
  if (_closed || !_session) return adapterClosedError();
  if (packet.size() > platform::wintun::kMaxIpPacketSize || !_session->sendsOffloads()) return writeOne(packet);
  const std::span<const std::byte> one[] = {packet};
  const netstack::PacketOffload plain[] = {{}};
  return writeMerged(one, plain);
}

bool AdapterWriter::TakesOffloads() const {
  std::lock_guard lock(_mu);
  return !_closed && _session && _session->sendsOffloads();
}

runtime::Error AdapterWriter::WritePackets(std::span<const std::byte> batch) {
  std::lock_guard lock(_mu);
  if (batch.empty()) return {};
  if (_closed || !_session) return adapterClosedError();
  runtime::Error failed;
  BatchWalk walk;
  if (_session->sendsOffloads()) {
    _packets.clear();
    _facts.clear();
    walk = ForEachRecord(batch, [&](std::span<const std::byte> packet, const netstack::PacketOffload& facts) {
      _packets.push_back(packet);
      _facts.push_back(facts);
      return true;
    });
    // The records before a fault go in as they would one by one.
    if (!_packets.empty()) failed = writeMerged(_packets, _facts);
    _packets.clear();
    _facts.clear();
    if (failed) return failed;
  } else {
    walk = ForEachRecord(batch, [&](std::span<const std::byte> packet, const netstack::PacketOffload& facts) {
      failed = writeCut(packet, facts);
      return failed.ok();
    });
  }
  switch (walk) {
    case BatchWalk::consumed: return {};
    case BatchWalk::stopped: return failed;
    case BatchWalk::malformed: break;
  }
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, "draxo: malformed packet batch");
}

runtime::Error AdapterWriter::WritePacketList(std::span<const netstack::PacketBuffer> packets, std::size_t& skipped) {
  skipped = 0;
  std::lock_guard lock(_mu);
  if (packets.empty()) return {};
  if (_closed || !_session) return adapterClosedError();
  const bool offloads = _session->sendsOffloads();
  _packets.clear();
  _facts.clear();
  runtime::Error failed;
  _tails.clear();
  for (const auto& packet : packets) {
    // What a batch record could not carry is refused here too, so both ways agree.
    if (packet.empty() || packet.size() > kMaxRecordPayload) {
      ++skipped;
      continue;
    }
    if (offloads) {
      // A segment's shared payload goes to the device from where it lies, behind the
      // segment's own headers; only a segment with facts goes whole (plain ones may be
      // merged, which copies them), so a plain one is made whole first.
      if (packet.offload().plain()) (void)packet.bytes();
      _packets.push_back(packet.head());
      _facts.push_back(packet.offload());
      _tails.push_back(packet.sharedTail());
    } else if ((failed = writeCut(packet.bytes(), packet.offload()))) {
      return failed;
    }
  }
  if (!_packets.empty()) failed = writeMerged(_packets, _facts, _tails);
  _packets.clear();
  _facts.clear();
  _tails.clear();
  return failed;
}

runtime::Error AdapterWriter::SendPacketList(std::vector<netstack::PacketBuffer>& packets, std::size_t& skipped) {
  return _thread.send(packets, skipped);
}

void AdapterWriter::close() {
  {
    std::lock_guard lock(_mu);
    _closed = true;
    _session.reset();  // the ring's owner ends it; the writer only lets go of it
  }
  _thread.stop();
}

}  // namespace korvel::core::pump
