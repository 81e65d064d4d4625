#pragma once

// The benchmarks' destination, on 127.0.0.1 of the benchmark's own namespace. A
// connection is answered with the count of bytes it carried, as decimal text, then closed:
//  - plain: at its end (the sender half-closed), all it carried counted;
//  - announced: it begins with a header (kAnnounceMagic, then the payload's length as 8
//    bytes big-endian), and is answered once that many payload bytes came, without
//    waiting for an end. Senders through paths that cannot pass a half-close use it.
//  - asked for: it begins with a header of kSourceMagic and a length the same way, and the
//    sink sends that many bytes back (a download), then closes.
// One thread serves every connection (epoll), so that thousands of concurrent flows cost a
// socket each and no thread each.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace korvel::core::bench {

inline constexpr char kAnnounceMagic[8] = {'K', 'V', 'B', 'E', 'N', 'C', 'H', '1'};
inline constexpr char kSourceMagic[8] = {'K', 'V', 'B', 'E', 'N', 'C', 'H', 'D'};
inline constexpr std::size_t kAnnounceHeader = 16;

// The header of an announced connection carrying `length` bytes.
std::string announceHeader(std::uint64_t length);
// The header of a connection asking the sink for `length` bytes.
std::string sourceHeader(std::uint64_t length);

class CountingSink {
 public:
  CountingSink();
  ~CountingSink();
  CountingSink(const CountingSink&) = delete;
  CountingSink& operator=(const CountingSink&) = delete;

  bool ok() const { return _port != 0; }
  std::uint16_t port() const { return _port; }
  // Connections open now, and the most that were open at once.
  std::int64_t open() const { return _open.load(); }
  std::int64_t peakOpen() const { return _peak.load(); }
  void resetPeak() { _peak.store(_open.load()); }

 private:
  void serve();

  int _listener = -1;
  int _epoll = -1;
  int _wake = -1;
  std::uint16_t _port = 0;
  std::atomic<std::int64_t> _open{0};
  std::atomic<std::int64_t> _peak{0};
  std::thread _thread;
};

}  // namespace korvel::core::bench
