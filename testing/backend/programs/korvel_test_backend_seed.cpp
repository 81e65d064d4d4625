// korvel_test_backend_seed: signs the app in as the test backend's account by writing that
// account's tokens into the app's session file (readable by the user alone), the place the
// app reads a session from when its secure store holds none. An existing session file is
// left as it is.
//
//   korvel_test_backend_seed --support-folder DIR [--fixtures DIR]

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  std::filesystem::path fixtures = KORVEL_BACKEND_FIXTURES_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--support-folder") {
      folder = argv[i + 1];
    } else if (arg == "--fixtures") {
      fixtures = argv[i + 1];
    }
  }
  if (folder.empty()) {
    std::cerr << "usage: korvel_test_backend_seed --support-folder DIR [--fixtures DIR]\n";
    return 2;
  }
  const std::filesystem::path target = folder / "session.json";
  if (std::filesystem::exists(target)) return 0;

  auto reply = korvel::json::parse(readFile(fixtures / "refresh_token.json"));
  if (!reply || !reply->contains("data") || !(*reply)["data"].is_object()) {
    std::cerr << "korvel_test_backend_seed: no tokens in " << (fixtures / "refresh_token.json") << "\n";
    return 1;
  }
  const korvel::json::Json& data = (*reply)["data"];
  korvel::json::Json session = korvel::json::Json::object();
  for (const char* name : {"access_token", "refresh_token"}) {
    if (data.contains(name) && data[name].is_string()) session[name] = data[name];
  }

  std::filesystem::create_directories(folder);
  const std::filesystem::path temporary = folder / "session.json.seed";
  {
    const mode_t previous = ::umask(077);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    ::umask(previous);
    out << korvel::json::writeCompact(session, korvel::json::Utf8Policy::RefuseInvalid).value();
    if (!out) {
      std::cerr << "korvel_test_backend_seed: cannot write " << temporary << "\n";
      return 1;
    }
  }
  std::filesystem::permissions(temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::rename(temporary, target);
  std::cout << "signed in as the test account: " << target << "\n";
  return 0;
}
