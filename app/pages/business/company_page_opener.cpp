/*
 * Builds the page for a tapped company row, testing the token and the account revision once and
 * handing the same revision to the details page, which keeps testing it.
 */
#include "app/pages/business/company_page_opener.h"

#include "app/features/business/account_changed/company_account_changed.h"
#include "app/pages/business/details/company_details_page.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

toolkit::ui::WidgetPtr companyPageFor(const json::Json& organization, int revision) {
  if (!MyAPI::hasAccessToken() || MyAPI::accountRevision().value() != revision) return CompanyAccountChanged::create({});
  // A record without an id gives the page an empty organizationId.
  const json::Json* id = json::presentMember(organization, "id");
  return CompanyDetailsPage::create({.organizationId = id != nullptr ? json::valueText(*id) : std::string(),
                                     .revision = revision});
}

}  // namespace korvel::app
