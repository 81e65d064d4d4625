#pragma once

// InboxRoutes: hiding, restoring and reading all of the inbox in the test backend, over the
// notification routes' record (an item hidden stays hidden until restored, and the feeds
// leave it out). All answers are in the envelope; all routes need a bearer token.
//
//   GET  /inbox/hidden?lang=..&page=N          {"announcements", "notifications", "has_more"},
//                                               kPageSize items of each kind per page from 1
//   POST /inbox/{push|announcement}/{id}/hide   {"hidden": true}; 404 for an unknown item
//   POST /inbox/{push|announcement}/{id}/restore {"hidden": false}
//   POST /inbox/read-all                        every item read; the receipt {"version": 1,
//                                               "read_at", "announcement_through_id",
//                                               "notification_through_id" (texts),
//                                               "announcement_unread", "notification_unread"}

#include <cstddef>
#include <optional>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class InboxRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kPageSize = 20;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;
};

}  // namespace korvel::testing::backend
