#pragma once

// DraxoAttemptFacts: facts of a Draxo start for its report. The port of a start is the
// service's Draxo port override when that reads as 1 to 65535, else 0. (The endpoint of the
// verified profile and the port noted at enrolment come first once the Draxo client keeps
// them.)

#include <string>

namespace korvel::app {

class DraxoAttemptFacts {
 public:
  static int port(const std::string& config, const std::string& serviceId);
};

}  // namespace korvel::app
