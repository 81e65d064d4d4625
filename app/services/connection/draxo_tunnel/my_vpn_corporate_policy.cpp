// The company policy of a connected company service: the watch that checks the policy every
// 60 s and stops the tunnel when it no longer matches what the connect verified, and the
// decisions of which kind a company connect uses and when a connect switches Draxo services.

#include "app/services/business/business_request.h"
#include "app/services/call_results/http_status_policy.h"
#include "app/services/connection/draxo_tunnel/corporate_stop_listener.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using Check = CorporatePolicyWatch::Check;
using namespace my_vpn;

namespace {

// A refusal by status: no answer and a transient status (a server failure, a time-out, a
// rate limit) say nothing about the policy; every other answer refuses it.
Check refusalByStatus(const std::optional<int>& status) {
  if (!status || HttpStatusPolicy::transient(*status)) return Check::noAnswer;
  return Check::mismatch;
}

Task<Check> policyCheck(std::string serviceId, std::optional<std::string> organizationId, int version) {
  const std::string path = "/me/services/" + text::percentEncodeComponent(serviceId) + "/policy";
  json::Json reply;
  try {
    const Future<json::Json> asked = businessRequest(path).future();
    reply = co_await asked;
  } catch (const BusinessRequestException& error) {
    co_return refusalByStatus(error.status());
  } catch (const toolkit::http::HttpException& error) {
    co_return refusalByStatus(error.statusCode());
  } catch (...) {
    co_return Check::noAnswer;
  }
  const auto org = reply.find("organization_id");
  const auto got = reply.find("version");
  const bool sameOrganization = organizationId && org != reply.end() && org->is_string() &&
                                org->get_ref<const std::string&>() == *organizationId;
  const bool sameVersion = got != reply.end() && got->is_number_integer() && got->get<long long>() == version;
  co_return sameOrganization && sameVersion ? Check::matches : Check::mismatch;
}

CorporatePolicyWatch::StopListener& stopListener() {
  static auto* listener = new CorporatePolicyWatch::StopListener();  // never freed
  return *listener;
}

}  // namespace

void setCorporateStopListener(CorporatePolicyWatch::StopListener listener) { stopListener() = std::move(listener); }

const CorporatePolicyWatch::StopListener& corporateStopListener() { return stopListener(); }

Future<bool> MyVPN::_watchCorporatePolicy(ActiveServicePtr service, int accountRevision, int policyVersion,
                                          int intentRevision, VpnDriver driver, bool checkImmediately) {
  _corporatePolicyWatch().cancel();
  if (!service || !service->isCorporate()) {
    state().companyPolicy._corporatePolicyTarget.reset();
    return toolkit::async::makeReadyFuture(true);
  }
  state().companyPolicy._corporatePolicyTarget = CorporatePolicyTarget{accountRevision, service, policyVersion};

  const std::optional<int> epoch = isDraxo(driver) ? std::optional<int>(DraxoVPNProtocol::operationEpoch()) : std::nullopt;
  const std::function<bool()> nativeCurrent = [epoch] {
    return !epoch || *epoch == DraxoVPNProtocol::operationEpoch();
  };
  const std::string id = service->id();
  const std::function<bool()> ownsConnection = [accountRevision, intentRevision, id, driver, nativeCurrent] {
    return accountRevisionNow() == accountRevision && MyVPN::state().intentRevision == intentRevision &&
           state().activeServiceId == id && state().activeProtocol == driver && nativeCurrent();
  };
  const CorporatePolicyWatch::StopFactory onMismatch = [driver, id, nativeCurrent](std::function<bool()> ownsWatch) {
    const NullableTest beforeNativeStop = [ownsWatch, nativeCurrent]() -> std::optional<bool> {
      return ownsWatch() && nativeCurrent();
    };
    const std::function<Future<bool>()> stop = captureConditionalStop(driver, beforeNativeStop, id);
    return std::function<Future<void>()>([stop] { return settledOf(stop()); });
  };
  const std::optional<std::string> organizationId = service->corporateOrganizationId();
  const std::function<Future<Check>()> check = [id, organizationId, policyVersion] {
    return policyCheck(id, organizationId, policyVersion).future();
  };
  _corporatePolicyWatch().setStopListener(stopListener());
  return _corporatePolicyWatch().start(onMismatch, checkImmediately, ownsConnection, check);
}

bool MyVPN::corporateConnectUsesDraxo(const ActiveService& service, VPNProtocolType selected,
                                      std::optional<VPNProtocolType> protocol) {
  if (!service.isCorporate()) return false;
  const std::vector<VPNProtocolType> declared = VPNProtocolFactory::declaredProtocolsForService(service);
  const bool onlyDraxo = std::all_of(declared.begin(), declared.end(),
                                     [](VPNProtocolType kind) { return kind == VPNProtocolType::korvelDraxo; });
  if (onlyDraxo || service.splitTunneling()) return true;
  const std::optional<VPNProtocolType> kind =
      protocol ? protocol : VPNProtocolFactory::resolvePreferredProtocol(service, selected);
  return kind == VPNProtocolType::korvelDraxo;
}

bool MyVPN::switchesDraxoService(VPNProtocolType kind, const std::optional<std::string>& activeServiceId,
                                 const std::string& serviceId) {
  return kind == VPNProtocolType::korvelDraxo && activeServiceId && *activeServiceId != serviceId;
}

}  // namespace korvel::app
