/*
 * Decides whether a company service may proceed under a policy that records network activity,
 * asking the user only when no earlier answer covers the notice. A request passes through the
 * policy checks, then the remembered acceptances, and last the prompt. Acceptances are shared per
 * organisation, while a second map records which version applies to a single service so that it
 * can be looked up later. Both live in static members together with the prompt, which has to be
 * set before the first question, as without one the answer is no.
 */
#include "app/services/business/corporate_activity_consent.h"

#include <optional>
#include <utility>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

std::set<std::string> CorporateActivityConsent::_accepted;
std::map<std::string, int> CorporateActivityConsent::_serviceVersions;
CorporateActivityConsent::Prompt CorporateActivityConsent::_prompt;

namespace {

constexpr int kDefaultRetentionDays = 7;

// The result points into the caller's policy, so it must not outlive that object. Null covers a
// policy that is no object and an audit member that is missing or of another type.
const json::Json* auditOf(const json::Json& policy) {
  if (!policy.is_object()) return nullptr;
  const auto it = policy.find("activity_audit");
  return it != policy.end() && it->is_object() ? &*it : nullptr;
}

// Only a JSON boolean counts: the string "true" or the number 1 reads as false.
bool isTrue(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The member as a whole number; none when absent or null; throws when it is something else.
std::optional<long long> wholeNumber(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  // A float such as 3.0 is rejected too, since only integer JSON numbers pass.
  if (!it->is_number_integer()) {
    throw toolkit::async::AppException("FormatException", std::string("activity notice ") + key + " is not an integer");
  }
  return it->get<long long>();
}

// Revision 4 and service "1004" give "4/1004", so entries of an earlier account revision no longer
// match.
std::string serviceKey(int accountRevision, const std::string& serviceId) {
  return std::to_string(accountRevision) + "/" + serviceId;
}

// Falls back from a non-empty company name to the organisation id, then to a fixed word.
std::string companyNameOf(const ActiveService& service) {
  const json::Json& raw = service.toJson();
  const auto it = raw.find("corporate_company_name");
  if (it != raw.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
  if (service.corporateOrganizationId()) return *service.corporateOrganizationId();
  return "Company";
}

}  // namespace

bool CorporateActivityConsent::enabled(const json::Json& policy) {
  const json::Json* audit = auditOf(policy);
  return audit != nullptr && isTrue(*audit, "enabled");
}

int CorporateActivityConsent::acceptedVersion(const std::string& serviceId, int accountRevision) {
  const auto it = _serviceVersions.find(serviceKey(accountRevision, serviceId));
  return it == _serviceVersions.end() ? 0 : it->second;
}

std::string CorporateActivityConsent::description(bool russian, int retentionDays) {
  const std::string days = std::to_string(retentionDays);
  if (russian) {
    return "Компания записывает время, домен или IP назначения, порт и результат обработки соединений, которые "
           "проходят через её VPN-сервер. Журнал используется для категорий ресурсов и оценки периодов сетевой "
           "активности — это не время работы или чтения сайта. Хранение — " +
           days +
           " дн. Полные URL и содержимое запросов не записываются. Личные VPN, прямой трафик и локальные блокировки "
           "в этот журнал не входят.";
  }
  return "Your company records time, destination host or IP, port and the outcome of connections passing through its "
         "VPN server. The journal is used to categorize destinations and estimate periods of network activity, not "
         "time working or reading a website. Retention: " +
         days +
         " days. Full URLs and request contents are not recorded. Personal VPNs, direct traffic and local blocks are "
         "excluded.";
}

void CorporateActivityConsent::setPrompt(Prompt prompt) { _prompt = std::move(prompt); }

void CorporateActivityConsent::reset() {
  _accepted.clear();
  _serviceVersions.clear();
  _prompt = nullptr;
}

Future<bool> CorporateActivityConsent::ensure(ActiveServicePtr service, json::Json policy, int accountRevision) {
  return _ensure(std::move(service), std::move(policy), accountRevision).future();
}

Task<bool> CorporateActivityConsent::_ensure(ActiveServicePtr service, json::Json policy, int accountRevision) {
  if (!service) co_return false;
  const std::string key = serviceKey(accountRevision, service->id());
  const json::Json* audit = auditOf(policy);
  // The order matters: audit may be null, and enabled() being true is what proves it can be
  // dereferenced.
  if (!service->isCorporate() || !enabled(policy) || isTrue(*audit, "notice_acknowledged")) {
    // No acceptance applies here, so acceptedVersion() must go back to 0 for this service.
    _serviceVersions.erase(key);
    co_return true;
  }
  std::optional<long long> version = wholeNumber(*audit, "notice_version");
  // Used only when notice_version is absent or null: null with policy_version 3 gives 3, but a
  // notice_version of 0 stays 0 and is refused below.
  if (!version) version = wholeNumber(*audit, "policy_version");
  if (!version || *version < 1) co_return false;
  int retention = kDefaultRetentionDays;
  const auto days = audit->find("retention_days");
  // Unlike the versions, a retention of another type does not throw; "30" as a string leaves 7
  // days.
  if (days != audit->end() && days->is_number_integer()) retention = days->get<int>();

  const std::string acceptance = std::to_string(accountRevision) + "/" +
                                 service->corporateOrganizationId().value_or("") + "/" + std::to_string(*version);
  if (_accepted.contains(acceptance)) {
    // The acceptance may have come through another service of the organisation, so this service's
    // version is recorded here as well.
    _serviceVersions[key] = static_cast<int>(*version);
    co_return true;
  }
  const Future<bool> prompted =
      _prompt ? _prompt(companyNameOf(*service), retention) : toolkit::async::makeReadyFuture(false);
  // A refusal stores nothing, so the next call asks again.
  if (!co_await prompted) co_return false;
  _accepted.insert(acceptance);
  _serviceVersions[key] = static_cast<int>(*version);
  co_return true;
}

}  // namespace korvel::app
