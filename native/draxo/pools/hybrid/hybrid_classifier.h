#pragma once

// The hybrid pool's flow classifier: the flow classifier tuned for the hybrid mode (opens
// to one destination within 100 ms form a group; no burst promotion), the delivery rate of
// all classified flows together, and the queue guard of the tunnel's protocol 1 sessions,
// told of every byte delivered. A small group of learned bulk flows stays on protocol 2
// while the path is slow.
//
//   auto classify = hybridClassifierWith(guard);
//   auto [id, bulk] = classify->Open("203.0.113.5:443", "cdn.example", clock.now());

#include "native/draxo/core/flowclassify/classifier.h"
#include "native/draxo/pools/hybrid/path_rate.h"
#include "native/draxo/pools/policy/classifier_ops.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace korvel::core::draxo {
class QueueGuard;
}

namespace korvel::core::pools {

// Opens to one destination at most this far apart form one group.
inline constexpr time::Duration hybridLearnedBurstWindow = std::chrono::milliseconds(100);
// Groups of at most this many learned bulk flows may be kept on protocol 2 on a slow path.
inline constexpr int hybridSmallGroup = 3;

class hybridFlowClassifier final : public hybridClassifierOps {
 public:
  explicit hybridFlowClassifier(std::shared_ptr<draxo::QueueGuard> guard);

  // (0, false) for an address that is no "host:port" with a decimal port; else the
  // classifier's flow number and whether the flow goes to protocol 1.
  std::pair<std::uint64_t, bool> Open(std::string address, std::string host, time::MonoTime now) override;
  void Bytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime now) override;
  void Close(std::uint64_t id, time::MonoTime now) override;

  pathRate& path() { return _path; }
  const flowclassify::Config& config() const { return _c->config(); }
  const std::shared_ptr<draxo::QueueGuard>& guard() const { return _guard; }

 private:
  std::unique_ptr<flowclassify::Classifier> _c;
  pathRate _path;
  std::shared_ptr<draxo::QueueGuard> _guard;  // may be none
};

// The pool's classifier, telling `guard` (may be none) of delivered bytes.
std::shared_ptr<hybridFlowClassifier> hybridClassifierWith(std::shared_ptr<draxo::QueueGuard> guard);

}  // namespace korvel::core::pools
