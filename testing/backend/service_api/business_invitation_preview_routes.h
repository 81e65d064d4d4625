#pragma once

// BusinessInvitationPreviewRoutes: what an invitation link's token stands for, below
// "/business/v1", on the company side's lists that BusinessRoutes answers.
//
//   POST /business/v1/me/invitations/preview   {"token"}: the pending invitation whose
//                                              "token" it is, as the invitations list shows
//                                              it (without its token); 404 {"detail"} for an
//                                              unknown token, 410 {"detail"} for one whose
//                                              invitation "status" is "expired" or
//                                              "revoked", 422 {"detail"} without a token
//
// A test puts the invitations with their tokens in place through BusinessNoticeRoutes::setList.

#include <optional>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class BusinessInvitationPreviewRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;
};

}  // namespace korvel::testing::backend
