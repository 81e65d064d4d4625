// korvel_test_backend_seed: prepares the app's support folder for a run against the test
// backend. It always switches the local control channel on in the app's preferences; a run
// starts signed out, and the person (or test) signs in with the test account. With
// --signed-in it also signs the app in as the backend's account by writing that account's
// fixture tokens into the app's session file (readable by the user alone), the place the app
// reads a session from when its secure store holds none; an existing session file is left as
// it is. --control-channel-only is the default and kept for the scripts that name it.
//
//   korvel_test_backend_seed --support-folder DIR [--fixtures DIR] [--signed-in | --control-channel-only]

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "lib/files/durable_replace.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/core/json_input.h"

namespace {

// A JSON file read within the backend's bounds, or none.
std::optional<korvel::json::Json> readJson(const std::filesystem::path& path) {
  try {
    return korvel::testing::backend::readJsonFile(path);
  } catch (const korvel::testing::backend::BackendError&) {
    return std::nullopt;
  }
}

// Writes `text` to `target` through the toolkit's durable replace, readable by the user
// alone from the temporary's first byte (the app's own files are made the same way).
bool replaceFile(const std::filesystem::path& target, const std::string& text) {
  if (const std::error_code error = korvel::files::replaceFile(
          target, text, {.mode = korvel::files::kOwnerOnly, .temporary = target.string() + ".seed"})) {
    std::cerr << "korvel_test_backend_seed: cannot write " << target << ": " << error.message() << "\n";
    return false;
  }
  return true;
}

// Sets the app's "cli_control_enabled" preference to true, keeping every other one.
bool enableControlChannel(const std::filesystem::path& folder) {
  const std::filesystem::path target = folder / "preferences.json";
  korvel::json::Json prefs = korvel::json::Json::object();
  if (std::filesystem::exists(target)) {
    std::optional<korvel::json::Json> parsed = readJson(target);
    if (!parsed || !parsed->is_object()) {
      std::cerr << "korvel_test_backend_seed: " << target << " is not a JSON object; left as it is\n";
      return false;
    }
    prefs = std::move(*parsed);
  }
  prefs["setting.cli_control_enabled"] = true;
  return replaceFile(target, korvel::json::writeCompact(prefs, korvel::json::Utf8Policy::RefuseInvalid).value());
}


}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  std::filesystem::path fixtures = KORVEL_BACKEND_FIXTURES_DIR;
  bool signedIn = false;
  bool usable = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--support-folder" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--fixtures" && i + 1 < argc) {
      fixtures = argv[++i];
    } else if (arg == "--control-channel-only") {
      signedIn = false;
    } else if (arg == "--signed-in") {
      signedIn = true;
    } else {
      usable = false;
    }
  }
  if (!usable || folder.empty()) {
    std::cerr << "usage: korvel_test_backend_seed --support-folder DIR [--fixtures DIR] "
                 "[--signed-in | --control-channel-only]\n";
    return 2;
  }
  std::filesystem::create_directories(folder);
  if (!enableControlChannel(folder)) return 1;
  if (!signedIn) return 0;
  const std::filesystem::path target = folder / "session.json";
  if (std::filesystem::exists(target)) return 0;

  std::optional<korvel::json::Json> reply = readJson(fixtures / "refresh_token.json");
  if (!reply || !reply->contains("data") || !(*reply)["data"].is_object()) {
    std::cerr << "korvel_test_backend_seed: no tokens in " << (fixtures / "refresh_token.json") << "\n";
    return 1;
  }
  const korvel::json::Json& data = (*reply)["data"];
  korvel::json::Json session = korvel::json::Json::object();
  for (const char* name : {"access_token", "refresh_token"}) {
    if (data.contains(name) && data[name].is_string()) session[name] = data[name];
  }
  if (!replaceFile(target, korvel::json::writeCompact(session, korvel::json::Utf8Policy::RefuseInvalid).value())) return 1;
  std::cout << "signed in as the test account: " << target << "\n";
  return 0;
}
