#pragma once

// Whether a request's failure says the network is down or its host cannot be reached: no
// answer, and no connection in time, a connection error, or another failure of a socket
// beneath. Back-offs and the request diagnostics count these alike.
//
//   if (const HttpException* e = asHttpException(error); e && isUnreachableFailure(*e)) ...

#include "platform/toolkit/http/http_exception.h"

namespace korvel::toolkit::http {

bool isUnreachableFailure(const HttpException& failure);

}  // namespace korvel::toolkit::http
