// The assistant history's export: the pages of "history/export" collected into one document
// over the controller's own transport, tied to the account and conversation it started in.

#include "app/features/assistant/transactions/zel_history_export.h"
#include "app/features/assistant/zel_controller.h"
#include "app/services/assistant/assistant_request.h"

namespace korvel::app {

namespace async = toolkit::async;

async::Future<std::string> ZelController::exportHistory() {
  if (!_historyExportAvailable || _busy) {
    return async::makeFailedFuture<std::string>(std::make_exception_ptr(ZelFormatException("zel_unavailable")));
  }
  AccountRequestScope scope = _captureScope();
  CurrencyTest isCurrent = _currentTest(_generation, scope);
  Transport transport = _ownedTransport(scope, isCurrent);
  ZelExportPageFetch fetchPage = [transport](std::string path) -> async::Future<json::Json> {
    return transport(std::move(path), "GET", std::nullopt).future();
  };
  return collectZelHistoryExport(std::move(fetchPage), isCurrent).future();
}

}  // namespace korvel::app
