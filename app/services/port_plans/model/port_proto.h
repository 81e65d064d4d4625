#pragma once

// PortProto: the transport a port slot carries.

namespace korvel::app {

enum class PortProto {
  tcp,
  udp,
};

}  // namespace korvel::app
