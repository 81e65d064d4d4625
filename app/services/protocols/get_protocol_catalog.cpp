#include "app/services/protocols/get_protocol_catalog.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Result = DataOrFailure<VpnProtocolCatalog>;

constexpr char kCallName[] = "protocol catalogue";
constexpr int kNoCatalogue = 404;

// A refused status is told by its status alone; any other error (no answer at all, an
// answer over the bound) by its own text.
std::optional<CallFailure> catalogueFailure(const std::exception_ptr& error) {
  const http::HttpException* refused = http::asHttpException(error);
  if (refused != nullptr && refused->statusCode()) return CallFailure{.message = MyAPI::_getErrorMessage(*refused->statusCode())};
  std::string text = toolkit::async::messageOf(error);
  if (text.empty()) text = MyAPI::tr("unexpected_error");
  return CallFailure{.message = std::move(text)};
}

toolkit::async::Task<Result> catalogTask() {
  toolkit::async::Future<bool> asking = DraxoVPNProtocol::nativeAvailable();
  const bool nativeDraxo = co_await asking;

  ServiceCall call{.name = kCallName,
                   .path = "/protocols",
                   .maxResponseBytes = kProtocolCatalogReplyBytes,
                   .answerStatuses = {kNoCatalogue},
                   .mapError = catalogueFailure};
  if (nativeDraxo) call.headers.set("X-Korvel-Draxo-Wire-Version", "1");

  toolkit::async::Task<DataOrFailure<http::Response>> sending = publicSend(std::move(call));
  const DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<VpnProtocolCatalog>();

  const http::Response& answer = *sent.data();
  if (answer.statusCode == kNoCatalogue) co_return Result::data(VpnProtocolCatalog::wireGuardOnly());
  DataOrFailure<json::Json> data = readServiceEnvelope(answer, {.expect = EnvelopeData::object});
  if (!data.isSuccess()) {
    logCallFailure(kCallName, *data.message());
    co_return data.failureAs<VpnProtocolCatalog>();
  }
  co_return Result::data(VpnProtocolCatalog::fromJson(*data.data()));
}

}  // namespace

toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> getProtocolCatalog() { return catalogTask().future(); }

}  // namespace korvel::app
