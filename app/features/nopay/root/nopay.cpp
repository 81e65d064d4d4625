/*
 * Keeps one engine slot for the process, which starts as the off engine and takes it back when
 * handed null.
 */
#include "app/features/nopay/root/nopay.h"

namespace korvel::app {
namespace {

struct Holder {
  std::shared_ptr<NopayEngine> off = std::make_shared<NopayEngineOff>();
  std::shared_ptr<NopayEngine> current = off;
  toolkit::async::ChangeNotifier changes;
};

Holder& holder() {
  // Never freed, so it stays usable while other statics are destroyed at exit.
  static Holder* h = new Holder();
  return *h;
}

}  // namespace

std::shared_ptr<NopayEngine> Nopay::engine() { return holder().current; }

void Nopay::setEngine(std::shared_ptr<NopayEngine> engine) {
  Holder& h = holder();
  if (!engine) engine = h.off;
  if (engine == h.current) return;
  h.current = std::move(engine);
  h.changes.notifyListeners();
}

toolkit::async::ChangeNotifier& Nopay::changes() { return holder().changes; }

void Nopay::reset() {
  Holder& h = holder();
  // Assigned directly, so listeners aren't told of a reset.
  h.current = h.off;
}

}  // namespace korvel::app
