#pragma once

// Turns what the adapter received into a Response, by the request's response type.

#include "platform/toolkit/http/response.h"
#include "platform/toolkit/http/response_body.h"

namespace korvel::toolkit::http {

Response decodeResponse(const RequestOptionsPtr& request, ResponseBody raw);

}  // namespace korvel::toolkit::http
