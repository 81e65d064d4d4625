#include "native/draxo/appowner/owner.h"

#include <algorithm>

#include "lib/text/ascii_case.h"
#include "native/draxo/appowner/match.h"
#include "native/draxo/appowner/versionless.h"

namespace korvel::core::appowner {

Owner::Owner(std::shared_ptr<Source> source, const time::Clock& clock)
    : _src(std::move(source)), _starts(dynamic_cast<Starts*>(_src.get())), _clock(clock) {}

std::string Owner::OwnerPackages(int proto, std::string_view srcAddress, int srcPort, std::string_view dstAddress,
                                 int dstPort) {
  const auto src = netstack::IpAddress::parse(srcAddress);
  if (!src || srcPort < 1 || srcPort > 65535) return "";
  const Endpoint local{src->unmapped(), static_cast<std::uint16_t>(srcPort)};
  std::optional<Endpoint> remote;
  if (const auto dst = netstack::IpAddress::parse(dstAddress); dst && dstPort >= 0 && dstPort <= 65535) {
    remote = Endpoint{dst->unmapped(), static_cast<std::uint16_t>(dstPort)};
  }
  const auto pid = lookup(proto, local, remote);
  if (!pid) return "";
  const auto image = path(*pid);
  if (image.empty()) return "";
  const auto general = Versionless(image);
  if (general == image) return image;
  return image + "," + general;
}

std::optional<std::uint32_t> Owner::lookup(int proto, const Endpoint& local, const std::optional<Endpoint>& remote) {
  const auto started = _clock.now();
  std::unique_lock lock(_mu);
  for (;;) {
    if (_snapAt && *_snapAt >= started) return match(_snap, proto, local, remote);
    if (!_reading) break;
    // Another lookup is reading: wait for that read to end (not for a moment with no read
    // running, which may never come), then decide again.
    const auto reading = _readsDone;
    _readDone.wait(lock, [this, reading] { return _readsDone != reading; });
  }
  _reading = true;
  const auto readAt = _clock.now();
  lock.unlock();
  auto rows = _src->Sockets();
  lock.lock();
  std::optional<std::uint32_t> answer;
  if (rows.ok()) {
    _snap = std::move(rows.value());
    _snapAt = readAt;
    answer = match(_snap, proto, local, remote);
  }
  _reading = false;
  ++_readsDone;
  lock.unlock();
  _readDone.notify_all();
  return answer;
}

std::string Owner::path(std::uint32_t pid) {
  if (pid == 0 || pid == 4) return "";
  std::uint64_t started = 0;
  if (_starts) {
    const auto s = _starts->Started(pid);
    if (!s) return "";
    started = *s;
  }
  const auto now = _clock.now();
  {
    std::lock_guard lock(_mu);
    if (auto it = _paths.find(pid); it != _paths.end() && it->second.started == started && now - it->second.at < pathFor) {
      return it->second.path;
    }
  }
  std::string image = _src->ImagePath(pid);
  std::replace(image.begin(), image.end(), '/', '\\');
  image = text::asciiLower(image);
  if (_starts) {
    // The process ended, or its id went to another process, while the path was read.
    const auto again = _starts->Started(pid);
    if (!again || *again != started) return "";
  }
  std::lock_guard lock(_mu);
  if (_paths.size() > pathCachePruneAbove) {
    std::erase_if(_paths, [&](const auto& entry) { return now - entry.second.at >= pathFor; });
  }
  _paths[pid] = CachedPath{image, started, now};
  return image;
}

}  // namespace korvel::core::appowner
