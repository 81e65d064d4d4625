#pragma once

// NopayPickPlan: what a flow's quiz asks of the pick: the preferred order of the single
// candidates, whether pair routes go first, the quiz answers and local-direct choice that
// travel with connect requests, and the exit country the user wants.
//
//   std::vector<std::shared_ptr<const Candidate>> tried = plan.order(singles);

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/pick/candidates/candidate.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayPickPlan {
  std::vector<std::string> cidOrder;
  bool pairFirst = false;
  json::Json quiz = json::Json::object();
  std::optional<bool> localDirect;
  std::optional<std::string> wantedCountry;
  // For the screens; the picker does not read it.
  std::string display;

  // The candidates by the position of their cid in cidOrder; those not listed follow in
  // their given order.
  std::vector<std::shared_ptr<const Candidate>> order(const std::vector<std::shared_ptr<const Candidate>>& candidates) const;
};

}  // namespace korvel::app
