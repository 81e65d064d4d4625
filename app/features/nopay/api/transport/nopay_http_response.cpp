#include "app/features/nopay/api/transport/nopay_http_response.h"

#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"
#include "lib/text/utf8.h"

namespace korvel::app {

bool NopayHttpResponse::isSuccessEnvelope() const {
  if (status < 200 || status > 299 || !data || !data->is_object()) return false;
  auto it = data->find("status");
  return it != data->end() && it->is_string() && it->get<std::string>() == "success";
}

std::optional<json::Json> NopayHttpResponse::envelopeData() const {
  if (!data || !data->is_object()) return std::nullopt;
  auto it = data->find("data");
  if (it == data->end() || !it->is_object()) return std::nullopt;
  return *it;
}

NopayHttpResponse NopayHttpResponse::from(int status, const toolkit::http::Headers& headers, std::string_view body) {
  NopayHttpResponse r;
  r.status = status;
  for (const auto& [name, value] : headers.entries()) {
    const std::string key = text::asciiLower(name);
    auto [it, fresh] = r.headers.try_emplace(key, value);
    if (!fresh) it->second += ", " + value;
  }
  if (!body.empty()) {
    std::optional<json::Json> parsed = json::readBounded(body, kMaxBodyBytes);
    // Text that is not UTF-8 (a proxy's error page in another encoding) gets its bad bytes
    // replaced, so that writing the value out later cannot fail.
    r.data = parsed ? std::move(*parsed) : json::Json(text::validUtf8(body));
  }
  return r;
}

}  // namespace korvel::app
