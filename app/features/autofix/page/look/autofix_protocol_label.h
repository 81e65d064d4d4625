#pragma once

// autofixProtocolLabel: how the trouble-shooter names a protocol the backend reports by its
// wire name. Three names the backend uses for itself read as it means them; any other name
// is read as a protocol kind of the catalogue (trimmed, any case, aliases) and shown by that
// kind's display name; a name of no kind is shown as it came.
//
//   autofixProtocolLabel("korvel-draxo") == "DRAXO"
//   autofixProtocolLabel("hysteria") == "Hysteria"      // while " HY2 " reads "Hysteria 2"
//   autofixProtocolLabel("wg") == "WireGuard"
//   autofixProtocolLabel("carrier-pigeon") == "carrier-pigeon"

#include <string>
#include <string_view>

namespace korvel::app {

std::string autofixProtocolLabel(std::string_view backendName);

}  // namespace korvel::app
