/*
 * Builds a complete tunnel client on a fresh TUN namespace and takes it down again. The start
 * makes the parts in dependency order, returns the first error it meets and sets the pump going
 * last, when its sink and recorder are in place. The pump's callbacks hold a weak tunnel pointer
 * and a shared error record rather than the rig itself.
 */
#include "native/draxo/bench/tun_rig.h"

#include "lib/time/system_clock.h"

#include <mutex>

namespace korvel::core::bench {

struct TunRig::PumpError {
  std::mutex mu;
  std::string text;
};

runtime::Result<std::unique_ptr<TunRig>> TunRig::start(const RigOptions& options, const MakeDialer& makeDialer,
                                                       std::function<void()> closer) {
  std::unique_ptr<TunRig> rig(new TunRig());
  testing::netns::TunNamespace::Options tunOptions;
  tunOptions.mtu = options.mtu;
  auto tun = testing::netns::TunNamespace::create(tunOptions);
  if (!tun) return tun.error();
  rig->_tun = std::move(*tun);
  runtime::Runtime::Options rtOptions;
  rtOptions.threads = options.threads;
  rig->_rt = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), rtOptions);
  auto dialer = makeDialer(*rig->_rt);
  if (!dialer) return dialer.error();
  rig->_writer = std::make_unique<pump::AdapterWriter>(rig->_tun->session());
  tunnel::TunnelSettings settings;
  settings.mtu = options.mtu;
  auto made = tunnel::Tunnel::newTunnel(*rig->_rt, runtime::CancelToken(), std::move(*dialer), *rig->_writer,
                                        std::move(closer), settings);
  if (!made) return made.error();
  rig->_tunnel = std::move(*made);
  rig->_pumpError = std::make_shared<PumpError>();
  // Weak, so that the pump's sink does not keep the tunnel alive: once the last strong pointer is
  // gone, a late batch is answered with NoCurrentTunnel.
  std::weak_ptr<tunnel::Tunnel> weak = rig->_tunnel;
  pump::PacketSink sink = [weak](std::vector<netstack::PacketBuffer> packets) -> runtime::Error {
    auto tunnel = weak.lock();
    if (!tunnel) return pump::NoCurrentTunnel();
    return tunnel->WritePacketList(std::move(packets));
  };
  pump::ErrorRecorder record = [errors = rig->_pumpError](runtime::Error error) {
    std::lock_guard lock(errors->mu);
    // Later errors are dropped, so the text names what went wrong first; an error with an empty
    // message leaves the place free.
    if (errors->text.empty()) errors->text = error.message();
  };
  rig->_pump = std::make_unique<pump::ReactorPump>(*rig->_rt, rig->_tun->session(), std::move(sink), std::move(record));
  rig->_pump->Start();
  return rig;
}

TunRig::~TunRig() {
  // The null checks serve a start that failed halfway: when makeDialer fails, only _tun and _rt
  // are set.
  if (_writer) _writer->close();
  if (_pump) _pump->Close();
  if (_tunnel) _tunnel->Stop();
  // The tunnel goes before the runtime and writer it was built on, and the writer before the
  // device whose session it uses.
  _tunnel.reset();
  _rt.reset();
  _writer.reset();
  _tun.reset();
}

std::string TunRig::pumpError() const {
  if (!_pumpError) return {};
  std::lock_guard lock(_pumpError->mu);
  return _pumpError->text;
}

}  // namespace korvel::core::bench
