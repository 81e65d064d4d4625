#pragma once

// The test account's company invitation in a hand run of the backend: one pending
// invitation from the company "Korvel Test Company" with a fixed token, whose link the
// program prints. Joining it makes the account a member of that company with one VPN grant
// (the test account's service "1001").
//
//   const SeededInvitation seeded = seedCompanyInvitation(server.serviceApi().state());
//   std::cout << "invitation_link=" << seeded.link << "\n";

#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

struct SeededInvitation {
  std::string id;
  std::string token;     // 43 characters, as invitation links carry them
  std::string company;
  std::string link;      // the app's own invitation link with the token
};

// Puts the invitation into the company side's invitation list (replacing the list).
SeededInvitation seedCompanyInvitation(ServiceApiState& state);

}  // namespace korvel::testing::backend
