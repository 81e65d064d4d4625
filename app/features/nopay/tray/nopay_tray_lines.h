#pragma once

// nopayTrayLines: what the tray shows while the free test drive owns the tunnel, made from
// the test drive's home view and its turn-off action.
//
//   std::optional<NopayTrayLines> lines = nopayTrayLines(engine->view(), turnOff, texts);
//   // none unless the home stage is picking, running or vpnOff
//
// NopayTraySource is where the tray takes them from: the test drive's home hooks attach a
// source while they are attached and detach it when they go; with none the tray shows its
// own lines.

#include <functional>
#include <optional>
#include <utility>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/services/tray/tray_test_drive_lines.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::optional<NopayTrayLines> nopayTrayLines(const NopayTrayView& view, NopayTurnOff turnOff,
                                             const toolkit::l10n::Localizations& texts);

// The home view as far as the tray reads it: the tunnel is the test drive's while it picks,
// runs or holds the tunnel off; the place is the exit's label; the entry names its city, else
// its country.
NopayTrayView nopayTrayView(const NopayHomeView& view);

std::optional<NopayTrayLines> nopayTrayLines(const NopayHomeView& view, NopayTurnOff turnOff,
                                             const toolkit::l10n::Localizations& texts);

class NopayTraySource {
 public:
  using Source = std::function<std::optional<NopayTrayLines>()>;

  static void attach(Source source) { slot() = std::move(source); }
  static void detach() { slot() = nullptr; }
  static bool attached() { return static_cast<bool>(slot()); }
  // The attached source's lines; none when detached or it offers none.
  static std::optional<NopayTrayLines> current() { return slot() ? slot()() : std::nullopt; }

 private:
  static Source& slot() {
    static Source source;
    return source;
  }
};

}  // namespace korvel::app
