#include "app/services/account_info/get_account_info.h"

#include <exception>
#include <string>
#include <utility>

#include "app/services/account/business_invitation_strip.h"
#include "app/services/account/invite_offer_banner.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/api/account_call_failure.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/checkout/checkout_gateway_sticky_session.h"
#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/checkout/checkout_open_policy.h"
#include "app/services/polling/client_poll_policy.h"
#include "app/services/local_stores/russia_protocol_policy.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/checkout/store_checkout_context.h"
#include "app/services/update/update_available_banner.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Result = DataOrFailure<AccountInfo>;

constexpr const char* kSuperseded = "account_superseded";

std::optional<json::Json> member(const json::Json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return *it;
}

// The answer's "message" text, else the translated "unexpected_error".
std::string answerMessage(const json::Json& body) {
  if (body.is_object()) {
    auto it = body.find("message");
    if (it != body.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  }
  return MyAPI::tr("unexpected_error");
}

}  // namespace

void applyAccountInfoSwitches(const AccountInfo& info, const json::Json& data, int accountRevision) {
  CheckoutOpenPolicy& checkout = CheckoutOpenPolicy::instance();
  checkout.setCheckoutAb(info.checkoutAb());
  checkout.recordRuSbpV1Default(info.ruSbpV1Default(), accountRevision);
  if (!info.vpnStatusDesign().empty()) VpnStatusDesignFlag::applyServerDesign(info.vpnStatusDesign());
  UpdateAvailableBanner::serverEnabled().setValue(info.updateBannerEnabled());
  InviteOfferBanner::serverEnabled().setValue(info.inviteBannerEnabled());
  BusinessInvitationStrip::serverEnabled().setValue(info.businessBannerEnabled());
  RireConnectPolicy::instance().applyServerPolicy(info.allowsGatewayCheckout(), info.rireConnectEnabled(),
                                                  info.rireMultiRouteX2Enabled(), accountRevision);
  if (info.allowsGatewayCheckout()) {
    CheckoutGatewayStickySession::instance().recordServerConfirmation(accountRevision, info.checkoutCountry(),
                                                                      info.clientId());
  }
  OfflineFirstPolicy::applyServerValue(member(data, "draxo_offline_first"));
  ClientPollPolicy::applyServerValue(member(data, "client_poll_policy"));
  TrialAtCheckout::instance().record(info.trialAtCheckout(), accountRevision);
  // Remembering the country is a preference write of its own; the call does not wait for it.
  (void)RussiaProtocolPolicy::instance().recordNetworkCountry(info.networkCountry());
}

toolkit::async::Task<DataOrFailure<AccountInfo>> getAccountInfo(GetAccountInfoArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [&scope, &callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  if (!current()) co_return Result::failure(kSuperseded, nullptr, kSuperseded);

  AccountCallerRequest request;
  request.headers.set("X-Checkout-Reasons", "store_catalog_failed,current_storefront");
  if (args.reviewPrompt) request.headers.set("X-Review-Prompt", "1");
  if (args.forCheckout) {
    const std::map<std::string, std::string> extra = co_await StoreCheckoutContext::headers();
    if (!current()) co_return Result::failure(MyAPI::tr("session_expired_sign_in_again"));
    for (const auto& [name, value] : extra) request.headers.set(name, value);
  }
  request.path = ApiEndpoint::current() + "/account/info";
  request.isCurrent = callerTest;

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    response = co_await _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (!current()) co_return Result::failure(kSuperseded, error, kSuperseded);
    co_return accountCallFailure<AccountInfo>(error);
  }

  const json::Json& body = response->data;
  const bool success = response->statusCode == 200 && body.is_object() && body.contains("status") &&
                       body["status"] == "success" && body.contains("data") && body["data"].is_object();
  if (!success) co_return Result::failure(answerMessage(body));
  if (!current()) co_return Result::failure(MyAPI::tr("session_expired_sign_in_again"));

  const json::Json& data = body["data"];
  AccountInfo info = AccountInfo::fromJson(data);
  applyAccountInfoSwitches(info, data, scope.expectedAccountRevision());
  co_return Result::data(std::move(info));
}

}  // namespace korvel::app
