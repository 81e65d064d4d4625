#pragma once

// NopayTestCartLink: how purchase entries elsewhere in the app offer the remembered test
// cart of a finished test drive. The home screen registers its handler while it is shown;
// without one (or when it fails) the entry opens the ordinary order list itself.
//
//   if (!co_await NopayTestCartLink::open(fallback, /*shared=*/false, "renew_banner")) openOrderList();

#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct NopayTestCartRequest {
  std::string source;
  // Opened instead of the ordinary order list; empty: the order list.
  std::function<toolkit::async::Future<void>()> fallback;
  bool oneTime = false;
  bool shared = false;
  bool trial = false;
  // The entry offered a trial.
  bool trialOffer = false;
  // The home list holds a free-tier service.
  bool hasFreeService = false;
};

class NopayTestCartLink {
 public:
  using Handler = std::function<toolkit::async::Future<bool>(NopayTestCartRequest)>;

  // Whether a test cart was shown (or refused while busy); false: the caller opens its page.
  static toolkit::async::Future<bool> open(std::function<toolkit::async::Future<void>()> fallback, bool shared,
                                           std::string source);

  // The home hooks' handler; an empty one unregisters.
  static void setHandler(Handler handler);
  static bool hasHandler();
};

}  // namespace korvel::app
