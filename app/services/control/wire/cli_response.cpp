#include "app/services/control/wire/cli_response.h"

#include <utility>

#include "app/services/control/wire/cli_json.h"

namespace korvel::app {

namespace {

json::Json head(const std::string& id, bool ok) {
  json::Json out = json::Json::object();
  if (!id.empty()) out["id"] = id;
  out["ok"] = ok;
  return out;
}

}  // namespace

std::string CliResponse::success(const std::string& id, json::Json data) {
  json::Json out = head(id, true);
  out["data"] = std::move(data);
  return cliCompactJson(out);
}

std::string CliResponse::failure(const std::string& id, const std::string& code, const std::string& message) {
  json::Json out = head(id, false);
  json::Json error = json::Json::object();
  error["code"] = code;
  error["message"] = message;
  out["error"] = std::move(error);
  return cliCompactJson(out);
}

std::string CliResponse::statusEvent(const std::string& id, json::Json status) {
  json::Json out = head(id, true);
  out["data"] = std::move(status);
  out["event"] = "status";
  return cliCompactJson(out);
}

}  // namespace korvel::app
