#include "native/draxo/core/draxo2/control/capabilities.h"

#include "lib/json/json.h"
#include "lib/json/writer.h"

namespace korvel::core::draxo2 {

std::string Capabilities::marshalJSON() const {
  json::Json out = json::Json::object();
  out["features"] = Features;
  out["max_chunk"] = MaxChunk;
  out["max_datagram"] = MaxDatagram;
  out["carriers"] = Carriers;
  // Texts that are not UTF-8 are written with replacement characters, so this cannot fail.
  auto text = json::writeCompact(out, json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

}  // namespace korvel::core::draxo2
