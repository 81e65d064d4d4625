// The live engine's test cart: the route under test remembered after each view as the cart
// that can still be bought later, read back from its memory after a restart, bound to the
// account that signs in, and answered to the keep-and-buy flow (else the backend's last test
// of the signed-in account).

#include <utility>

#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/engine/engine/nopay_cart_upkeep.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/offer/nopay_last_test.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Keeps one test cart in memory and in the cart memory, and works out which cart may be offered to
// the account of the moment. Building a view leads to _rememberCart, which gathers the facts and
// saves a cart through _keepCart when the rules yield one. testCart goes the other way: it waits
// for the stored cart, binds it to the account and turns to the backend only when no kept cart
// fits. Both ways share _keptCart and the signature of the last saved cart, which spares repeated
// writes.
NopayPlace placeOf(const NopayRouteNode& node) { return {node.country, node.countryName, node.cityName}; }

}  // namespace

std::string NopayLiveEngine::_account() const {
  return _parts.accountKey ? _parts.accountKey() : NopayBoot::accountKey();
}

std::int64_t NopayLiveEngine::_nowMs() const { return time::toUnixMillis(_parts.clock->now()); }

time::WallTime NopayLiveEngine::_deviceNow() const {
  return _parts.deviceNow ? _parts.deviceNow() : time::WallTime(std::chrono::system_clock::now());
}

async::Future<void> NopayLiveEngine::_loadKept() {
  if (_keptCart) {
    _cartLoaded = true;
    return async::makeReadyFuture();
  }
  if (_cartLoad) return *_cartLoad;
  std::weak_ptr<NopayLiveEngine> weak = weak_from_this();
  // The count is taken before the read starts. If it is 0 here and forgetTestCart makes it 1
  // meanwhile, the callback compares 0 with 1 and drops what it read.
  const std::uint64_t forgotten = _cartsForgotten;
  async::Future<void> loading =
      _cartMemory->load(_nowMs()).then([weak, forgotten](const std::optional<NopayTestCart>& stored) {
        auto self = weak.lock();
        if (!self) return;
        self->_cartLoad.reset();
        // A cart forgotten while it was being read (a purchase right after the start) stays gone.
        if (stored && !self->_keptCart && forgotten == self->_cartsForgotten) {
          self->_keptCart = stored;
          // The stored cart counts as saved already, so keeping the same one again writes nothing.
          self->_keptCartSignature = stored->signature();
        }
        // The cached view was built while memoriesRead was still false, so it is dropped once,
        // even when nothing was stored.
        if (!self->_cartLoaded) {
          self->_cartLoaded = true;
          self->_cachedView.reset();
        }
      });
  // A read that has already completed is not kept: its callback has run, so nothing would reset
  // _cartLoad again.
  if (!loading.isReady()) _cartLoad = loading;
  return loading;
}

void NopayLiveEngine::_keepCart(NopayTestCart cart, bool write) {
  std::string signature = cart.signature();
  const bool changed = signature != _keptCartSignature;
  _keptCart = std::move(cart);
  // The signature stands for what was last written. With write false it stays as it was, so a
  // later call with write true still sees a change and saves the cart.
  if (!write || !changed) return;
  _keptCartSignature = std::move(signature);
  _cartMemory->save(*_keptCart).ignore();
}

void NopayLiveEngine::_rememberCart(const NopayHomeView& view) {
  const NopayState& s = _parts.controller->state();
  NopayCartFacts facts;
  facts.handedOver = _handedOver;
  facts.trialId = s.trialId;
  facts.view = &view;
  if (s.status && s.status->mode == NopayMode::pair && s.status->entry) facts.pairEntry = placeOf(*s.status->entry);
  facts.carryover = s.status ? s.status->carryover : nullptr;
  // Points into _keptCart, which _keepCart overwrites, so the facts must not be read after that
  // call.
  facts.kept = _keptCart ? &*_keptCart : nullptr;
  facts.memoriesRead = _cartLoaded && _deviceAccountsLoaded;
  facts.accountKey = _account();
  facts.deviceHadAccountBeforeTest = deviceHadAccountBeforeTest();
  facts.nowMs = _nowMs();
  if (std::optional<NopayTestCart> cart = nopayRememberedCart(facts)) _keepCart(std::move(*cart), true);
}

std::optional<NopayTestCart> NopayLiveEngine::_cartForNow() {
  if (!_keptCart) return std::nullopt;
  const std::string account = _account();
  if (!_keptCart->belongsTo(account)) return std::nullopt;
  // A cart without an account is bound to the signed-in one here; from then on its account is no
  // longer empty and this step is skipped.
  if (_keptCart->account.empty() && !account.empty()) _keepCart(_keptCart->boundTo(account), true);
  return _keptCart;
}

async::Future<std::optional<NopayTestCart>> NopayLiveEngine::testCart() { return testCartTask(shared_from_this()); }

async::Task<std::optional<NopayTestCart>> NopayLiveEngine::testCartTask(Self self) {
  {
    async::Future<void> loading = self->_loadKept();
    co_await loading;
  }
  const std::int64_t nowMs = self->_nowMs();
  std::optional<NopayTestCart> cart = self->_cartForNow();
  const std::string account = self->_account();
  if (!cart && !account.empty()) {
    std::optional<NopayTestCart> last;
    try {
      async::Future<std::optional<NopayTestCart>> asking =
          self->_parts.lastTest ? self->_parts.lastTest(account, nowMs) : NopayLastTest::instance().fetch(account, nowMs);
      last = co_await asking;
    } catch (...) {
      // The backend's memory is a second chance only.
    }
    // The answer counts only for the account that was asked about. It is copied into cart before
    // the move below, and a cart kept during the wait is not replaced.
    if (last && last->account == account) {
      cart = last;
      if (!self->_keptCart) self->_keepCart(std::move(*last), false);
    }
  }
  // The age limit holds for kept and backend carts alike. A kept cart that is too old gives none,
  // without the backend being asked.
  if (cart && !nopayTestCartFresh(cart->savedAtMs, nowMs)) co_return std::nullopt;
  co_return cart;
}

async::Future<void> NopayLiveEngine::forgetTestCart() {
  ++_cartsForgotten;
  _keptCart.reset();
  // Without this, keeping the same route again would look unchanged and would not be saved to the
  // cleared memory.
  _keptCartSignature.clear();
  return _cartMemory->clear();
}

}  // namespace korvel::app
