/*
 * Wraps the live kit in two closures that look it up again on every call, treating a disposed kit
 * like a vanished one.
 */
#include "app/features/nopay/flow_c/checks/nopay_custom_checks.h"

#include <utility>

#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"

namespace korvel::app {

NopayCustomChecks nopayCustomChecksOf(const std::shared_ptr<NopayBcLive>& kit) {
  // Both functions stay empty, so the result tests false.
  if (!kit) return {};
  std::weak_ptr<NopayBcLive> weak = kit;
  return {.left =
              [weak] {
                const std::shared_ptr<NopayBcLive> live = weak.lock();
                return live && !live->disposed() ? live->customChecksLeft() : 0;
              },
          .check = [weak](std::string address) -> toolkit::async::Future<NopayCheckResult> {
            const std::shared_ptr<NopayBcLive> live = weak.lock();
            // Answers with an ordinary failed result, not a broken future, so callers need no
            // error handling for this case.
            if (!live || live->disposed()) {
              return toolkit::async::makeReadyFuture(NopayCheckResult{.ok = false, .ms = 0, .err = "limit"});
            }
            return live->checkSite(std::move(address));
          }};
}

}  // namespace korvel::app
