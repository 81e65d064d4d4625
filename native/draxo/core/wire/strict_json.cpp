#include "native/draxo/core/wire/strict_json.h"

#include <string>
#include <string_view>

#include "lib/json/reader.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {

runtime::Error jsonReaderError(const json::Error& error) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                              "json: " + error.message + " at offset " + std::to_string(error.offset));
}

const runtime::Error& ErrNumberRefused() {
  static const runtime::Error error = runtime::Error::wrapping(ErrProtocol(), ErrProtocol().message());
  return error;
}

runtime::Result<json::Json> strictDocument(crypto::ByteView data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  json::StrictOptions options;
  options.maxDepth = kStrictJSONMaxDepth;
  options.numberPolicy = json::unsignedDecimal32;
  auto document = json::parseStrict(text, options);
  if (document) return std::move(document).value();
  const json::Error& error = document.error();
  if (error.kind == json::ErrorKind::NumberRefused) {
    // Named so that a value wider than the protocol's 32-bit fields (a routing revision of
    // 2^32, a negative count) reads as what it is, not as a vague broken frame.
    return runtime::Error::wrapping(ErrNumberRefused(),
                                    ErrProtocol().message() + ": " + error.message +
                                        " (numbers must be whole and 0 to 4294967295) at offset " +
                                        std::to_string(error.offset));
  }
  if (error.isRefusal()) return ErrProtocol();
  return jsonReaderError(error);
}

runtime::Error decodeJson(const json::Json& document, json::Json& dst) {
  dst = document;
  return {};
}

}  // namespace korvel::core::draxo
