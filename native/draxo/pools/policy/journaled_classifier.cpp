/*
 * Forwards flow calls to the wrapped classifier and joins its status fields with those of the
 * session; either of the two may be null.
 */
#include "native/draxo/pools/policy/journaled_classifier.h"

#include <utility>

namespace korvel::core::pools {

journaledClassifier::journaledClassifier(std::shared_ptr<hybridClassifierOps> inner,
                                         std::shared_ptr<policySession> session)
    : _inner(std::move(inner)), _session(std::move(session)) {}

std::pair<std::uint64_t, bool> journaledClassifier::Open(std::string address, std::string host, time::MonoTime now) {
  // Without a classifier a flow is untracked and not bulk, which is what id 0 tells the caller.
  if (!_inner) return {0, false};
  return _inner->Open(std::move(address), std::move(host), now);
}

void journaledClassifier::Bytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime now) {
  if (_inner) _inner->Bytes(id, sent, received, now);
}

void journaledClassifier::Close(std::uint64_t id, time::MonoTime now) {
  if (_inner) _inner->Close(id, now);
}

std::string journaledClassifier::JournalFields() {
  std::string fields = _inner ? _inner->JournalFields() : std::string();
  if (!_session) return fields;
  // The space is added only between two parts, so the result never starts with one.
  if (!fields.empty()) fields += ' ';
  return fields + _session->JournalFields();
}

}  // namespace korvel::core::pools
