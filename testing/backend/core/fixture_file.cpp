/*
 * Loads a fixture by name from the settings' folder through the strict reader, then turns its
 * story dates into real ones.
 */
#include "testing/backend/core/fixture_file.h"

#include <filesystem>

#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/core/story_dates.h"

namespace korvel::testing::backend {

json::Json readFixture(const BackendSettings& settings, const std::string& name) {
  return StoryDates(settings).resolve(readJsonFile(std::filesystem::path(settings.fixturesDir) / name));
}

json::Json readFixtureList(const BackendSettings& settings, const std::string& name) {
  // Only a missing file counts as an empty list; one that exists but is too large or malformed
  // still throws from readFixture.
  if (!std::filesystem::exists(std::filesystem::path(settings.fixturesDir) / name)) return json::Json::array();
  json::Json body = readFixture(settings, name);
  if (body.is_object() && body.contains("data") && body["data"].is_array()) return std::move(body["data"]);
  return json::Json::array();
}

}  // namespace korvel::testing::backend
