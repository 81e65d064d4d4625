// The modules of the service API's computed routes, in the order they are asked. Each
// family adds its line here and its file under service_api/ (the account families under
// service_api/account/). The list lives above both folders, so neither includes the other.

#include <utility>

#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/service_api_module.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/account_info_routes.h"
#include "testing/backend/service_api/account/provider_routes.h"
#include "testing/backend/service_api/account/auth_routes.h"
#include "testing/backend/service_api/account/approval_routes.h"
#include "testing/backend/service_api/account/device_link_routes.h"
#include "testing/backend/service_api/account/email_change_routes.h"
#include "testing/backend/service_api/account/session_routes.h"
#include "testing/backend/service_api/account/deletion_routes.h"
#include "testing/backend/service_api/sharing_routes.h"
#include "testing/backend/service_api/speed_limit_routes.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/outside_server_routes.h"
#include "testing/backend/service_api/client_link_routes.h"
#include "testing/backend/service_api/services_routes.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/history_routes.h"
#include "testing/backend/service_api/support_routes.h"
#include "testing/backend/service_api/speed_check_routes.h"
#include "testing/backend/service_api/notification_routes.h"
#include "testing/backend/service_api/inbox_routes.h"
#include "testing/backend/service_api/autofix_routes.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/speech_routes.h"
#include "testing/backend/service_api/analytics_routes.h"
#include "testing/backend/service_api/nopay_routes.h"
#include "testing/backend/service_api/business_invitation_preview_routes.h"
#include "testing/backend/service_api/business_notice_routes.h"
#include "testing/backend/service_api/business_routes.h"
#include "testing/backend/service_api/business_request_routes.h"
#include "testing/backend/service_api/update_routes.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/server_ops_routes.h"
#include "testing/backend/service_api/change_ip_routes.h"
#include "testing/backend/service_api/protocol_catalogue_routes.h"
#include "testing/backend/service_api/server_settings_routes.h"
#include "testing/backend/service_api/relay_rule_routes.h"
#include "testing/backend/service_api/split_routes.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/billing/payment_page.h"
#include "testing/backend/service_api/billing/renewal_routes.h"
#include "testing/backend/service_api/billing/referral_routes.h"
#include "testing/backend/service_api/billing/transaction_routes.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/billing/service_cancel_routes.h"
#include "testing/backend/service_api/billing/promo_routes.h"

namespace korvel::testing::backend {

namespace {

// The client id of the session the directory issued for the request's bearer; "" for any
// other bearer.
auto callerOf(const BackendSettings& settings) {
  // Settings are captured by value, so the function may outlive the caller's object. The directory
  // is built anew for each call on the lock passed in, so whoever calls this must already hold the
  // state's lock.
  return [settings](const ReceivedRequest& request, ServiceApiState& state, const ServiceApiState::Lock& lock) {
    AccountDirectory accounts(state, lock, settings);
    const json::Json* session = accounts.sessionOfRequest(request);
    // The id is copied out while the directory and the lock still stand. A session without a
    // "client_id" also gives "", so the caller cannot tell it from an unknown bearer.
    return session != nullptr ? session->value("client_id", std::string()) : std::string();
  };
}

}  // namespace

// The order of the pushes is the order of asking, so a module that answers a broad range of paths
// belongs after those with narrower ones. Some modules are handed others by reference or pointer.
// Those stay good when a unique_ptr is moved or the vector grows, since the objects themselves do
// not move, but the modules must be kept together for as long as any of them is used.
std::vector<std::unique_ptr<ServiceApiModule>> makeServiceApiModules(const BackendSettings& settings) {
  // Every seeded date counts from the one start day of the account's story.
  const StoryDates story(settings);
  // The story above is local to this call, so a module given it must keep its own copy to use it
  // in later answers.
  std::vector<std::unique_ptr<ServiceApiModule>> modules;
  // The trouble-shooter moves services as a change of location does.
  auto catalogue = std::make_unique<CatalogueRoutes>(settings);
  // Taken before the pointer is moved away; after the move below, "catalogue" is null and this
  // reference is the way to the object.
  CatalogueRoutes& moves = *catalogue;
  // Each use of callerOf makes a separate function with its own copy of the settings.
  modules.push_back(std::make_unique<SharingRoutes>(callerOf(settings)));
  modules.push_back(std::make_unique<SpeedLimitRoutes>());
  modules.push_back(std::make_unique<GiftRoutes>());
  // Needs no arguments: its tickets and switches live in the shared state, not in the object.
  modules.push_back(std::make_unique<SupportRoutes>());
  modules.push_back(std::make_unique<SpeedCheckRoutes>());
  modules.push_back(std::make_unique<NotificationRoutes>());
  modules.push_back(std::make_unique<InboxRoutes>());
  // Gets the very catalogue object that is listed further down. This is why the catalogue is made
  // first although it is asked later.
  modules.push_back(std::make_unique<AutofixRoutes>(moves));
  // Before the assistant routes, which answer every other path below "/assistant/".
  modules.push_back(std::make_unique<SpeechRoutes>());
  modules.push_back(std::make_unique<AssistantRoutes>());
  modules.push_back(std::make_unique<AnalyticsRoutes>());
  modules.push_back(std::make_unique<NopayRoutes>());
  modules.push_back(std::make_unique<BusinessInvitationPreviewRoutes>());
  modules.push_back(std::make_unique<BusinessNoticeRoutes>());
  modules.push_back(std::make_unique<BusinessRoutes>());
  modules.push_back(std::make_unique<BusinessRequestRoutes>());
  // Unlike the support desk, this one keeps its files in the object itself, so publishing needs
  // this very instance. It starts empty and leaves requests alone until something is published;
  // from then on a GET for a published path ends here, ahead of the modules below.
  modules.push_back(std::make_unique<UpdateRoutes>());
  auto services = std::make_unique<ServicesRoutes>(settings, callerOf(settings));
  // Const, because the history and the renewals that receive it are only meant to read from it. As
  // with the catalogue, it is taken before the move.
  const ServicesRoutes& suspended = *services;
  modules.push_back(std::move(services));
  // The catalogue takes its place in the order of asking here, after the services.
  modules.push_back(std::move(catalogue));
  // The service routes tell the history what they did to a past service.
  auto history = std::make_unique<HistoryRoutes>(story, &suspended);
  // Not const, since the cancel routes below get it to record changes. It has to be made before
  // them.
  HistoryRoutes& past = *history;
  modules.push_back(std::move(history));
  modules.push_back(std::make_unique<OutsideServerRoutes>());
  modules.push_back(std::make_unique<ClientLinkRoutes>());
  modules.push_back(std::make_unique<EntryCityRoutes>());
  modules.push_back(std::make_unique<ServerOpsRoutes>());
  modules.push_back(std::make_unique<ChangeIpRoutes>());
  modules.push_back(std::make_unique<ProtocolCatalogueRoutes>(settings));
  modules.push_back(std::make_unique<ServerSettingsRoutes>());
  modules.push_back(std::make_unique<RelayRuleRoutes>());
  modules.push_back(std::make_unique<SplitRoutes>());
  modules.push_back(std::make_unique<OrderRoutes>(settings));
  modules.push_back(std::make_unique<PaymentPage>());
  // Shares one ServicesRoutes with the history, so both draw on the same object for suspended
  // services instead of each keeping its own.
  modules.push_back(std::make_unique<RenewalRoutes>(&suspended));
  modules.push_back(std::make_unique<ReferralRoutes>());
  // The same story goes to the history, the transactions and the recurring subscriptions, so their
  // dates count from one day.
  modules.push_back(std::make_unique<TransactionRoutes>(story));
  modules.push_back(std::make_unique<TrialRoutes>(settings));
  modules.push_back(std::make_unique<RecurringRoutes>(story));
  // Takes a reference rather than a pointer, so there must be a history; the order of the lines
  // above provides it.
  modules.push_back(std::make_unique<ServiceCancelRoutes>(past));
  modules.push_back(std::make_unique<PromoRoutes>());
  modules.push_back(std::make_unique<ApprovalRoutes>(settings));
  modules.push_back(std::make_unique<DeviceLinkRoutes>(settings));
  modules.push_back(std::make_unique<SessionRoutes>(settings));
  modules.push_back(std::make_unique<DeletionRoutes>(settings));
  modules.push_back(std::make_unique<EmailChangeRoutes>(settings));
  modules.push_back(std::make_unique<AuthRoutes>(settings));
  modules.push_back(std::make_unique<AccountInfoRoutes>(settings));
  modules.push_back(std::make_unique<ProviderRoutes>(settings));
  // Returning moves the vector or builds it in place. The modules stay where they are, so the
  // references between them hold.
  return modules;
}

}  // namespace korvel::testing::backend
