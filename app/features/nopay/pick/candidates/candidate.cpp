#include "app/features/nopay/pick/candidates/candidate.h"

#include <memory>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"
#include "app/features/nopay/pick/candidates/candidate_members.h"

namespace korvel::app {

namespace detail {

std::shared_ptr<const Candidate> readCandidate(const json::Json& object) {
  return std::make_shared<const Candidate>(Candidate::fromJson(object));
}

}  // namespace detail

Candidate Candidate::fromJson(const json::Json& object) {
  Candidate c;
  c.readNode(object);
  c.ruOpen = jBool(object, "ru_open");
  c.probeUrl = jString(object, "probe_url");
  return c;
}

json::Json Candidate::toJson() const {
  json::Json out = json::Json::object();
  writeNode(out);
  out["ru_open"] = detail::optionalJson(ruOpen);
  if (probeUrl) out["probe_url"] = *probeUrl;
  return out;
}

}  // namespace korvel::app
