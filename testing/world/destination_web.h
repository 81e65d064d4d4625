#pragma once

// The destination's web servers, one plain HTTP and one HTTPS (a certificate the test
// authority signed for the destination's name and address), both answering:
//   GET /              "korvel destination\n"
//   GET /whoami        the address the request came from ("198.51.100.1"), and a newline
//   GET /cdn-cgi/trace an exit trace: "ip=<the address the request came from>\nloc=<country>\n"
//   GET /bytes/<n>     n bytes (at most kMaxDownload) of destinationByte(0..n-1)
//   GET /page/<n>      an HTML page of n images (at most kMaxPageResources), /bytes/<size>
//                      with the sizes of kPageResourceSizes in turn, each named apart (the
//                      page's "load" query, digits only, and the image's index) so that
//                      no load finds one in a cache; once the page has loaded, its title
//                      is "loaded <ms>": the navigation's start to its load event as the
//                      browser timed it
//   PUT /upload        reads the body (at most kMaxUpload) as it comes, keeping none of it,
//                      and answers its length in bytes and a newline
// Each listens on an address of the calling thread's network namespace and records where
// every request came from. A client that sends its request and shuts its sending side gets
// its answer too (HalfCloseServer).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/runtime/result.h"

namespace httplib {
class Server;
}

namespace korvel::testing::world {

inline constexpr std::uint64_t kMaxDownload = 1ull << 30;
// A page's resources, in turn: small scripts and icons, styles, images.
inline constexpr std::uint64_t kPageResourceSizes[] = {2048, 8192, 25600, 65536, 4096, 16384, 1024, 32768};
inline constexpr std::uint64_t kMaxPageResources = 1000;
// The largest request body either server reads (an upload's).
inline constexpr std::uint64_t kMaxUpload = 1ull << 30;

// The byte at `index` of every /bytes download: a pattern no shifted or repeated block
// matches (so lost, doubled and reordered data shows).
inline std::uint8_t destinationByte(std::uint64_t index) {
  const std::uint64_t mixed = (index ^ (index >> 13) ^ (index >> 27)) * 0x9e3779b1u;
  return static_cast<std::uint8_t>(mixed >> 24);
}

struct TlsFiles {
  std::string certificateFile;
  std::string privateKeyFile;
};

class DestinationWeb {
 public:
  // Plain HTTP when `tls` names no files. `traceCountry` is the "loc" of the exit trace.
  static runtime::Result<std::unique_ptr<DestinationWeb>> start(const std::string& address, std::uint16_t port,
                                                                const TlsFiles& tls = {},
                                                                const std::string& traceCountry = "XX");
  ~DestinationWeb();
  DestinationWeb(const DestinationWeb&) = delete;
  DestinationWeb& operator=(const DestinationWeb&) = delete;

  // The addresses requests came from, in order.
  std::vector<std::string> peers() const;

 private:
  DestinationWeb() = default;
  void record(const std::string& peer);

  std::unique_ptr<httplib::Server> _server;
  std::thread _listener;
  mutable std::mutex _mutex;
  std::vector<std::string> _peers;  // under _mutex
};

}  // namespace korvel::testing::world
