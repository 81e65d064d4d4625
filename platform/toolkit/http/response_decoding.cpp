#include "platform/toolkit/http/response_decoding.h"

#include "lib/json/reader.h"

namespace korvel::toolkit::http {

Response decodeResponse(const RequestOptionsPtr& request, ResponseBody raw) {
  Response r;
  r.request = request;
  r.statusCode = raw.statusCode;
  r.statusMessage = std::move(raw.statusMessage);
  r.headers = std::move(raw.headers);
  r.url = std::move(raw.url);
  r.redirects = raw.redirects;
  r.body = std::move(raw.body);
  const ResponseType type = request ? request->responseType : ResponseType::json;
  switch (type) {
    case ResponseType::json: {
      auto parsed = json::parse(r.body);
      if (parsed.ok()) {
        r.data = std::move(parsed).value();
        r.decodedAsJson = true;
      } else {
        r.data = r.body;
      }
      break;
    }
    case ResponseType::plain:
      r.data = r.body;
      break;
    case ResponseType::bytes:
      break;
  }
  return r;
}

}  // namespace korvel::toolkit::http
