/*
 * Forwards reads and writes to the wrapped connection and turns their outcomes into reports on its
 * IP family. The inner call finishes first, and only a success goes on to heard() or sent(). Those
 * two share atomics, so a reply on either read path stops later failure reports.
 */
#include "native/draxo/tunnel/egress/egress_conn.h"

namespace korvel::core::tunnel {

EgressConn::EgressConn(std::shared_ptr<runtime::Conn> conn, std::shared_ptr<EgressTracker> tracker, bool v6,
                       time::Clock& clock)
    : ConnWrapper(std::move(conn)), _tracker(std::move(tracker)), _v6(v6), _clock(clock) {}

asio::awaitable<runtime::IoResult> EgressConn::read(std::span<std::byte> buffer) {
  auto inner = this->inner();
  auto r = co_await inner->read(buffer);
  if (!r.error) heard();
  co_return r;
}

asio::awaitable<runtime::Result<std::vector<std::byte>>> EgressConn::readDatagram() {
  auto inner = this->inner();
  auto* reader = inner->as<runtime::DatagramReader>();
  if (reader == nullptr) {
    std::vector<std::byte> buffer(65535);
    auto r = co_await inner->read(buffer);
    if (r.error) co_return r.error;
    heard();
    buffer.resize(r.bytes);
    co_return buffer;
  }
  auto r = co_await reader->readDatagram();
  if (r) heard();
  co_return r;
}

asio::awaitable<runtime::IoResult> EgressConn::write(std::span<const std::byte> data) {
  auto inner = this->inner();
  auto r = co_await inner->write(data);
  if (!r.error) sent();
  co_return r;
}

void* EgressConn::ownCapability(const std::type_info& type) {
  // Datagram reading is offered only when the wrapped connection offers it too.
  if (type == typeid(runtime::DatagramReader) && inner()->as<runtime::DatagramReader>() == nullptr) return nullptr;
  return runtime::detail::offerCapability<runtime::DatagramReader>(this, type);
}

void EgressConn::heard() {
  // Later reads stop here, so a long flow does not renew the tracker's last success time.
  if (_replied.exchange(true)) return;
  if (_tracker) _tracker->reportSuccess(_v6);
}

void EgressConn::sent() {
  const auto now = _clock.now().time_since_epoch().count();
  const std::uint64_t n = _writes.fetch_add(1) + 1;
  std::int64_t first = 0;
  if (n == 1) {
    _firstWriteNanos.compare_exchange_strong(first, now);
    return;
  }
  first = _firstWriteNanos.load();
  // A concurrent write can be counted before the first has stored its time; zero then gives
  // nothing to measure from.
  if (first == 0 || n < kUnansweredDatagrams || _replied.load()) return;
  // No timer runs, so silence is judged only on a successful write: a third one at 3000 ms passes,
  // at 3001 ms it reports.
  if (now - first <= std::chrono::duration_cast<time::Duration>(kUnansweredAfter).count()) return;
  if (_tracker && !_failureReported.exchange(true)) _tracker->reportFailure(_v6);
}

}  // namespace korvel::core::tunnel
