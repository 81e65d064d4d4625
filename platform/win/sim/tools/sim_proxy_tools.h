#pragma once

// What the simulated proxy-family tools do to the host, for tests that want a SOCKS engine
// and its packet adapter to come and go:
//
//   - xray.exe (run -config <file>) opens its SOCKS listener on 127.0.0.1 after a scripted
//     time and closes it when its process ends;
//   - tun2socks.exe (-device tun://wintun ...) makes the adapter "wintun" after a scripted
//     time and takes it away when its process ends, however it ends.
//
//   SimProxyTools proxies(host);                  // tools.install() first
//   proxies.script({.socksPort = 10807});
//   proxies.script({.adapterAfter = std::nullopt});   // the adapter never appears
//   proxies.adapter();                            // its LUID while it exists, else 0
//
// How long each tool runs and with which exit code stays SimTools' script. The effects stay
// registered while the object lives; it must outlive the tool calls.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "lib/time/clock.h"
#include "platform/win/net/interface_luid.h"

namespace korvel::platform::win::sim {

class SimHost;

struct SimProxyToolTimes {
  // The port xray's listener opens on; 0: none opens.
  std::uint16_t socksPort = 10808;
  // From xray's start; nullopt: the listener never opens.
  std::optional<time::Duration> listenAfter = std::chrono::milliseconds(700);
  // From tun2socks' start; nullopt: the adapter never appears.
  std::optional<time::Duration> adapterAfter = std::chrono::milliseconds(800);
};

class SimProxyTools {
 public:
  explicit SimProxyTools(SimHost& host);
  ~SimProxyTools();
  SimProxyTools(const SimProxyTools&) = delete;
  SimProxyTools& operator=(const SimProxyTools&) = delete;

  void script(SimProxyToolTimes times);
  InterfaceLuid adapter() const;
  bool listening() const;

 private:
  void xrayStarted();
  void xrayEnded();
  void tun2socksStarted();
  void tun2socksEnded();

  SimHost& _host;
  mutable std::mutex _mutex;
  SimProxyToolTimes _times;
  InterfaceLuid _adapter = 0;
  std::optional<std::uint64_t> _adapterWake;
  std::optional<std::uint64_t> _listenWake;
  std::uint16_t _openPort = 0;
};

}  // namespace korvel::platform::win::sim
