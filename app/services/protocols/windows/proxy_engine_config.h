#pragma once

// prepareProxyEngineConfig: the configuration text of a proxy-family kind (the kinds of
// VPNProtocolFactory::isXrayEngineProtocol) made into the one document the runner hands to
// its Xray engine as it stands. The Windows engine driver sends what this answers with the
// "connect" method.
//
//   std::string text = co_await prepareProxyEngineConfig(VPNProtocolType::vless, serviceText, executor);
//
// First the text steps (WindowsVPNProtocol::_prepareXrayConfig): a share link becomes a whole
// engine document, a SOCKS sheet the SOCKS document, an engine document gets a local SOCKS
// inbound where it has none; each gets the DNS block and the XHTTP connection limit. Then
// VPNProtocolFactory::pinInsecureTlsCerts puts certificate pins in place of
// "allowInsecure", probing the servers over TLS on `executor`.
//
// The future fails when the text cannot be made ready to send, a probe among them (with
// the probe's error); the driver then reports the connect as failed with that error's
// text, and no configuration that accepts any certificate is ever sent. Runs on the app's
// event loop.

#include <string>

#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// A proxy engine configuration that cannot be sent as it is.
class ProxyEngineConfigException : public toolkit::async::AppException {
 public:
  explicit ProxyEngineConfigException(std::string message)
      : AppException("ProxyEngineConfigException", std::move(message)) {}
};

toolkit::async::Future<std::string> prepareProxyEngineConfig(VPNProtocolType type, std::string config,
                                                             toolkit::async::Executor& executor);

}  // namespace korvel::app
