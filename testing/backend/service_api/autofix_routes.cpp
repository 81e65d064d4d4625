#include "testing/backend/service_api/autofix_routes.h"

#include <mutex>
#include <utility>

#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "autofix";

// The autofix API names its refusals' codes "code", beside the envelope's "error_code".
BackendAnswer autofixRefusal(int status, const std::string& code, const std::string& message) {
  BackendAnswer answer = refusal(status, code, message);
  answer.body["code"] = code;
  return answer;
}

json::Json& fixes(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("fixes")) mine["fixes"] = json::Json::object();
  return mine["fixes"];
}

json::Json publicView(const json::Json& fix) {
  json::Json view = fix;
  view.erase("device");
  view.erase("feedback");
  view.erase("attempt_ids");
  return view;
}

// A text member of a request body; empty when absent or not a text.
std::string textMember(const json::Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool finished(const json::Json& fix) { return fix["status"] == "done" || fix["status"] == "failed"; }

std::optional<std::string> attemptId(const json::Json& body) {
  auto it = body.find("attempt_id");
  if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().size() > 128) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

void AutofixRoutes::setAvailable(bool available) {
  std::lock_guard<std::mutex> lock(_mutex);
  _available = available;
}

void AutofixRoutes::limitNextStart(json::Json retryAfter) {
  std::lock_guard<std::mutex> lock(_mutex);
  _limitNext = std::move(retryAfter);
}

json::Json AutofixRoutes::fix(ServiceApiState& state, const std::string& fixId) const {
  auto lock = lockState(state);
  const json::Json& all = fixes(state, lock);
  return all.contains(fixId) ? all[fixId] : json::Json();
}

std::optional<BackendAnswer> AutofixRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const auto start = matchRoute("/services/{}/autofix", request.route);
  const auto poll = matchRoute("/services/{}/autofix/{}", request.route);
  const auto apply = matchRoute("/services/{}/autofix/{}/apply", request.route);
  const auto feedback = matchRoute("/services/{}/autofix/{}/feedback", request.route);
  if (!start && !poll && !apply && !feedback) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> limit;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_available) return autofixRefusal(404, "autofix_unavailable", "Autofix is not available");
    if (start) limit = std::exchange(_limitNext, std::nullopt);
  }

  const std::vector<std::string>& ids = start ? *start : poll ? *poll : apply ? *apply : *feedback;
  const std::string& serviceId = ids[0];
  auto lock = lockState(state);
  if (state.service(lock, serviceId) == nullptr) return serviceNotFound(serviceId);
  json::Json& all = fixes(state, lock);

  if (start) {
    if (request.method != "POST") return autofixRefusal(405, "method_not_allowed", "Method not allowed");
    if (limit) {
      BackendAnswer refused = autofixRefusal(429, "autofix_too_often", "Too many fixes");
      if (!limit->is_null()) refused.body["retry_after_sec"] = *limit;
      return refused;
    }
    const std::optional<json::Json> body = requestObject(request);
    if (!body) return autofixRefusal(400, "validation_error", "The request is not a JSON object");
    for (auto& [id, fix] : all.items()) {
      if (fix["service_id"] == serviceId && !finished(fix)) {
        BackendAnswer running = autofixRefusal(409, "autofix_running", "A fix is already running");
        running.body["data"] = json::Json{{"fix_id", id}, {"status", fix["status"]}};
        return running;
      }
    }
    json::Json fix{{"fix_id", "fix-" + std::to_string(state.nextId(lock))},
                   {"service_id", serviceId},
                   {"status", "diagnosing"},
                   {"steps", json::Json::array({"collect"})},
                   {"source", textMember(*body, "source").substr(0, 32)},
                   {"attempt_ids", json::Json::array()}};
    if (auto device = body->find("device"); device != body->end()) {
      if (!device->is_object() || compactJson(*device).size() > kMaxDeviceReportBytes) {
        return autofixRefusal(413, "device_report_too_large", "The device report is too large");
      }
      fix["device"] = *device;
    }
    if (auto attempt = attemptId(*body)) fix["attempt_ids"].push_back(*attempt);
    const std::string id = fix["fix_id"].get<std::string>();
    all[id] = fix;
    return success(json::Json{{"fix_id", id}, {"status", "diagnosing"}});
  }

  const std::string& fixId = ids[1];
  if (!all.contains(fixId) || all[fixId]["service_id"] != serviceId) {
    return autofixRefusal(404, "autofix_not_found", "No such fix");
  }
  json::Json& fix = all[fixId];
  if (poll) {
    if (request.method != "GET") return autofixRefusal(405, "method_not_allowed", "Method not allowed");
    if (fix["status"] == "diagnosing") {
      fix["status"] = "awaiting_choice";
      fix["steps"].push_back("diagnose");
      fix["solution"] = json::Json{{"id", 0}, {"title", "Move the service to another port"}};
      fix["alternatives"] = json::Json::array({json::Json{{"id", 1}, {"title", "Reinstall the server"}}});
    } else if (fix["status"] == "applying") {
      fix["status"] = "done";
      fix["steps"].push_back("apply");
    }
    return success(publicView(fix));
  }
  const std::optional<json::Json> body = requestObject(request);
  if (!body || request.method != "POST") return autofixRefusal(400, "validation_error", "The request is not a JSON object");
  if (auto attempt = attemptId(*body)) fix["attempt_ids"].push_back(*attempt);
  if (apply) {
    if (fix["status"] != "awaiting_choice") return autofixRefusal(409, "autofix_not_ready", "Nothing to apply yet");
    auto choice = body->find("choice");
    if (choice == body->end() || !choice->is_number_integer() || choice->get<long long>() < 0 ||
        choice->get<long long>() > static_cast<long long>(fix["alternatives"].size())) {
      return autofixRefusal(400, "validation_error", "No such choice");
    }
    fix["choice"] = *choice;
    fix["status"] = "applying";
    return success(json::Json{{"next", "verify"}});
  }
  const std::string outcome = textMember(*body, "outcome");
  if (outcome != "alive" && outcome != "dead" && outcome != "unknown") {
    return autofixRefusal(400, "validation_error", "Unknown outcome");
  }
  if (!fix.contains("feedback")) fix["feedback"] = json::Json::array();
  fix["feedback"].push_back(outcome);
  return success(json::Json::object());
}

}  // namespace korvel::testing::backend
