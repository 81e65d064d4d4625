#pragma once

// prepareProxyEngineConfig: the configuration text of a proxy-family kind (the kinds of
// VPNProtocolFactory::isXrayEngineProtocol) made into the one document the runner hands to
// its Xray engine as it stands. The Windows engine driver sends what this answers with the
// "connect" method.
//
//   std::string text = co_await prepareProxyEngineConfig(VPNProtocolType::vless, serviceText);
//
// The future fails when the text cannot be made ready to send; the driver then reports the
// connect as failed with that error's text. Runs on the app's event loop.
//
// So far it answers the text unchanged: the local SOCKS inbound, the DNS block, the XHTTP
// connection limit and the certificate pins are not put in yet.

#include <string>

#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

toolkit::async::Future<std::string> prepareProxyEngineConfig(VPNProtocolType type, std::string config);

}  // namespace korvel::app
