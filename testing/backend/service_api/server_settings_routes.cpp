#include "testing/backend/service_api/server_settings_routes.h"

#include <cstdint>
#include <utility>

#include "testing/backend/service_api/protocol_ports/backend_port_plan.h"
#include "testing/backend/service_api/server_ops_routes.h"

namespace korvel::testing::backend {

namespace {

// Under this module "services" holds one record per service id, while "smartdns_bound_ip" stands
// beside it, as the binding belongs to no single service.
constexpr const char* kModule = "server_settings";

// Creates the record on first use and does not ask whether the service exists, so the test
// controls can plan for an id before any request names it. The reference is into the shared state:
// use it only while the lock is held.
json::Json& serviceRecord(const ServiceApiState::Lock& lock, ServiceApiState& state, const std::string& id) {
  json::Json& mine = state.module(lock, kModule);
  json::Json& record = mine["services"][id];
  if (!record.is_object()) record = json::Json::object();
  return record;
}

// The defaults are written only when the part is missing, so the first read and the first change
// start from the same values.
json::Json& ipFamilyOf(json::Json& record) {
  json::Json& family = record["ip_family"];
  if (!family.is_object()) {
    family = json::Json{{"ipv4_enabled", true},
                        {"ipv6_enabled", false},
                        {"ipv6_available", true},
                        {"ipv4_disable_available", false},
                        {"ipv6_active", false}};
  }
  return family;
}

// Only a JSON truth value passes; 1, "true" and null do not.
bool isBoolean(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean();
}

BackendAnswer portRefusal(int status, const std::string& code, const std::string& message, json::Json details) {
  BackendAnswer answer = refusal(status, code, message);
  answer.body["details"] = std::move(details);
  return answer;
}

// These starting values meet the rules awgParams checks: jc 5 is within 1 to 12, 10 <= 50 <= 1199,
// and the four h values differ. "is_custom" turns true with the first accepted change.
json::Json& awgOf(json::Json& record) {
  json::Json& params = record["awg"];
  if (!params.is_object()) {
    params = json::Json{{"jc", 5},  {"jmin", 10}, {"jmax", 50}, {"s1", 12}, {"s2", 12}, {"s3", 12},
                        {"s4", 12}, {"h1", 1},    {"h2", 2},    {"h3", 3},  {"h4", 4},  {"is_custom", false}};
  }
  return params;
}

// The progress of the last change of a service's obfuscation parameters: how many reads a
// change stays applying ("apply_reads"; -1: for ever), the reads left, and whether the server
// uses the values once applied ("ends_active").
json::Json& awgApplyOf(json::Json& record) {
  json::Json& apply = record["awg_apply"];
  if (!apply.is_object()) {
    apply = json::Json{{"apply_reads", 2}, {"reads_left", 0}, {"applying", false}, {"active", true}, {"ends_active", true}};
  }
  return apply;
}

// The progress of the last change of a service's port plan, as awgApplyOf; at start a change
// is applied at once ("apply_reads" 0).
json::Json& portsApplyOf(json::Json& record) {
  json::Json& apply = record["ports_apply"];
  if (!apply.is_object()) {
    apply = json::Json{{"apply_reads", 0}, {"reads_left", 0}, {"applying", false}, {"active", true}, {"ends_active", true}};
  }
  return apply;
}

// Joins the plan with its progress for the answer only; the two flags are not stored in the plan.
json::Json portsAnswer(const json::Json& plan, const json::Json& apply) {
  json::Json data = portPlanData(plan);
  data["applying"] = apply["applying"];
  data["active"] = apply["active"];
  return data;
}

// Works on a copy, so the two status members never get into the stored parameters.
json::Json awgAnswer(const json::Json& params, const json::Json& apply) {
  json::Json data = params;
  data["korvel_awg_active"] = apply["active"];
  data["korvel_awg_applying"] = apply["applying"];
  return data;
}

// One read while a change (of the obfuscation parameters or of the ports) is applied: it
// moves one read on, and the read after the last applying one finds the change done.
void advanceApply(json::Json& apply) {
  // With 2 reads left after a change, the first read leaves 1 and the second 0, both still
  // applying, and the third ends it. A negative number is never counted down, so such a change
  // stays applying. Until the end "active" keeps its earlier value.
  if (!apply["applying"].get<bool>()) return;
  const int left = apply["reads_left"].get<int>();
  if (left < 0) return;
  if (left > 0) {
    apply["reads_left"] = left - 1;
    return;
  }
  apply["applying"] = false;
  apply["active"] = apply["ends_active"];
}

}  // namespace

std::optional<BackendAnswer> ServerSettingsRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/smartdns/bind") {
    if (request.method != "POST") return std::nullopt;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return bindSmartDns(state);
  }
  // The three service handlers check method and token themselves, and each refuses a malformed
  // body before it looks the service up: a bad PUT for an unknown service gets 400, not 404.
  if (auto id = matchRoute("/services/{}/ip-family", request.route)) return ipFamily(request, state, (*id)[0]);
  if (auto id = matchRoute("/services/{}/protocol-ports", request.route)) return ports(request, state, (*id)[0]);
  if (auto id = matchRoute("/services/{}/korvel-awg-params", request.route)) return awgParams(request, state, (*id)[0]);
  return std::nullopt;
}

std::optional<BackendAnswer> ServerSettingsRoutes::ipFamily(const ReceivedRequest& request, ServiceApiState& state,
                                                            const std::string& id) {
  // From here on an empty `body` means a GET and a filled one a valid PUT.
  if (request.method != "GET" && request.method != "PUT") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> body;
  if (request.method == "PUT") {
    body = requestObject(request);
    if (!body || !isBoolean(*body, "ipv4_enabled") || !isBoolean(*body, "ipv6_enabled")) {
      return refusal(400, "invalid_request", "ipv4_enabled and ipv6_enabled must be truth values");
    }
  }
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  json::Json& record = serviceRecord(lock, state, id);
  // Both parts first: adding a member to the record moves the others.
  ipFamilyOf(record);
  ipFamilyApplyOf(record);
  json::Json& family = record["ip_family"];
  // A redeploy the server is still applying reads as a change being applied.
  if (!body && ServerOpsRoutes::takeRedeployApplyingRead(lock, state, id)) {
    // The flag goes on a copy: stored in `family`, it would look like a change of the preference
    // being applied.
    json::Json applying = family;
    applying["ip_family_applying"] = true;
    return success(applying);
  }
  if (!body) {
    advanceIpFamilyApply(record);
    return success(family);
  }
  const bool ipv4 = (*body)["ipv4_enabled"].get<bool>();
  const bool ipv6 = (*body)["ipv6_enabled"].get<bool>();
  // All refusals come before the first write, so a refused change leaves the preference as it was.
  // With the starting offer, IPv4 off and IPv6 on passes the first two checks and is refused by
  // the third.
  if (!ipv4 && !ipv6) return refusal(422, "at_least_one_family_required", "Keep at least one address family on");
  if (ipv6 && !family["ipv6_available"].get<bool>()) {
    return refusal(422, "ipv6_not_available", "This server cannot offer IPv6");
  }
  if (!ipv4 && !family["ipv4_disable_available"].get<bool>()) {
    return refusal(422, "ipv4_disable_unsupported", "IPv4 cannot be switched off on this server");
  }
  family["ipv4_enabled"] = ipv4;
  family["ipv6_enabled"] = ipv6;
  // As a real server: the change is taken at once and applied over the next reads, while
  // the live IPv6 state stays what it was.
  family["ip_family_applying"] = true;
  // Here 0 reads still makes this answer say applying, and the first GET afterwards finds the
  // change done. The ports and the parameters differ: with 0 they are applied within the PUT
  // itself.
  json::Json& apply = record["ip_family_apply"];
  apply["reads_left"] = apply["apply_reads"];
  return success(family);
}

json::Json& ServerSettingsRoutes::ipFamilyApplyOf(json::Json& record) {
  json::Json& apply = record["ip_family_apply"];
  if (!apply.is_object()) apply = json::Json{{"apply_reads", 2}, {"reads_left", 0}, {"ipv6_reachable", true}};
  return apply;
}

// Counts as advanceApply does, but "applying" is a member that is present or absent, and the end
// works out "ipv6_active" instead of copying a planned value.
void ServerSettingsRoutes::advanceIpFamilyApply(json::Json& record) {
  ipFamilyOf(record);
  ipFamilyApplyOf(record);
  json::Json& family = record["ip_family"];
  json::Json& apply = record["ip_family_apply"];
  if (!family.value("ip_family_applying", false)) return;
  const int left = apply["reads_left"].get<int>();
  if (left < 0) return;
  if (left > 0) {
    apply["reads_left"] = left - 1;
    return;
  }
  family.erase("ip_family_applying");
  // Reachability is looked at only now, so setIpv6Reachable still counts for a change already
  // being applied. IPv6 enabled but not reachable ends as false.
  family["ipv6_active"] = family["ipv6_enabled"].get<bool>() && apply["ipv6_reachable"].get<bool>();
}

// Counts from the next change on: one already being applied keeps the reads it has left, unlike
// with setAwgApply and setPortsApply.
void ServerSettingsRoutes::setIpFamilyApplyReads(ServiceApiState& state, const std::string& serviceId, int reads) {
  auto lock = lockState(state);
  ipFamilyApplyOf(serviceRecord(lock, state, serviceId))["apply_reads"] = reads;
}

void ServerSettingsRoutes::setIpv6Reachable(ServiceApiState& state, const std::string& serviceId, bool reachable) {
  auto lock = lockState(state);
  ipFamilyApplyOf(serviceRecord(lock, state, serviceId))["ipv6_reachable"] = reachable;
}

std::optional<BackendAnswer> ServerSettingsRoutes::ports(const ReceivedRequest& request, ServiceApiState& state,
                                                         const std::string& id) {
  if (request.method != "GET" && request.method != "PUT") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> body;
  if (request.method == "PUT") {
    body = requestObject(request);
    if (!body || !body->contains("ports") || !(*body)["ports"].is_object()) {
      return refusal(400, "invalid_request", "ports must be an object");
    }
  }
  auto lock = lockState(state);
  const json::Json* service = state.service(lock, id);
  if (service == nullptr) return serviceNotFound(id);
  json::Json& record = serviceRecord(lock, state, id);
  // Both parts first: adding a member to the record moves the others.
  portsApplyOf(record);
  // The first request for the service, GET or PUT, stores the default plan worked out from its
  // service record; later requests use the stored one.
  if (!record["port_plan"].is_object()) record["port_plan"] = defaultPortPlan(*service);
  json::Json& stored = record["port_plan"];
  json::Json& apply = record["ports_apply"];
  if (!body) {
    advanceApply(apply);
    return success(portsAnswer(stored, apply));
  }
  // The new plan is worked out apart from the stored one, which is replaced only when nothing was
  // refused.
  PortPlanSave saved = savePortPlan(stored, (*body)["ports"]);
  if (saved.refusal) {
    return portRefusal(saved.refusal->status, saved.refusal->code, saved.refusal->message, saved.refusal->details);
  }
  stored = std::move(saved.plan);
  // As a real server: the plan is taken at once and applied over the next reads.
  apply["reads_left"] = apply["apply_reads"];
  // With 0 the plan is applied at once and "active" takes its planned value now; 2 leaves it to
  // the reads; -1 also counts as applying and is never counted down.
  apply["applying"] = apply["apply_reads"].get<int>() != 0;
  if (!apply["applying"].get<bool>()) apply["active"] = apply["ends_active"];
  // The answer and the port list are made before the unlock, because `stored` and `apply` point
  // into the shared state and must not be read after it.
  BackendAnswer answer = success(portsAnswer(stored, apply));
  const std::vector<int> extra = backend::draxoExtraPorts(stored);
  lock.unlock();
  PortPlanListener listener;
  {
    // The listener is copied under _mutex and called with no lock held, so it may call back into
    // the state or set another listener without blocking itself.
    std::lock_guard listening(_mutex);
    listener = _portPlanListener;
  }
  if (listener) listener(id, extra);
  return answer;
}

std::vector<int> ServerSettingsRoutes::draxoExtraPorts(ServiceApiState& state, const std::string& serviceId) {
  auto lock = lockState(state);
  // An unknown service returns before serviceRecord is called, so asking leaves no empty record
  // behind.
  if (state.service(lock, serviceId) == nullptr) return {};
  const json::Json& record = serviceRecord(lock, state, serviceId);
  // The `backend::` is needed: inside the class the plain name means this member function, not the
  // free one that reads a plan.
  return record.contains("port_plan") ? backend::draxoExtraPorts(record["port_plan"]) : std::vector<int>{};
}

// Replaces the listener before it. A save that has already copied the earlier one may still call
// it after this returns.
void ServerSettingsRoutes::onPortPlanSaved(PortPlanListener listener) {
  std::lock_guard lock(_mutex);
  _portPlanListener = std::move(listener);
}

std::optional<BackendAnswer> ServerSettingsRoutes::awgParams(const ReceivedRequest& request, ServiceApiState& state,
                                                             const std::string& id) {
  if (request.method != "GET" && request.method != "PUT") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  // The same list drives the check and the storing, so a parameter is either both required and
  // saved or neither. A new one also needs a start value in awgOf.
  static const char* const kNumbers[] = {"jc", "jmin", "jmax", "s1", "s2", "s3", "s4", "h1", "h2", "h3", "h4"};
  std::optional<json::Json> body;
  if (request.method == "PUT") {
    body = requestObject(request);
    bool complete = body.has_value();
    // The test of `complete` comes first, which keeps a missing body from being read.
    for (const char* key : kNumbers) complete = complete && body->contains(key) && (*body)[key].is_number_integer();
    if (!complete) return refusal(400, "invalid_request", "All eleven parameters are required");
  }
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  json::Json& record = serviceRecord(lock, state, id);
  // Both parts first: adding a member to the record moves the others.
  awgOf(record);
  awgApplyOf(record);
  json::Json& params = record["awg"];
  json::Json& apply = record["awg_apply"];
  if (!body) {
    advanceApply(apply);
    return success(awgAnswer(params, apply));
  }
  const auto number = [&body](const char* key) { return (*body)[key].get<std::int64_t>(); };
  if (number("jc") < 1 || number("jc") > 12) return refusal(422, "jc_out_of_range", "jc goes from 1 to 12");
  // Equal sizes are allowed: 50 and 50 passes, jmin 60 with jmax 50 is refused, and so is a jmax
  // of 1200.
  if (number("jmin") < 1 || number("jmax") < number("jmin") || number("jmax") > 1199) {
    return refusal(422, "junk_size_invalid", "Junk sizes must satisfy 1 <= jmin <= jmax <= 1199");
  }
  const std::int64_t h[] = {number("h1"), number("h2"), number("h3"), number("h4")};
  // Compares each pair once. For 1, 2, 1, 4 the first and third match, and the change is refused.
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (h[i] == h[j]) return refusal(422, "header_magic_collision", "Header magic values must differ");
    }
  }
  // Reached only once every check has passed, so a refused change leaves no parameter half
  // written.
  for (const char* key : kNumbers) params[key] = number(key);
  params["is_custom"] = true;
  // As a real server: the values are taken at once and applied in the background over the
  // next reads, while the set in use stays active.
  apply["reads_left"] = apply["apply_reads"];
  // As with the ports, 0 applies the values within this request, while any other number leaves
  // "active" alone until a later read ends the change.
  apply["applying"] = apply["apply_reads"].get<int>() != 0;
  if (!apply["applying"].get<bool>()) apply["active"] = apply["ends_active"];
  return success(awgAnswer(params, apply));
}

void ServerSettingsRoutes::setAwgApply(ServiceApiState& state, const std::string& serviceId, int applyingReads,
                                       bool endsActive) {
  auto lock = lockState(state);
  // "ends_active" is read when a change ends, so it needs no separate step for one in progress;
  // the reads left were copied at its start and do.
  json::Json& apply = awgApplyOf(serviceRecord(lock, state, serviceId));
  apply["apply_reads"] = applyingReads;
  apply["ends_active"] = endsActive;
  // A change being applied now takes the new course too.
  if (apply["applying"].get<bool>()) apply["reads_left"] = applyingReads;
}

// With nothing being applied only the plan for later changes is altered: "active" keeps its value
// until the next save is applied.
void ServerSettingsRoutes::setPortsApply(ServiceApiState& state, const std::string& serviceId, int applyingReads,
                                         bool endsActive) {
  auto lock = lockState(state);
  json::Json& apply = portsApplyOf(serviceRecord(lock, state, serviceId));
  apply["apply_reads"] = applyingReads;
  apply["ends_active"] = endsActive;
  if (apply["applying"].get<bool>()) apply["reads_left"] = applyingReads;
}

// Changes neither the plan nor "active". With a count of 1 the next read answers applying and the
// one after it done; with the starting count of 0 the next read already ends it.
void ServerSettingsRoutes::setPortsApplying(ServiceApiState& state, const std::string& serviceId) {
  auto lock = lockState(state);
  json::Json& apply = portsApplyOf(serviceRecord(lock, state, serviceId));
  apply["applying"] = true;
  apply["reads_left"] = apply["apply_reads"];
}

// The client's settings are copied under _mutex and that lock is released before the state's is
// taken, so the two never wait on each other.
BackendAnswer ServerSettingsRoutes::bindSmartDns(ServiceApiState& state) {
  std::optional<std::string> address;
  bool isPublic = true;
  bool subscription = true;
  {
    std::lock_guard lock(_mutex);
    address = _clientAddress;
    isPublic = _clientPublic;
    subscription = _subscription;
  }
  // The order decides which refusal is seen: without a subscription and without an address the
  // answer is "smartdns_no_subscription".
  if (!subscription) return refusal(403, "smartdns_no_subscription", "Smart DNS needs an active subscription");
  if (!address) return refusal(400, "smartdns_no_client_addr", "The client address cannot be told");
  if (!isPublic) return refusal(403, "smartdns_not_public", "The client address is not public");
  auto lock = lockState(state);
  json::Json& mine = state.module(lock, kModule);
  mine["smartdns_bound_ip"] = *address;
  return success(json::Json{{"ip", *address}, {"bound_ip", *address}});
}

// Changes what later PUTs may ask for, not what is switched on: taking IPv6 away leaves an enabled
// IPv6 enabled.
void ServerSettingsRoutes::setIpFamilyOffer(ServiceApiState& state, const std::string& serviceId, bool ipv6Available,
                                            bool ipv4DisableAvailable) {
  auto lock = lockState(state);
  json::Json& family = ipFamilyOf(serviceRecord(lock, state, serviceId));
  family["ipv6_available"] = ipv6Available;
  family["ipv4_disable_available"] = ipv4DisableAvailable;
}

// Counts for later binds only; an address already bound stays in the shared state.
void ServerSettingsRoutes::setSmartDnsClient(std::optional<std::string> address, bool isPublic) {
  std::lock_guard lock(_mutex);
  _clientAddress = std::move(address);
  _clientPublic = isPublic;
}

void ServerSettingsRoutes::setSmartDnsSubscription(bool active) {
  std::lock_guard lock(_mutex);
  _subscription = active;
}

std::optional<std::string> ServerSettingsRoutes::smartDnsBoundAddress(ServiceApiState& state) {
  auto lock = lockState(state);
  json::Json& mine = state.module(lock, kModule);
  auto it = mine.find("smartdns_bound_ip");
  // The member is missing until a first bind succeeds, as refused binds store nothing.
  if (it == mine.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace korvel::testing::backend
