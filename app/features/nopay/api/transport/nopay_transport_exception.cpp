/*
 * Formats a transport failure through one helper, so that the base class's message and toString()
 * read alike.
 */
#include "app/features/nopay/api/transport/nopay_transport_exception.h"

namespace korvel::app {

namespace {

std::string textOf(NopayTransportKind kind, const std::string& detail) {
  return "NopayTransportException(" + std::string(nopayTransportKindName(kind)) + " " + detail + ")";
}

}  // namespace

// The base is initialised before the members, so textOf reads detail before it is moved into
// _detail.
NopayTransportException::NopayTransportException(NopayTransportKind kind, std::string detail)
    : AppException("NopayTransportException", textOf(kind, detail)), _kind(kind), _detail(std::move(detail)) {}

std::string NopayTransportException::toString() const { return textOf(_kind, _detail); }

}  // namespace korvel::app
