#pragma once

// Owner: turns a tunnel flow's five-tuple into the owning program's image path, for
// per-application routes. One owner-table read runs at a time and serves every lookup that
// began before it started; a lookup never uses a snapshot older than itself. Image paths
// are cached per process for 5 s while the process's start time stays the same.
//
//   appowner::Owner owners(platform, time::SystemClock::instance());
//   auto packages = owners.OwnerPackages(appowner::protoTCP, "10.203.0.2", 50000, "203.0.113.7", 443);
//   // "c:\\apps\\x\\app-2.1\\x.exe,c:\\apps\\x\\app-*\\x.exe", or "" when unknown
//
// Safe from any thread; a lookup blocks while the tables are read.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/time/clock.h"
#include "native/draxo/appowner/socket.h"
#include "native/draxo/appowner/source.h"

namespace korvel::core::appowner {

class Owner {
 public:
  static constexpr time::Duration pathFor = std::chrono::seconds(5);
  static constexpr std::size_t pathCachePruneAbove = 4096;

  // `source` may also be a Starts (then start times guard the path cache).
  Owner(std::shared_ptr<Source> source, const time::Clock& clock);

  // The owner's lower-case image path, or "path,versionless" when the two differ, or ""
  // when the owner is unknown (a source address that does not parse, a port outside
  // 1..65535, no row, no readable path).
  std::string OwnerPackages(int proto, std::string_view srcAddress, int srcPort, std::string_view dstAddress,
                            int dstPort);

  // The owning process of a flow; nothing when not found or the tables could not be read.
  std::optional<std::uint32_t> lookup(int proto, const Endpoint& local, const std::optional<Endpoint>& remote);
  // The process's image path, "/" made "\" and lower-cased; "" when unknown.
  std::string path(std::uint32_t pid);

 private:
  struct CachedPath {
    std::string path;
    std::uint64_t started = 0;
    time::MonoTime at{};
  };

  std::shared_ptr<Source> _src;
  Starts* _starts;  // _src as a Starts, or nullptr
  const time::Clock& _clock;

  std::mutex _mu;
  std::condition_variable _readDone;
  std::vector<Socket> _snap;
  std::optional<time::MonoTime> _snapAt;  // when the read that produced _snap began
  bool _reading = false;
  std::uint64_t _readsDone = 0;  // reads ended so far: a waiter's completion signal
  std::unordered_map<std::uint32_t, CachedPath> _paths;
};

}  // namespace korvel::core::appowner
