#include "app/features/nopay/pick/candidates/entry_candidate.h"

#include <algorithm>
#include <memory>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"

namespace korvel::app {

namespace detail {

std::shared_ptr<const EntryCandidate> readEntryCandidate(const json::Json& object) {
  return std::make_shared<const EntryCandidate>(EntryCandidate::fromJson(object));
}

}  // namespace detail

EntryCandidate EntryCandidate::fromJson(const json::Json& object) {
  EntryCandidate e;
  e.readNode(object);
  for (const json::Json* exit : jObjects(object, "exits")) e.exits.push_back(ExitOption::fromJson(*exit));
  std::stable_sort(e.exits.begin(), e.exits.end(),
                   [](const ExitOption& a, const ExitOption& b) { return a.rank < b.rank; });
  return e;
}

json::Json EntryCandidate::toJson() const {
  json::Json out = json::Json::object();
  writeNode(out);
  json::Json exitsJson = json::Json::array();
  for (const ExitOption& x : exits) exitsJson.push_back(x.toJson());
  out["exits"] = std::move(exitsJson);
  return out;
}

const ExitOption* EntryCandidate::exitByRank(std::int64_t rank) const {
  const auto it = std::find_if(exits.begin(), exits.end(), [rank](const ExitOption& x) { return x.rank == rank; });
  return it == exits.end() ? nullptr : &*it;
}

}  // namespace korvel::app
