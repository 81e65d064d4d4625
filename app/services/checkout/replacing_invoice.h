#pragma once

// The unpaid invoice the next order replaces: remembered with the account revision it was set
// under and read only while that revision is unchanged, so an invoice of one account is never
// replaced by an order of another. Order requests send it as "replaces_invoice_id".
//
//   setReplacingInvoiceId(order.invoiceId);
//   if (std::optional<std::string> id = replacingInvoiceId()) body["replaces_invoice_id"] = ...;

#include <optional>
#include <string>

namespace korvel::app {

// The remembered invoice id while the account revision is the one it was stored with.
std::optional<std::string> replacingInvoiceId();
// Remembers an invoice id (none forgets it) with the current account revision.
void setReplacingInvoiceId(std::optional<std::string> invoiceId);

}  // namespace korvel::app
