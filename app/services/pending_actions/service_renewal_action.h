#pragma once

// ServiceRenewalAction: the queued renewal of a service. Until renewals exist, nothing is
// restored and an enqueued renewal is only remembered as pending.
//
// openPage opens the renewal page of a service through the opener the renewal page installs
// (setPageOpener); until one is installed it opens nothing and completes at once, so a
// caller offers the page only while canOpenPage() answers true.
//
//   co_await ServiceRenewalAction::openPage(context, "42", scope, {.isCurrent = mine, .forcePay = true});

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// How the renewal page opens.
struct ServiceRenewalPageOptions {
  std::optional<int> preferredTermMonths;
  CurrencyTest isCurrent;
  bool forcePay = false;
  bool initialSubscribe = false;
};

class ServiceRenewalAction {
 public:
  struct Pending {
    std::string serviceId;
    bool wantsAutorenew = false;
  };
  static toolkit::async::Future<void> restore() { return toolkit::async::makeReadyFuture(); }
  static void enqueue(std::string serviceId, bool wantsAutorenew) {
    pendingSlot() = Pending{std::move(serviceId), wantsAutorenew};
  }
  static const std::optional<Pending>& pending() { return pendingSlot(); }

  using PageOptions = ServiceRenewalPageOptions;
  using PageOpener = std::function<toolkit::async::Future<void>(toolkit::ui::BuildContext&, std::string serviceId,
                                                                AccountRequestScope, PageOptions)>;
  // Opens the renewal page while the scope is the current native session and the caller's
  // test holds; completes when the page closes.
  static toolkit::async::Future<void> openPage(toolkit::ui::BuildContext& context, std::string serviceId,
                                               AccountRequestScope scope, PageOptions options = {}) {
    if (!pageOpenerSlot() || !scope.isCurrentNativeSession() || (options.isCurrent && !options.isCurrent())) {
      return toolkit::async::makeReadyFuture();
    }
    return pageOpenerSlot()(context, std::move(serviceId), std::move(scope), std::move(options));
  }
  static void setPageOpener(PageOpener opener) { pageOpenerSlot() = std::move(opener); }
  // Whether a renewal page is installed that openPage can open.
  static bool canOpenPage() { return static_cast<bool>(pageOpenerSlot()); }

 private:
  static std::optional<Pending>& pendingSlot() {
    static std::optional<Pending> pending;
    return pending;
  }
  static PageOpener& pageOpenerSlot() {
    static PageOpener opener;
    return opener;
  }
};

}  // namespace korvel::app
