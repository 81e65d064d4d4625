#pragma once

// TvQrSignIn: sign-in by scanning a QR code with a phone that is already signed in. It asks
// the backend for a device link, shows its address as a QR code with the short user code
// beside it, and polls until the phone approves (onSignedIn), denies, or the code expires
// (a fresh code replaces it). The TV layout is a card with its own title; the page layout is
// the body alone, with a clock of the time left, for the desktop's QR login page.
//
//   TvQrSignIn::create({.onSignedIn = [&] { openHome(); }, .deviceName = ClientIdentity::deviceLabel()})
//   TvQrSignIn::create({.onSignedIn = done, .deviceName = name, .layout = QrSignInLayout::page})
//
// Leaving the screen that shows it cancels the sign-in attempt, so a late approval does
// nothing.

#include <functional>
#include <string>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

enum class QrSignInLayout { tv, page };

struct TvQrSignInProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onSignedIn;
  std::string deviceName;
  QrSignInLayout layout = QrSignInLayout::tv;
};

class TvQrSignIn final : public toolkit::ui::PropsWidget<TvQrSignIn, toolkit::ui::StatefulWidget, TvQrSignInProps> {
 public:
  // The widest the TV card grows.
  static constexpr double kTvCardMaxWidth = 720;
  // The QR code's side in each layout.
  static constexpr double kTvQrSize = 188;
  static constexpr double kPageQrSize = 200;

  // Keys of the parts tests and callers look for.
  static toolkit::ui::KeyRef qrCodeKey();
  static toolkit::ui::KeyRef userCodeKey();
  static toolkit::ui::KeyRef newCodeButtonKey();
  static toolkit::ui::KeyRef loadingKey();

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The clock of the page layout: whole minutes, ":" and two-digit seconds ("4:05"); a
// negative count reads "0:00".
std::string formatQrCountdown(int secondsLeft);

}  // namespace korvel::app
