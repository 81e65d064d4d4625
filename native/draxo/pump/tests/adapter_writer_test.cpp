/*
 * Drives AdapterWriter against two kinds of device and checks what comes out at the far side.
 * MemoryRing takes packets one by one, and its library can be told to fail a chosen operation;
 * OffloadingDevice takes a whole batch in one call and records it with its offload facts. Test
 * batches are framed by batchOf() or withFacts(), packet lists are built with bufferOf(), and
 * drain() reads back what a ring received. The last test leaves AdapterWriter aside and checks the
 * framing that the PacketWriter base does by itself.
 */
#include "native/draxo/pump/adapter_writer.h"

#include "lib/netstack/link/segment_offload.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "native/draxo/pump/tests/pump_test_support.h"
#include "platform/wintun/failure.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace korvel::core::pump {
namespace {

using platform::wintun::FailureCode;
using platform::wintun::MemoryAdapterLibrary;
using testing::batchOf;
using testing::Bytes;
using testing::MemoryRing;
using testing::packetNumbered;

// Reads until the device has nothing more, which also empties it: a later drain() shows only what
// was written since.
std::vector<Bytes> drain(platform::wintun::MemoryDevice& device) {
  std::vector<Bytes> out;
  while (auto p = device.systemReceive()) out.push_back(std::move(*p));
  return out;
}

TEST(AdapterWriter, WritesOnePacketIntoTheRing) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  const Bytes packet = packetNumbered(1, 60);
  EXPECT_TRUE(writer.WritePacket(packet).ok());
  EXPECT_EQ(drain(*ring.device), std::vector<Bytes>{packet});
}

TEST(AdapterWriter, EmptyPacketSucceedsWithoutWriting) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  EXPECT_TRUE(writer.WritePacket({}).ok());
  EXPECT_EQ(ring.device->waitingForSystem(), 0u);
}

TEST(AdapterWriter, WholeBatchIsWrittenInOrder) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  // The sizes run from an ordinary packet down to a single byte: a record needs no full IP header
  // to be carried, since the writer passes these bytes on unparsed.
  const std::vector<Bytes> packets{packetNumbered(1, 40), packetNumbered(2, 1500), packetNumbered(3, 1)};
  EXPECT_TRUE(writer.WritePackets(batchOf(packets)).ok());
  EXPECT_EQ(drain(*ring.device), packets);
}

TEST(AdapterWriter, EmptyBatchSucceeds) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  EXPECT_TRUE(writer.WritePackets({}).ok());
  EXPECT_EQ(ring.device->waitingForSystem(), 0u);
}

// One way to spoil a batch and the number of packets that must still get through. `written` is 2
// when the tail follows the valid records and 0 when the tail is the whole batch.
struct MalformedCase {
  const char* name;
  std::vector<unsigned> tail;  // after two valid records, or alone when `alone`
  bool alone;
  std::size_t written;
};

class MalformedBatch : public ::testing::TestWithParam<MalformedCase> {};

// The batch is not checked as a whole before the first write: records are written as they are
// reached, so a fault at the end leaves the earlier ones delivered and still fails the call.
TEST_P(MalformedBatch, RecordsBeforeTheFaultAreWrittenAndTheCallFails) {
  const MalformedCase& c = GetParam();
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  const std::vector<Bytes> valid{packetNumbered(1, 40), packetNumbered(2, 50)};
  // For zeroLengthAfterTwo the batch is the records of 40 and 50 bytes and then 00 00: both
  // packets are written, then the zero length fails the call.
  Bytes batch = c.alone ? Bytes() : batchOf(valid);
  for (unsigned t : c.tail) batch.push_back(static_cast<std::byte>(t));
  const auto err = writer.WritePackets(batch);
  EXPECT_EQ(err.message(), "draxo: malformed packet batch");
  const auto written = drain(*ring.device);
  // Must stop the test on a mismatch, because the loop below indexes the two valid packets by the
  // number written.
  ASSERT_EQ(written.size(), c.written);
  for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], valid[i]);
}

// The faults are a single byte where a length needs two, a length of zero at the start or after
// good records, and a length that announces more than the one byte left. The names become part of
// the test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedBatch,
    ::testing::Values(MalformedCase{"strayByteAfterTwo", {0x07}, false, 2},
                      MalformedCase{"zeroFirstLength", {0x00, 0x00, 0x45, 0x00}, true, 0},
                      MalformedCase{"zeroLengthAfterTwo", {0x00, 0x00}, false, 2},
                      MalformedCase{"recordPastTheEnd", {0x00, 0x09, 0x45}, false, 2}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(AdapterWriter, AfterCloseEveryWriteFails) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  writer.close();
  EXPECT_EQ(writer.WritePacket(packetNumbered(1)).message(), "draxo: adapter is closed");
  // The batch path is asked separately, and its error is also checked by kind, which callers can
  // test without comparing the text.
  const auto batchErr = writer.WritePackets(batchOf({packetNumbered(2)}));
  EXPECT_EQ(batchErr.message(), "draxo: adapter is closed");
  EXPECT_TRUE(runtime::is(batchErr, runtime::ErrorKind::closed));
  EXPECT_EQ(ring.device->waitingForSystem(), 0u);
}

TEST(AdapterWriter, WithoutRingWritesFailAsClosed) {
  // A writer built without a session behaves as one that was closed: it answers with the same
  // error and does not touch the null pointer.
  AdapterWriter writer(nullptr);
  EXPECT_EQ(writer.WritePacket(packetNumbered(1)).message(), "draxo: adapter is closed");
}

TEST(AdapterWriter, FullRingFailsTheAllocation) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  // The failure is queued in the library and is used up by the next allocation, so it has to be
  // set before the write.
  ring.library.failNext(MemoryAdapterLibrary::Operation::allocate,
                        platform::wintun::failure(FailureCode::bufferOverflow));
  const auto err = writer.WritePacket(packetNumbered(1));
  // The odd ending is the system's own text for this failure code; the writer puts the step that
  // failed in front of it. The code itself survives the wrapping, as the next check shows.
  EXPECT_EQ(err.message(), "draxo: allocate send packet: The file name is too long.");
  EXPECT_TRUE(platform::wintun::isFailure(err, FailureCode::bufferOverflow));
}

TEST(AdapterWriter, FailedWriteInsideABatchEndsTheCallAtOnce) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  const std::vector<Bytes> packets{packetNumbered(1), packetNumbered(2), packetNumbered(3)};
  EXPECT_TRUE(writer.WritePacket(packetNumbered(9)).ok());  // consumes no injected failure
  // Takes packet 9 out of the device, so that the last check sees packets of the batch alone.
  drain(*ring.device);
  // The second allocation fails.
  ring.library.failNext(MemoryAdapterLibrary::Operation::allocate, {});
  // Queued failures are used in order, one for each allocation. The empty error before this one
  // lets packet 1 through, and this one stops packet 2.
  ring.library.failNext(MemoryAdapterLibrary::Operation::allocate,
                        platform::wintun::failure(FailureCode::bufferOverflow));
  const auto err = writer.WritePackets(batchOf(packets));
  EXPECT_TRUE(platform::wintun::isFailure(err, FailureCode::bufferOverflow)) << err;
  // No failure is queued for a third allocation, so packet 3 would have arrived had the writer
  // gone on after the error. Its absence shows that the call ended there.
  EXPECT_EQ(drain(*ring.device), std::vector<Bytes>{packets[0]});
}

TEST(AdapterWriter, RefusedSendIsReported) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  // Here the allocation succeeds and the handing over fails, so the error names the other step and
  // the device must hold nothing.
  ring.library.failNext(MemoryAdapterLibrary::Operation::send,
                        platform::wintun::failure(FailureCode::generalFailure));
  const auto err = writer.WritePacket(packetNumbered(1));
  EXPECT_TRUE(err.message().starts_with("draxo: send packet: ")) << err;
  EXPECT_EQ(ring.device->waitingForSystem(), 0u);
}

TEST(AdapterWriter, EndedRingFailsTheAllocation) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  // Ends the session behind the writer's back and leaves the writer open. The error is therefore
  // the ring's own end-of-file failure from the allocation, not the writer's closed error.
  ring.session->end();
  EXPECT_TRUE(platform::wintun::isFailure(writer.WritePacket(packetNumbered(1)), FailureCode::handleEof));
}

TEST(AdapterWriter, WritesFromManyThreadsAllArriveWhole) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Gives each packet a number of its own from 0 to 799, and a size that follows from it.
        // Thread 2 at i = 5 writes number 405, and 405 % 7 is 6, so 70 bytes.
        const std::size_t n = static_cast<std::size_t>(t * kPerThread + i);
        EXPECT_TRUE(writer.WritePackets(batchOf({packetNumbered(n, 64 + n % 7)})).ok());
      }
    });
  }
  for (auto& th : threads) th.join();
  // The threads interleave in no fixed order, so the packets are compared as a set. A lost packet,
  // or one that arrived twice in place of another, leaves fewer than 800 members; a torn one fails
  // the lookup below.
  std::set<Bytes> seen;
  for (auto& p : drain(*ring.device)) seen.insert(std::move(p));
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));
  for (std::size_t n = 0; n < kThreads * kPerThread; ++n) EXPECT_TRUE(seen.count(packetNumbered(n, 64 + n % 7)));
}

// A device that takes offloads: it records each sendPackets() call (the packets and their
// facts) and refuses the one-packet path.
class OffloadingDevice final : public platform::wintun::Session {
 public:
  struct Sent {
    Bytes bytes;
    netstack::PacketOffload offload;
  };
  runtime::Result<platform::wintun::ReceivedPacket> receivePacket() override {
    return platform::wintun::failure(FailureCode::noMoreItems);
  }
  void releaseReceivePacket(const platform::wintun::ReceivedPacket&) override {}
  platform::wintun::WaitHandle readWaitEvent() const override { return {}; }
  // Fails on purpose, as sendPacket() does: a writer that fell back to single packets on this
  // device would get an error and fail the test.
  runtime::Result<platform::wintun::SendPacket> allocateSendPacket(std::size_t) override {
    return platform::wintun::failure(FailureCode::invalidParameter);
  }
  runtime::Error sendPacket(const platform::wintun::SendPacket&) override {
    return platform::wintun::failure(FailureCode::invalidParameter);
  }
  void end() override {}
  // Tells the writer that it may use sendPackets() and leave large segments and open checksums to
  // the device.
  bool sendsOffloads() const override { return true; }
  runtime::Error sendPackets(std::span<const platform::wintun::OutboundPacket> packets) override {
    std::vector<Sent> call;
    // The bytes are copied, because the test looks at them after the writer's call has returned
    // and its batch may be gone.
    for (const auto& p : packets) call.push_back({{p.bytes.begin(), p.bytes.end()}, p.offload});
    calls.push_back(std::move(call));
    return {};
  }
  // One entry for each sendPackets() call, so the outer size shows whether a batch was split over
  // several calls.
  std::vector<std::vector<Sent>> calls;
};

Bytes bytesOf(const netstack::PacketBuffer& p) { return {p.bytes().begin(), p.bytes().end()}; }

// Towards an offloading device a batch is one call, and the segments of one flow in it one
// large segment that the device cuts back into the very segments the tunnel wrote.
TEST(AdapterWriter, SegmentsOfOneFlowGoToAnOffloadingDeviceAsOneLargeSegment) {
  auto device = std::make_shared<OffloadingDevice>();
  AdapterWriter writer(device);
  const auto far = netstack::testing::ip("203.0.113.9"), app = netstack::testing::ip("10.0.0.2");
  std::vector<Bytes> segments;
  for (std::uint32_t i = 0; i < 40; ++i) {
    // Sequence numbers follow on without a gap: segment 0 covers 1 to 1400, segment 1 starts at
    // 1401. That makes the 40 segments one run that can be merged.
    segments.push_back(bytesOf(netstack::testing::tcpSegment(far, app, 1 + 1400 * i, netstack::testing::pattern(1400, i))));
  }
  const Bytes datagram = bytesOf(netstack::testing::udpPacket(far, 53, app, 5000, netstack::testing::pattern(60)));
  std::vector<Bytes> batch = segments;
  batch.push_back(datagram);
  ASSERT_TRUE(writer.WritePackets(batchOf(batch)).ok());

  ASSERT_EQ(device->calls.size(), 1u);
  const auto& sent = device->calls[0];
  ASSERT_EQ(sent.size(), 2u);
  // The facts read: TCP over IPv4, 1400 payload bytes to a segment, checksum open, transport
  // header at byte 20, checksum field 16 bytes into it.
  EXPECT_EQ(sent[0].offload, (netstack::PacketOffload{netstack::GsoType::tcpV4, 1400, true, 20, 16}));
  // One set of headers, 20 bytes of IPv4 and 20 of TCP, stands before all 56000 payload bytes.
  EXPECT_EQ(sent[0].bytes.size(), 40u + 40u * 1400u);
  EXPECT_EQ(sent[1].bytes, datagram);
  EXPECT_TRUE(sent[1].offload.plain());
  std::vector<netstack::PacketBuffer> cut;
  ASSERT_TRUE(netstack::segmentLarge(sent[0].bytes, sent[0].offload, cut));
  ASSERT_EQ(cut.size(), segments.size());
  // The comparison starts at byte 12, the source address, which leaves out the identification at
  // bytes 4 and 5 and the header checksum at 10 and 11. Addresses, TCP header with its checksum,
  // payload and length must all match.
  for (std::size_t i = 0; i < cut.size(); ++i) {
    // The cutter numbers IPv4 identifications (and so header checksums) itself.
    EXPECT_TRUE(std::equal(cut[i].bytes().begin() + 12, cut[i].bytes().end(), segments[i].begin() + 12,
                           segments[i].end()))
        << i;
  }

  // One packet goes the same way, plain.
  ASSERT_TRUE(writer.WritePacket(datagram).ok());
  ASSERT_EQ(device->calls.size(), 2u);
  EXPECT_EQ(device->calls[1].size(), 1u);
  EXPECT_TRUE(device->calls[1][0].offload.plain());
}

// A TCP segment from far to app of `payload` bytes starting at `sequence`, its checksum
// left open as the stack's merged segments leave it, and the facts that say so.
std::pair<Bytes, netstack::PacketOffload> openLargeSegment(std::uint32_t sequence, std::size_t payload) {
  const auto far = netstack::testing::ip("203.0.113.9"), app = netstack::testing::ip("10.0.0.2");
  auto p = netstack::testing::tcpSegment(far, app, sequence, netstack::testing::pattern(payload, 3));
  // Replaces the finished checksum by the sum over the pseudo header alone, which is what an open
  // checksum field holds until someone adds the segment's bytes. The length in it is TCP header
  // and payload: for 4000 payload bytes the packet has 4040, and 4020 are summed in.
  netstack::store16(p.bytes(), 20 + 16,
                    netstack::pseudoHeaderChecksum(far, app, netstack::kProtocolTcp,
                                                   static_cast<std::uint32_t>(p.size() - 20))
                        .sum());
  // The segment size is fixed at 1000, so a payload of 4000 stands for four packets.
  return {bytesOf(p), {netstack::GsoType::tcpV4, 1000, true, 20, 16}};
}

// Frames the packets with their facts, where empty facts mean a plain packet. A packet that no
// record can carry fails the running test here.
Bytes withFacts(const std::vector<std::pair<Bytes, netstack::PacketOffload>>& records) {
  Bytes batch;
  for (const auto& [bytes, facts] : records) EXPECT_TRUE(AppendRecord(batch, bytes, facts));
  return batch;
}

// A record that carries facts goes to an offloading device with them, as it stands, and
// splits the plain segments around it into runs of their own (it never joins one).
TEST(AdapterWriter, RecordWithFactsGoesToAnOffloadingDeviceAsItStands) {
  auto device = std::make_shared<OffloadingDevice>();
  AdapterWriter writer(device);
  EXPECT_TRUE(writer.TakesOffloads());
  const auto far = netstack::testing::ip("203.0.113.9"), app = netstack::testing::ip("10.0.0.2");
  const auto segment = [&](std::uint32_t seq) {
    return bytesOf(netstack::testing::tcpSegment(far, app, seq, netstack::testing::pattern(1000, seq)));
  };
  // Covers sequence numbers 2001 to 6000, exactly between the plain segments at 1001 and 6001.
  // There is no gap in the flow, so the facts alone are what keeps it from being joined with its
  // neighbours.
  const auto large = openLargeSegment(2001, 4000);
  ASSERT_TRUE(writer.WritePackets(withFacts({{segment(1), {}}, {segment(1001), {}}, large, {segment(6001), {}}})).ok());

  ASSERT_EQ(device->calls.size(), 1u);
  const auto& sent = device->calls[0];
  // Segments 1 and 1001 are merged, the large one stands alone, and 6001 has no partner left and
  // stays plain.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].offload, (netstack::PacketOffload{netstack::GsoType::tcpV4, 1000, true, 20, 16}));
  EXPECT_EQ(sent[0].bytes.size(), 40u + 2000u);
  EXPECT_EQ(sent[1].bytes, large.first);
  EXPECT_EQ(sent[1].offload, large.second);
  EXPECT_EQ(sent[2].bytes, segment(6001));
  EXPECT_TRUE(sent[2].offload.plain());
}

// A ring whose device takes no facts gets the packets a record's facts stand for, each
// with its checksum whole.
TEST(AdapterWriter, RecordWithFactsIsCutForARingWithoutOffloads) {
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  // The answer guides what callers should send, but it is no refusal: the record with facts
  // written below is still accepted and cut.
  EXPECT_FALSE(writer.TakesOffloads());
  const auto large = openLargeSegment(1, 4000);
  const Bytes plain = packetNumbered(9, 60);
  ASSERT_TRUE(writer.WritePackets(withFacts({large, {plain, {}}})).ok());
  const auto written = drain(*ring.device);
  // 4000 payload bytes cut at 1000 give four packets, and the plain one follows them at index 4.
  ASSERT_EQ(written.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(written[i].size(), 40u + 1000u) << i;
    // The input held only the pseudo header's sum, so this passes only if the cutting computed a
    // full checksum for each piece. The first 20 bytes, the IPv4 header, are not part of it.
    EXPECT_TRUE(netstack::transportChecksumValid(netstack::testing::ip("203.0.113.9"), netstack::testing::ip("10.0.0.2"),
                                                 netstack::kProtocolTcp, std::span<const std::byte>(written[i]).subspan(20)))
        << i;
  }
  EXPECT_EQ(written[4], plain);
  writer.close();
  EXPECT_FALSE(writer.TakesOffloads());
}


// Makes a packet buffer with its own copy of the bytes; without facts given it is a plain packet.
netstack::PacketBuffer bufferOf(const Bytes& bytes, const netstack::PacketOffload& facts = {}) {
  auto p = netstack::PacketBuffer::copyOf(bytes);
  p.setOffload(facts);
  return p;
}

// The stack's packet buffers handed over as a list go out exactly as the same packets
// framed into one batch: towards an offloading device in one call (merged where the batch
// would be, a segment with facts as it stands), towards a plain ring one by one (facts cut).
// What no record could carry (empty, over 65535 bytes) is skipped and counted, the rest
// still goes.
TEST(AdapterWriter, PacketListGoesOutAsTheSameBatchFramedWould) {
  const auto far = netstack::testing::ip("203.0.113.9"), app = netstack::testing::ip("10.0.0.2");
  const auto segment = [&](std::uint32_t seq) {
    return bytesOf(netstack::testing::tcpSegment(far, app, seq, netstack::testing::pattern(1000, seq)));
  };
  const auto large = openLargeSegment(2001, 4000);
  const std::vector<std::pair<Bytes, netstack::PacketOffload>> records = {
      {segment(1), {}}, {segment(1001), {}}, large, {segment(6001), {}}, {packetNumbered(9, 60), {}}};
  // Builds a fresh list for each writer. The two packets that cannot be carried stand first and
  // last, so the test shows that skipping one neither ends the run nor shifts the others.
  const auto listOf = [&] {
    std::vector<netstack::PacketBuffer> list;
    list.push_back(bufferOf({}));  // skipped
    for (const auto& [bytes, facts] : records) list.push_back(bufferOf(bytes, facts));
    list.push_back(bufferOf(Bytes(kMaxRecordPayload + 1, std::byte{0x45})));  // skipped
    return list;
  };

  {
    auto framedDevice = std::make_shared<OffloadingDevice>();
    auto listDevice = std::make_shared<OffloadingDevice>();
    AdapterWriter framed(framedDevice), listed(listDevice);
    // The framed side is the yardstick and gets the five good records only, since an unfit packet
    // could not be framed at all.
    ASSERT_TRUE(framed.WritePackets(withFacts(records)).ok());
    std::size_t skipped = 0;
    const auto list = listOf();
    ASSERT_TRUE(listed.WritePacketList(list, skipped).ok());
    EXPECT_EQ(skipped, 2u);
    ASSERT_EQ(listDevice->calls.size(), 1u);
    // Stops the test on a mismatch, since the loop below reads both calls by the same index.
    ASSERT_EQ(listDevice->calls[0].size(), framedDevice->calls[0].size());
    for (std::size_t i = 0; i < listDevice->calls[0].size(); ++i) {
      EXPECT_EQ(listDevice->calls[0][i].bytes, framedDevice->calls[0][i].bytes) << i;
      EXPECT_EQ(listDevice->calls[0][i].offload, framedDevice->calls[0][i].offload) << i;
    }
  }
  {
    MemoryRing framedRing, listRing;
    AdapterWriter framed(framedRing.session), listed(listRing.session);
    ASSERT_TRUE(framed.WritePackets(withFacts(records)).ok());
    std::size_t skipped = 0;
    const auto list = listOf();
    ASSERT_TRUE(listed.WritePacketList(list, skipped).ok());
    EXPECT_EQ(skipped, 2u);
    const auto written = drain(*listRing.device);
    // Towards a plain ring nothing is merged: the three small segments, the four pieces and the
    // numbered packet make eight.
    EXPECT_EQ(written.size(), 3u + 4u + 1u);  // the large segment cut in four
    EXPECT_EQ(written, drain(*framedRing.device));
  }
}

TEST(AdapterWriter, PacketListFailsAsABatchWould) {
  std::vector<netstack::PacketBuffer> list;
  list.push_back(bufferOf(packetNumbered(1, 60)));
  // Starts at a value that no call here would count to, so the zero expected below proves that the
  // count is reset even when the write fails.
  std::size_t skipped = 7;
  {
    AdapterWriter writer(nullptr);
    EXPECT_TRUE(runtime::is(writer.WritePacketList(list, skipped), runtime::ErrorKind::closed));
    EXPECT_EQ(skipped, 0u);
    // An empty list has nothing to write and succeeds even without a ring, as an empty batch does.
    EXPECT_TRUE(writer.WritePacketList({}, skipped).ok());
  }
  MemoryRing ring;
  AdapterWriter writer(ring.session);
  writer.close();
  EXPECT_TRUE(runtime::is(writer.WritePacketList(list, skipped), runtime::ErrorKind::closed));
  EXPECT_EQ(ring.device->waitingForSystem(), 0u);
}

// A writer of framed batches only: the list it is handed arrives as one batch of records
// with their facts, in order, without what a record cannot carry.
TEST(PacketWriter, PacketListIsFramedIntoOneBatchByDefault) {
  // Supplies just the two functions that have no default, so that the list call runs the base
  // class's own framing.
  class FramedOnly final : public PacketWriter {
   public:
    // Keeps no trace of a packet: if the list were sent one by one, `batches` would stay empty and
    // the test would fail.
    runtime::Error WritePacket(std::span<const std::byte>) override { return {}; }
    runtime::Error WritePackets(std::span<const std::byte> batch) override {
      // Has to copy, because the base class frames into a local buffer that is gone once the list
      // call returns.
      batches.emplace_back(batch.begin(), batch.end());
      return {};
    }
    std::vector<Bytes> batches;
  } writer;
  const auto large = openLargeSegment(1, 4000);
  const Bytes plain = packetNumbered(2, 60);
  std::vector<netstack::PacketBuffer> list;
  list.push_back(bufferOf(large.first, large.second));
  // The unfit packet stands between two good ones, so the expected batch shows that the later
  // packet is still framed and the order is kept.
  list.push_back(bufferOf(Bytes(kMaxRecordPayload + 1, std::byte{0x45})));
  list.push_back(bufferOf(plain));
  std::size_t skipped = 0;
  ASSERT_TRUE(writer.WritePacketList(list, skipped).ok());
  EXPECT_EQ(skipped, 1u);
  ASSERT_EQ(writer.batches.size(), 1u);
  EXPECT_EQ(writer.batches[0], withFacts({large, {plain, {}}}));
  // Nothing to frame: nothing written.
  std::vector<netstack::PacketBuffer> none;
  none.push_back(bufferOf({}));
  ASSERT_TRUE(writer.WritePacketList(none, skipped).ok());
  // Still 1 and not 2: the count belongs to this call and does not add to the one before.
  EXPECT_EQ(skipped, 1u);
  EXPECT_EQ(writer.batches.size(), 1u);
}

}  // namespace
}  // namespace korvel::core::pump
