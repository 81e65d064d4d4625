#pragma once

// The test backend's fixture files as it serves them: read from the settings' fixtures
// folder with the bounded strict reader, their story dates ("@start+29") made dates of the
// backend's start day (story_dates.h).

#include <string>

#include "lib/json/json.h"

namespace korvel::testing::backend {

struct BackendSettings;

// Throws BackendError when the file cannot be read, is too large or is not JSON.
json::Json readFixture(const BackendSettings& settings, const std::string& name);
// The "data" list of a fixture answer; an empty list when the file is missing or holds none.
json::Json readFixtureList(const BackendSettings& settings, const std::string& name);

}  // namespace korvel::testing::backend
