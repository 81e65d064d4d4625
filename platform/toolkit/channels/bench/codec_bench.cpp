// Figures for the standard codec on what channels typically carry: an argument map of a
// tunnel start (strings, ints, bools, a short byte list, nested maps and lists), and a
// program icon as a large byte list.

#include "platform/toolkit/channels/method_codec.h"
#include "platform/toolkit/channels/standard_codec.h"

#include <benchmark/benchmark.h>

namespace korvel::toolkit::channels {
namespace {

// The eight routes alternate their mode: i = 3 gives a path with "App 3" and mode 1.
EncodableValue typicalArguments() {
  EncodableList routes;
  for (int i = 0; i < 8; ++i) {
    routes.push_back(EncodableMap{{"path", "C:\\Program Files\\App " + std::to_string(i) + "\\app.exe"},
                                  {"mode", i % 2},
                                  {"enabled", true}});
  }
  // operation_id is 2^40, beyond the 32-bit range, and passed as int64_t, so the map carries both
  // integer widths.
  return EncodableMap{
      {"profile", std::string(1500, 'p')},
      {"seed", Bytes(32, 0x5A)},
      {"trust_roots", EncodableList{std::string(88, 'r'), std::string(88, 's')}},
      {"features", EncodableMap{{"split", true}, {"mtu", 1380}, {"ipv6", false}}},
      {"force_draxo1", false},
      {"operation_id", std::int64_t{1} << 40},
      {"app_routes", std::move(routes)},
      {"block_notice_configuration", nullptr},
  };
}

// One value of 262,144 bytes, where the argument map spreads some two kilobytes over many small
// values.
EncodableValue largeByteList() { return Bytes(256 * 1024, 0xAB); }

// Takes a finished value by reference, so building it stays outside the timed loop and only the
// encoding is measured.
void encode(benchmark::State& state, const EncodableValue& value) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Bytes out = StandardMessageCodec::encode(value);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // Each iteration encodes the same value, so the last size times the iteration count is the
  // total: 1000 iterations of a 2000-byte message count as 2,000,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void decode(benchmark::State& state, const EncodableValue& value) {
  // Encoded once before the loop, so the timing covers decoding alone; throughput is counted in
  // encoded bytes, not in the size of the decoded value.
  const Bytes message = StandardMessageCodec::encode(value);
  for (auto _ : state) {
    DecodeResult<EncodableValue> decoded = StandardMessageCodec::decode(message);
    benchmark::DoNotOptimize(decoded.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void BM_EncodeArgumentMap(benchmark::State& state) { encode(state, typicalArguments()); }
void BM_DecodeArgumentMap(benchmark::State& state) { decode(state, typicalArguments()); }
void BM_EncodeLargeByteList(benchmark::State& state) { encode(state, largeByteList()); }
void BM_DecodeLargeByteList(benchmark::State& state) { decode(state, largeByteList()); }

// A whole call as a method channel carries it.
void BM_MethodCallRoundTrip(benchmark::State& state) {
  const StandardMethodCodec& codec = *StandardMethodCodec::shared();
  const MethodCall call("connect", typicalArguments());
  for (auto _ : state) {
    // Encoding and decoding are timed together, and no byte count is set, so this benchmark
    // reports time per call without a throughput.
    DecodeResult<MethodCall> decoded = codec.decodeMethodCall(codec.encodeMethodCall(call));
    benchmark::DoNotOptimize(decoded.ok());
  }
}

BENCHMARK(BM_EncodeArgumentMap);
BENCHMARK(BM_DecodeArgumentMap);
BENCHMARK(BM_EncodeLargeByteList);
BENCHMARK(BM_DecodeLargeByteList);
BENCHMARK(BM_MethodCallRoundTrip);

}  // namespace
}  // namespace korvel::toolkit::channels
