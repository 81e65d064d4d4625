/*
 * Prepares backend fixtures for a service whose plan blocks given hosts. writeBlockFixtures copies
 * a fixture folder and then edits three JSON files in the copy: the service list and the
 * configurations gain a twin of an existing service, and the session's access token gets another
 * owner through withBlockAccount. worldBlockPlan stands apart and builds the plan, which refers to
 * that twin by its id.
 */
#include "testing/world/world_blocking.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::world {

namespace fs = std::filesystem;
using runtime::Error;
using runtime::ErrorKind;

namespace {

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

Error writeJson(const fs::path& path, const json::Json& value) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << value.dump(2) << "\n";
  // Closing flushes the buffer, so a write that fails late still shows in the stream state tested
  // next.
  out.close();
  return out ? Error() : failure("cannot write " + path.string());
}

// The fixture session's access token with kWorldBlockAccount as its owner ("client_id"), its
// other claims, header and signature kept.
std::optional<std::string> withBlockAccount(const std::string& token) {
  const std::size_t first = token.find('.');
  // In "a.b.c" first is 1 and second is 3, so the middle part is one character from index 2.
  // Without a first dot, second is npos too, and one test covers both cases.
  const std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(
      std::string_view(token).substr(first + 1, second - first - 1), crypto::Base64Alphabet::Url,
      crypto::MissingPadding::Accept);
  if (!bytes) return std::nullopt;
  auto claims = json::parse(std::string(bytes->begin(), bytes->end()));
  if (!claims || !claims->is_object()) return std::nullopt;
  (*claims)["client_id"] = kWorldBlockAccount;
  // The first piece ends with its dot and the last one starts with its dot, so the new claims go
  // in between with none added.
  return token.substr(0, first + 1) +
         crypto::base64Encode(crypto::asBytes(backend::compactJson(*claims)), crypto::Base64Alphabet::Url,
                              crypto::Base64Padding::Without) +
         token.substr(second);
}

}  // namespace

// One rule sends the listed hosts to block; other traffic goes to the same service that is the
// entry.
json::Json worldBlockPlan(const std::vector<std::string>& hosts) {
  return json::Json{{"revision", 1},
                    {"entry_service_id", kWorldBlockService},
                    {"rules", json::Json::array({json::Json{{"domains", hosts}, {"destination", "block"}}})},
                    {"others", kWorldBlockService}};
}

Error writeBlockFixtures(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return failure("cannot make " + to + ": " + ec.message());
  for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return failure("cannot copy " + entry.path().string() + ": " + ec.message());
  }
  // When the folder cannot be opened, the iterator equals the end and the loop does not run, so
  // that error is reported here.
  if (ec) return failure("cannot read " + from + ": " + ec.message());
  try {
    const fs::path servicesFile = fs::path(to) / "services_active.json";
    json::Json services = backend::readJsonFile(servicesFile);
    json::Json* list = services.is_object() && services.contains("data") ? &services["data"] : nullptr;
    if (list == nullptr || !list->is_array()) return failure(servicesFile.string() + " has no services list");
    json::Json twin;
    for (const json::Json& service : *list) {
      // Takes a copy, not a pointer, since the push_back below may move the list's elements. With
      // duplicate ids the last one wins, and with no match twin stays null and is refused after
      // the loop.
      if (service.is_object() && service.value("id", std::string()) == kWorldBlockTwinOf) twin = service;
    }
    if (!twin.is_object()) return failure(std::string("the fixtures have no service ") + kWorldBlockTwinOf);
    twin["id"] = kWorldBlockService;
    list->push_back(std::move(twin));
    if (Error e = writeJson(servicesFile, services)) return e;

    const fs::path configurationsFile = fs::path(to) / "service_configurations.json";
    json::Json configurations = backend::readJsonFile(configurationsFile);
    if (!configurations.is_object() || !configurations.contains(kWorldBlockTwinOf)) {
      return failure(configurationsFile.string() + " has no configuration of " + kWorldBlockTwinOf);
    }
    configurations[kWorldBlockService] = configurations[kWorldBlockTwinOf];
    if (Error e = writeJson(configurationsFile, configurations)) return e;

    // The fixture session answers every refresh with these tokens.
    const fs::path tokensFile = fs::path(to) / "refresh_token.json";
    json::Json tokens = backend::readJsonFile(tokensFile);
    json::Json* data = tokens.is_object() && tokens.contains("data") ? &tokens["data"] : nullptr;
    const std::optional<std::string> access =
        data != nullptr && data->is_object() && data->contains("access_token") && (*data)["access_token"].is_string()
            ? withBlockAccount((*data)["access_token"].get<std::string>())
            : std::nullopt;
    // access has a value only when data is non-null, so the assignment through data needs no check
    // of its own. data points into tokens, so saving tokens stores the new value.
    if (!access) return failure(tokensFile.string() + " has no access token of the test account");
    (*data)["access_token"] = *access;
    return writeJson(tokensFile, tokens);
  } catch (const std::exception& e) {
    return failure(std::string("the fixtures cannot be read: ") + e.what());
  }
}

}  // namespace korvel::testing::world
