#include "native/draxo/core/split/plan.h"

#include <limits>
#include <utility>

#include "lib/json/reader.h"

namespace korvel::core::split {

namespace {

using json::Json;
using runtime::Error;
using runtime::ErrorKind;

// `path` names the member as "rules[2].domains".
Error badMember(std::string_view path, std::string_view what) {
  std::string message = "split plan: \"";
  message.append(path).append("\" ").append(what);
  return Error::make(ErrorKind::invalidArgument, std::move(message));
}

// The member `key` of an object, or nullptr when it is absent or null.
const Json* member(const Json& object, const std::string& key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Error readText(const Json& object, const std::string& key, std::string_view parent, std::string& out) {
  const Json* value = member(object, key);
  if (!value) return {};
  if (!value->is_string()) return badMember(std::string(parent) + key, "is not a text");
  out = value->get<std::string>();
  return {};
}

Error readTexts(const Json& object, const std::string& key, std::string_view parent,
                std::vector<std::string>& out) {
  const Json* value = member(object, key);
  if (!value) return {};
  if (!value->is_array()) return badMember(std::string(parent) + key, "is not a list");
  out.clear();
  out.reserve(value->size());
  for (const Json& element : *value) {
    if (element.is_null()) {
      out.emplace_back();
    } else if (element.is_string()) {
      out.push_back(element.get<std::string>());
    } else {
      return badMember(std::string(parent) + key, "holds an element that is not a text");
    }
  }
  return {};
}

Error readRevision(const Json& object, std::int64_t& out) {
  const Json* value = member(object, "revision");
  if (!value) return {};
  if (value->is_number_unsigned()) {
    const auto unsignedValue = value->get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return badMember("revision", "is out of the 64-bit range");
    }
    out = static_cast<std::int64_t>(unsignedValue);
    return {};
  }
  if (value->is_number_integer()) {
    out = value->get<std::int64_t>();
    return {};
  }
  return badMember("revision", "is not a 64-bit integer");
}

runtime::Result<Route> routeFromJson(const Json& value, std::size_t index) {
  Route route;
  if (value.is_null()) return route;
  const std::string path = "rules[" + std::to_string(index) + "]";
  if (!value.is_object()) return badMember(path, "is not an object");
  const std::string parent = path + ".";
  if (Error err = readTexts(value, "networks", parent, route.Networks)) return err;
  if (Error err = readTexts(value, "domains", parent, route.Domains)) return err;
  if (Error err = readText(value, "destination", parent, route.Destination)) return err;
  return route;
}

Json textList(const std::vector<std::string>& texts) {
  Json list = Json::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

}  // namespace

runtime::Result<Plan> Plan::fromJson(const Json& value) {
  Plan plan;
  if (value.is_null()) return plan;
  if (!value.is_object()) return Error::make(ErrorKind::invalidArgument, "split plan: not an object");
  if (Error err = readRevision(value, plan.Revision)) return err;
  if (Error err = readText(value, "entry_service_id", "", plan.EntryServiceID)) return err;
  if (const Json* rules = member(value, "rules")) {
    if (!rules->is_array()) return badMember("rules", "is not a list");
    plan.Rules.reserve(rules->size());
    for (std::size_t i = 0; i < rules->size(); ++i) {
      auto route = routeFromJson((*rules)[i], i);
      if (!route) return route.error();
      plan.Rules.push_back(std::move(route).value());
    }
  }
  if (Error err = readText(value, "others", "", plan.Others)) return err;
  return plan;
}

Json Plan::toJson() const {
  Json rules = Json::array();
  for (const Route& route : Rules) {
    Json rule = Json::object();
    if (!route.Networks.empty()) rule["networks"] = textList(route.Networks);
    if (!route.Domains.empty()) rule["domains"] = textList(route.Domains);
    rule["destination"] = route.Destination;
    rules.push_back(std::move(rule));
  }
  Json out = Json::object();
  out["revision"] = Revision;
  out["entry_service_id"] = EntryServiceID;
  out["rules"] = std::move(rules);
  out["others"] = Others;
  return out;
}

runtime::Result<Plan> DecodePlan(std::string_view text) {
  if (text.size() > kMaxPlanTextBytes) {
    return Error::make(ErrorKind::invalidArgument, "split plan: text longer than " +
                                                       std::to_string(kMaxPlanTextBytes) + " bytes");
  }
  auto document = json::parse(text);
  if (!document) {
    return Error::make(ErrorKind::invalidArgument, "split plan: " + document.error().message);
  }
  return Plan::fromJson(*document);
}

}  // namespace korvel::core::split
