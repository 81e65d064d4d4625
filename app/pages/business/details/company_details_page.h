#pragma once

// CompanyDetailsPage: one organisation the signed-in user belongs to. It shows the company
// VPNs the organisation grants the user (with their company speed limits; a tap picks one for
// the home screen), the user's requests to the company's administrators with their status and
// their reply threads, and a form: a slow-connection report when the company grants a VPN, a
// general request when it grants none.
//
// The page belongs to the account it was opened for: it keeps the account revision of its
// opening and, once that changes, shows only the account-changed card under the title
// "business_company_title". The organisation is looked up by id in the business state on
// every build (its "name" and "role").
//
//   navigator.push(PageRoute::make({.builder = [id, revision](BuildContext&) {
//     return CompanyDetailsPage::create({.organizationId = id, .revision = revision});
//   }}));
//
// Every text but the backend's data and the fallback name "VPN" is a translation key, shown in
// the app's language and direction.

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct CompanyDetailsPageProps {
  toolkit::ui::KeyRef key;
  // The organisation's "id" as text.
  std::string organizationId;
  // The account revision at the tap that opened the page; none takes the revision at creation.
  std::optional<int> revision;
};

class CompanyDetailsPage final
    : public toolkit::ui::PropsWidget<CompanyDetailsPage, toolkit::ui::StatefulWidget, CompanyDetailsPageProps> {
 public:
  static constexpr const char* kBackKey = "business-company-back";
  static constexpr const char* kNoVpnKey = "business-company-no-vpn";
  static constexpr const char* kAccountChangedKey = "business-company-account-changed";
  static constexpr const char* kGrantCardPrefix = "business-grant-card-";
  static constexpr const char* kSpeedLimitKey = "business-grant-speed-limit";
  static constexpr const char* kRequestTilePrefix = "business-request-";
  static constexpr const char* kFormKey = "business-report-form";
  static constexpr const char* kFieldKey = "business-report-field";
  static constexpr const char* kDiagnosticsKey = "business-report-diagnostics";
  static constexpr const char* kSendKey = "business-report-send";
  static constexpr const char* kMessageKey = "business-request-message";
  static constexpr const char* kRepliesKey = "business-request-replies";
  static constexpr const char* kNoticeReason = "business_request_action_failed";
  static constexpr const char* kScreenEvent = "business_company";
  // The bound of a request's text.
  static constexpr int kMaxBodyChars = 5000;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
