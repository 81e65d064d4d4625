#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/error.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo2 {

// The strict reader's or the decoder's failure as this protocol's ErrProtocol, with the
// reason appended ("draxo2: protocol violation: json: ... at offset 12").
runtime::Error strictRefusal(const runtime::Error& err);

// The strict reading of a document from the node (protocol 1's rules: UTF-8, one value, no
// repeated key, numbers 0 to 4294967295) into `dst`, through the decodeJson() overload of
// its type; every failure, a member of the wrong type included, is ErrProtocol. The caller
// bounds the size of `data`.
template <class Record>
runtime::Error strictJSON(crypto::ByteView data, Record& dst) {
  auto document = draxo::strictDocument(data);
  if (!document) return strictRefusal(document.error());
  if (runtime::Error err = decodeJson(*document, dst)) return strictRefusal(err);
  return {};
}

}  // namespace korvel::core::draxo2
