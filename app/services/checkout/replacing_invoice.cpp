/*
 * Keeps one invoice id for the process together with the account revision current when it was
 * stored, and hands it out only while the two revisions still match.
 */
#include "app/services/checkout/replacing_invoice.h"

#include <cstdint>
#include <utility>

#include "app/services/api/my_api.h"

namespace korvel::app {

namespace {

struct Remembered {
  std::optional<std::string> invoiceId;
  int accountRevision = 0;
};

Remembered& remembered() {
  static auto* value = new Remembered();
  return *value;
}

}  // namespace

std::optional<std::string> replacingInvoiceId() {
  const Remembered& value = remembered();
  // A stale id is hidden here but not erased; the next set overwrites it.
  if (!value.invoiceId || value.accountRevision != MyAPI::accountRevision().value()) return std::nullopt;
  return value.invoiceId;
}

void setReplacingInvoiceId(std::optional<std::string> invoiceId) {
  remembered() = {.invoiceId = std::move(invoiceId), .accountRevision = MyAPI::accountRevision().value()};
}

}  // namespace korvel::app
