/*
 * Tests the conversion of kernel TCP statistics into samples in two ways. Hand-built records with
 * known numbers pin the arithmetic and the length below which a record is refused; loopback
 * connections then check that readTCPSample gets live counts, and that a closed or socketless
 * connection gives zeros and false.
 */
#include "native/draxo/sshcarrier/socket/tcp_sample_read.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_conn.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/system_clock.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace korvel::core::ports {
namespace {

// Offsets of Linux's TCP_INFO record.
constexpr std::size_t kBackoff = 4, kRto = 8, kRtt = 68, kBytesAcked = 120, kBytesReceived = 128, kBytesSent = 200,
                      kBytesRetrans = 208, kRtoRecoveries = 242;

// The type argument sets how many bytes are written, so it must match the width of the field at
// that offset.
template <class T>
void put(std::vector<std::byte>& record, std::size_t at, T value) {
  std::memcpy(record.data() + at, &value, sizeof value);
}

// A kernel record of `length` bytes (the kernel returns a prefix of the full one).
std::vector<std::byte> kernelRecord(std::size_t length, std::uint64_t sent, std::uint64_t retrans,
                                    std::uint64_t acked) {
  std::vector<std::byte> full(248);
  put<std::uint8_t>(full, kBackoff, 2);
  // Times are in microseconds and are cut to whole milliseconds: 204900 becomes 204, and 48999
  // below becomes 48.
  put<std::uint32_t>(full, kRto, 204'900);
  put<std::uint32_t>(full, kRtt, 48'999);
  put<std::uint64_t>(full, kBytesAcked, acked);
  put<std::uint64_t>(full, kBytesReceived, 7000);
  put<std::uint64_t>(full, kBytesSent, sent);
  put<std::uint64_t>(full, kBytesRetrans, retrans);
  put<std::uint16_t>(full, kRtoRecoveries, 3);
  // At 216 bytes the retransmitted count, which fills bytes 208 to 215, is still whole, but the
  // episode count at 242 is gone; at 215 the retransmitted count itself is cut.
  full.resize(length);
  return full;
}

struct recordCase {
  const char* name;
  std::size_t length;
  std::uint64_t sent, retrans, acked;
  std::optional<carrierTcpSample> sample;
};

class KernelRecords : public ::testing::TestWithParam<recordCase> {};

TEST_P(KernelRecords, BecomeSamples) {
  const recordCase& c = GetParam();
  const auto record = kernelRecord(c.length, c.sent, c.retrans, c.acked);
  EXPECT_EQ(tcpSampleFromKernelRecord(record), c.sample);
}

// With 10000 sent and 1000 of them sent again, 9000 bytes are fresh; 6001 acknowledged less the
// SYN is 6000, leaving 3000 in flight. A count of 102 for 100 bytes gives 101 after the SYN and is
// capped at 100, so the bytes in flight come to 0 instead of wrapping. A count of 0 is not
// reduced.
INSTANTIATE_TEST_SUITE_P(
    Table, KernelRecords,
    ::testing::Values(
        recordCase{"AShortReplyIsNoSample", 80, 10000, 1000, 6001, std::nullopt},
        recordCase{"AReplyShortOfTheRetransmittedBytesIsNoSample", 215, 10000, 1000, 6001, std::nullopt},
        recordCase{"AnOlderKernelGivesNoEpisodes", 216, 10000, 1000, 6001,
                   carrierTcpSample{2, 1000, 0, 3000, 7000, 6000, 48, 204}},
        recordCase{"ANewerKernelCountsTheEpisodes", 248, 10000, 1000, 6001,
                   carrierTcpSample{2, 1000, 3, 3000, 7000, 6000, 48, 204}},
        recordCase{"TheSynAndFinAcknowledgedAreNoData", 248, 100, 0, 102,
                   carrierTcpSample{2, 0, 3, 0, 7000, 100, 48, 204}},
        recordCase{"NothingAcknowledgedYet", 248, 100, 0, 0, carrierTcpSample{2, 0, 3, 100, 7000, 0, 48, 204}}),
    [](const auto& info) { return std::string(info.param.name); });

class TcpSampleOfASocket : public ::testing::TestWithParam<const char*> {
 protected:
  runtime::Runtime rt{time::SystemClock::instance()};
};

INSTANTIATE_TEST_SUITE_P(Loopback, TcpSampleOfASocket, ::testing::Values("127.0.0.1", "::1"));

TEST_P(TcpSampleOfASocket, CountsWhatWentBothWays) {
  runtime::conntest::LoopbackTcpPair pair;
  if (!pair.open(rt, GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
  const std::string out(3000, 'o');
  const std::string back(5000, 'b');
  asio::write(*pair.client, asio::buffer(out));
  std::string got(out.size(), '\0');
  asio::read(*pair.server, asio::buffer(got));
  // The server replies after reading all 3000 bytes, so its reply carries their acknowledgement;
  // once the client has read the reply, the counts checked below are settled.
  asio::write(*pair.server, asio::buffer(back));
  got.assign(back.size(), '\0');
  asio::read(*pair.client, asio::buffer(got));

  // Adopting takes the socket over, so the direct reads and writes on pair.client must be done by
  // now.
  auto conn = runtime::TcpConn::adopt(rt, std::move(*pair.client));
  const auto [sample, ok] = readTCPSample(*conn);
  ASSERT_TRUE(ok);
  EXPECT_EQ(sample.rxBytes, back.size());
  EXPECT_EQ(sample.ackedBytes, out.size());
  EXPECT_EQ(sample.inflight, 0u);
  EXPECT_EQ(sample.retrans, 0u);
  EXPECT_EQ(sample.backoff, 0u);
  EXPECT_GT(sample.rtoMS, 0u) << "a connected socket has a retransmission time-out";

  (void)conn->close();
  const auto [closedSample, closedOk] = readTCPSample(*conn);
  EXPECT_FALSE(closedOk);
  EXPECT_EQ(closedSample, carrierTcpSample{});
}

TEST(TcpSample, AConnectionWithoutASocketGivesNone) {
  runtime::Runtime rt{time::SystemClock::instance()};
  auto ends = runtime::makePipe(rt);
  const auto [sample, ok] = readTCPSample(*ends.first);
  EXPECT_FALSE(ok);
  EXPECT_EQ(sample, carrierTcpSample{});
  (void)ends.first->close();
  (void)ends.second->close();
}

}  // namespace
}  // namespace korvel::core::ports
