/*
 * Reads and writes the backend's JSON under size limits. A bad fixture throws, while a bad request
 * body gives an empty optional that the caller has to handle.
 */
#include "testing/backend/core/json_input.h"

#include <fstream>
#include <sstream>

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "testing/backend/core/backend_error.h"

namespace korvel::testing::backend {

json::Json readJsonFile(const std::filesystem::path& path) {
  std::error_code sizeError;
  // The error_code overload keeps a missing file from throwing filesystem_error, and checking the
  // size first avoids loading an oversized file into memory.
  const auto size = std::filesystem::file_size(path, sizeError);
  if (sizeError) throw BackendError("cannot read " + path.string());
  if (size > kMaxFixtureBytes) throw BackendError(path.string() + " is larger than a fixture may be");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BackendError("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = json::parseStrict(text.str());
  if (!parsed.ok()) throw BackendError(path.filename().string() + " is not JSON");
  return std::move(parsed).value();
}

std::optional<json::Json> readJsonBody(std::string_view body) {
  if (body.size() > kMaxRequestBodyBytes) return std::nullopt;
  auto parsed = json::parseStrict(body);
  // Valid JSON such as [1] or "x" is refused too, so callers can look up keys straight away.
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  return std::move(parsed).value();
}

std::string compactJson(const json::Json& value) {
  return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
}

}  // namespace korvel::testing::backend
