#pragma once

// The hybrid flow classifier together with the tunnel's policy session: it classifies as
// the classifier does, and its journal fields are the classifier's followed by the
// session's ("net=... policy=... learn_n=...").
//
//   auto ops = std::make_shared<journaledClassifier>(hybridClassifierWith(guard), session);

#include <memory>

#include "native/draxo/pools/policy/classifier_ops.h"
#include "native/draxo/pools/policy/policy_session.h"

namespace korvel::core::pools {

class journaledClassifier final : public hybridClassifierOps {
 public:
  journaledClassifier(std::shared_ptr<hybridClassifierOps> inner, std::shared_ptr<policySession> session);

  std::pair<std::uint64_t, bool> Open(std::string address, std::string host, time::MonoTime now) override;
  void Bytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime now) override;
  void Close(std::uint64_t id, time::MonoTime now) override;
  std::string JournalFields() override;

  const std::shared_ptr<policySession>& session() const { return _session; }

 private:
  const std::shared_ptr<hybridClassifierOps> _inner;
  const std::shared_ptr<policySession> _session;
};

}  // namespace korvel::core::pools
