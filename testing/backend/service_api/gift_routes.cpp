#include "testing/backend/service_api/gift_routes.h"

#include <utility>

#include "lib/time/rfc3339.h"

namespace korvel::testing::backend {

namespace {

json::Json& gifts(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& record = state.module(lock, GiftRoutes::kModule);
  if (!record.contains("gifts")) record["gifts"] = json::Json::array();
  if (!record.contains("rejected_token")) record["rejected_token"] = "";
  return record;
}

const json::Json& plans() {
  static const json::Json kPlans = json::Json::array({
      {{"id", "gift-1m"}, {"months", 1}, {"price", "4.99"}, {"currency", "USD"}},
      {{"id", "gift-12m"}, {"months", 12}, {"price", "39.99"}, {"currency", "USD"}},
  });
  return kPlans;
}

bool knownPlan(const std::string& id) {
  for (const json::Json& plan : plans()) {
    if (plan["id"] == id) return true;
  }
  return false;
}

std::string textOf(const std::optional<json::Json>& body, const char* key) {
  if (!body || !body->contains(key) || !(*body)[key].is_string()) return {};
  return (*body)[key];
}

json::Json* giftByCode(json::Json& record, const std::string& code) {
  for (json::Json& gift : record["gifts"]) {
    if (gift["code"] == code) return &gift;
  }
  return nullptr;
}

BackendAnswer invalid(const std::string& code, const std::string& message, const std::string& field) {
  BackendAnswer answer = refusal(422, code, message);
  answer.body["data"] = {{"field", field}};
  return answer;
}

BackendAnswer catalog(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string authorization = request.header("Authorization");
  auto lock = lockState(state);
  const std::string rejected = gifts(state, lock)["rejected_token"];
  if (!rejected.empty() && authorization == "Bearer " + rejected) return refusal(401, "unauthorized", "Token rejected");
  return success({{"plans", plans()}, {"personal", !authorization.empty()}});
}

BackendAnswer send(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  const std::string plan = textOf(body, "plan_id");
  const std::string recipient = textOf(body, "recipient_email");
  if (!knownPlan(plan)) return invalid("plan_required", "Choose a gift plan", "plan_id");
  if (recipient.find('@') == std::string::npos) return invalid("recipient_required", "Enter the recipient's e-mail", "recipient_email");
  auto lock = lockState(state);
  const long long id = state.nextId(lock);
  json::Json gift = {{"id", id},
                     {"code", "GIFT-" + std::to_string(id)},
                     {"plan_id", plan},
                     {"recipient_email", recipient},
                     {"message", textOf(body, "message")},
                     {"status", "sent"},
                     {"created_at", time::formatRfc3339(state.clock().wallNow())}};
  gifts(state, lock)["gifts"].push_back(gift);
  return success({{"gift", std::move(gift)}});
}

BackendAnswer redeem(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string code = textOf(requestObject(request), "code");
  auto lock = lockState(state);
  json::Json* gift = giftByCode(gifts(state, lock), code);
  if (gift == nullptr) return refusal(404, "gift_not_found", "No gift has this code");
  if ((*gift)["status"] == "redeemed") return refusal(409, "gift_already_redeemed", "This gift was redeemed already");
  (*gift)["status"] = "redeemed";
  return success({{"gift", *gift}});
}

}  // namespace

std::optional<BackendAnswer> GiftRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string& route = request.route;
  if (route != "/gifts" && !route.starts_with("/gifts/")) return std::nullopt;
  if (route == "/gifts/catalog" && request.method == "GET") return catalog(request, state);
  if (auto code = matchRoute("/gifts/card/{}", route); code && request.method == "GET") {
    auto lock = lockState(state);
    const json::Json* gift = giftByCode(gifts(state, lock), (*code)[0]);
    if (gift == nullptr) return refusal(404, "gift_not_found", "No gift has this code");
    return success({{"code", (*gift)["code"]}, {"plan_id", (*gift)["plan_id"]}, {"status", (*gift)["status"]}});
  }
  if (auto refused = refuseWithoutBearer(request)) return refused;
  if (route == "/gifts" && request.method == "GET") {
    auto lock = lockState(state);
    return success({{"gifts", gifts(state, lock)["gifts"]}});
  }
  if (route == "/gifts/send" && request.method == "POST") return send(request, state);
  if (route == "/gifts/redeem" && request.method == "POST") return redeem(request, state);
  return std::nullopt;
}

void GiftRoutes::rejectCatalogToken(ServiceApiState& state, const std::string& token) {
  auto lock = lockState(state);
  gifts(state, lock)["rejected_token"] = token;
}

json::Json GiftRoutes::snapshot(ServiceApiState& state) {
  auto lock = lockState(state);
  return gifts(state, lock);
}

}  // namespace korvel::testing::backend
