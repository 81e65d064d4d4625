/*
 * Puts one pending invitation with fixed values into the list that the preview, claim and decline
 * routes search, and returns the same values with the link. Seeding again puts back the invitation
 * after it was claimed.
 */
#include "testing/backend/service_api/business_seed.h"

#include "testing/backend/service_api/business_notice_routes.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kInvitationId = "inv-seed-1";
constexpr const char* kToken = "KorvelTestCompanyInvitation0123456789_-Acme";
constexpr const char* kCompany = "Korvel Test Company";
constexpr const char* kGrantedService = "1001";

}  // namespace

SeededInvitation seedCompanyInvitation(ServiceApiState& state) {
  SeededInvitation seeded{kInvitationId, kToken, kCompany, std::string("korvelvpn://business/join?token=") + kToken};
  // A claim copies this object whole into "grants" and adds the company's id and name.
  const json::Json grant{{"id", "grant-seed-1"},
                         {"vpn", {{"data", {{"service_id", kGrantedService}, {"name", "Office VPN"}}}}}};
  BusinessNoticeRoutes::setList(
      state, "invitations",
      json::Json::array({json::Json{{"id", seeded.id},
                                    {"token", seeded.token},
                                    {"status", "pending"},
                                    {"data", {{"company_name", seeded.company}, {"grants", json::Json::array({grant})}}}}}));
  return seeded;
}

}  // namespace korvel::testing::backend
