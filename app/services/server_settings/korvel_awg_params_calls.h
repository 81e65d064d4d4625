#pragma once

// The obfuscation parameters of a service's obfuscated WireGuard tunnel:
// "/services/<id>/korvel-awg-params", GET to read and PUT with the eleven numbers to change
// them, both bearer requests. Both answer the server's parameters (after the change, with its
// custom, active and applying flags).
//
//   DataOrFailure<KorvelAWGParams> p = co_await getKorvelAWGParams(serviceId);
//   DataOrFailure<KorvelAWGParams> q = co_await updateKorvelAWGParams(serviceId, edited);
//
// Failures carry only a text: a refused change shows the translation of its "error_code"
// (korvelAWGParamsErrorLocalizationKey), else the body's "message", else the status's text;
// without an answer, "no_connection_to_korvelvpn". Neither call throws.

#include <string>

#include "app/models/korvel_awg_params.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<KorvelAWGParams>> getKorvelAWGParams(std::string serviceId);
toolkit::async::Task<DataOrFailure<KorvelAWGParams>> updateKorvelAWGParams(std::string serviceId, KorvelAWGParams params);

}  // namespace korvel::app
