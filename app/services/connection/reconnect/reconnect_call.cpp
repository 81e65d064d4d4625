// The state of one reconnect call and its shared steps: the currency test, the services
// fetch, the configuration load and the policy-capture entry.

#include "app/services/connection/reconnect/reconnect_call.h"

#include "app/services/active_services/get_active_services.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app::reconnect {

namespace async = toolkit::async;
using async::Future;
using namespace my_vpn;

ReconnectCall::ReconnectCall(std::string id, ReconnectOptions given, VPNConfigurationApplyAttemptPtr attempt_,
                             bool own, VpnDriver driver, AccountRequestScope scope_)
    : serviceId(std::move(id)),
      options(std::move(given)),
      replacementId(options.replacementServiceId.value_or(serviceId)),
      attempt(std::move(attempt_)),
      ownAttempt(own),
      accountRevision(accountRevisionNow()),
      scope(std::move(scope_)),
      signedIn(attempt->signedIn),
      oldDriver(driver),
      physicalStop(driver ? MyVPN::_physicalStopFor(driver, options.expectedIntentRevision.value_or(
                                                                MyVPN::state().intentRevision),
                                                    scope)
                          : nullptr),
      expected(options.expectedIntentRevision.value_or(MyVPN::state().intentRevision)) {}

std::shared_ptr<ReconnectCall> ReconnectCall::begin(std::string serviceId, ReconnectOptions options) {
  VPNConfigurationApplyAttemptPtr attempt = options.configurationApply;
  const bool own = attempt == nullptr;
  if (own) attempt = MyVPN::beginOwnedConfigurationApply();
  AccountRequestScope scope = attempt->accountScope;
  VpnDriver driver = MyVPN::state().activeProtocol;
  return std::make_shared<ReconnectCall>(std::move(serviceId), std::move(options), std::move(attempt), own,
                                         std::move(driver), std::move(scope));
}

bool ReconnectCall::stillCurrent() const {
  return expected == MyVPN::state().intentRevision && accountRevisionNow() == accountRevision &&
         MyVPN::_credentialsCurrent(scope, signedIn) && attempt->isCurrent();
}

bool ReconnectCall::ownsStop(int stopRevision) const {
  const auto adopted = [stopRevision](int revision) { return revision == stopRevision || revision == stopRevision - 1; };
  return MyVPN::state().intentRevision == stopRevision && adopted(expected) && adopted(attempt->intentRevision) &&
         accountRevisionNow() == accountRevision && MyVPN::_credentialsCurrent(scope, signedIn) && !attempt->cancelled &&
         attempt->ownsAccount() && attempt->_ownsCredentials() && notFalse(attempt->callerCurrent);
}

bool ReconnectCall::isCurrent() {
  if (stillCurrent()) return true;
  if (options.onSuperseded) options.onSuperseded();
  return false;
}

std::function<bool()> ReconnectCall::currentTest() {
  std::weak_ptr<ReconnectCall> weak = weak_from_this();
  return [weak] {
    const auto self = weak.lock();
    return self && self->isCurrent();
  };
}

std::function<bool()> ReconnectCall::quietTest() {
  std::weak_ptr<ReconnectCall> weak = weak_from_this();
  return [weak] {
    const auto self = weak.lock();
    return self && self->stillCurrent();
  };
}

Future<DataOrFailure<ActiveServiceList>> ReconnectCall::fetchServices() {
  const std::function<Future<DataOrFailure<ActiveServiceList>>()> source = options.getActiveServices;
  const AccountRequestScope listScope = scope;
  const std::function<bool()> test = currentTest();
  return own([source, listScope, test]() -> Future<DataOrFailure<ActiveServiceList>> {
    if (source) return source();
    return getActiveServices({.accountScope = listScope, .isCurrent = test}).future();
  });
}

Future<DataOrFailure<ActiveServicePtr>> ReconnectCall::load(ActiveServicePtr service, VPNProtocolType kind_) {
  const auto loader = options.loadConfiguration;
  const AccountRequestScope loadScope = scope;
  const std::function<bool()> test = currentTest();
  return own([loader, loadScope, test, service = std::move(service), kind_]() -> Future<DataOrFailure<ActiveServicePtr>> {
    if (loader) return loader(service, kind_);
    return MyVPN::loadServiceConfiguration(service, kind_, loadScope, test);
  });
}

void ReconnectCall::enterPolicyContinuation() {
  if (!isDraxo(oldDriver)) return;
  std::weak_ptr<ReconnectCall> weak = weak_from_this();
  const VpnDriver driver = oldDriver;
  const std::string id = serviceId;
  // The capture stays this call's while the call is current (or its own stop is taking the
  // tunnel down) and the old tunnel is still the running one of the service.
  capture = DraxoVPNProtocol::capturePolicyRecovery(
      serviceId,
      [weak, driver, id] {
        const auto self = weak.lock();
        if (!self || MyVPN::state().activeProtocol != driver || MyVPN::state().activeServiceId != id) return false;
        return self->stillCurrent() || (self->stopRevision && self->ownsStop(*self->stopRevision));
      },
      scope);
  MyVPN::PolicyIntentContinuation entry{
      .adopt =
          [weak](int previous, int next) {
            const auto self = weak.lock();
            if (!self || previous != self->expected || !self->stillCurrent() || next != previous + 1) return;
            self->attempt->_adoptOwnIntent(previous, next);
            self->expected = next;
          },
      .complete =
          [weak] {
            const auto self = weak.lock();
            if (self && self->attempt->intentRevision == self->expected) self->attempt->inFlight = false;
          },
      .issued =
          [weak](PhysicalStop stop) {
            const auto self = weak.lock();
            if (!self || self->attempt->intentRevision != self->expected || !self->oldDriver) return;
            self->attempt->capturedStop = MyVPN::_captureConfigurationAttemptStop(
                self->attempt, self->accountRevision, self->oldDriver, self->expected, self->serviceId,
                self->serviceId, std::move(stop));
          },
  };
  MyVPN::state().companyPolicy._policyIntentContinuations.insert_or_assign(capture, std::move(entry));
}

void ReconnectCall::leavePolicyContinuation() {
  if (capture) MyVPN::state().companyPolicy._policyIntentContinuations.erase(capture);
}

}  // namespace korvel::app::reconnect
