#pragma once

// The sign-in sheet: asks a guest to sign in (to keep the route, or for the sign-in bonus)
// with Google or e-mail, or to log in to an existing account. While open it follows the
// engine: its status pill counts the test drive's time down, and once the test drive is
// over it says so. Answers the choice, none when dismissed.
//
//   std::optional<NopaySigninChoice> c = co_await showNopaySignin(context, engine, std::nullopt,
//                                                                 NpRegisterReason::keep);

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/models/enums/nopay_choices.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// A flow's own words for the sheet: its body text and, optionally, its pill's line.
struct NopaySigninCopy {
  std::string body;
  std::optional<std::string> pill;

  friend bool operator==(const NopaySigninCopy&, const NopaySigninCopy&) = default;
};

struct NopaySigninBodyProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  std::optional<NopaySigninCopy> copy;
};

class NopaySigninBody final
    : public toolkit::ui::PropsWidget<NopaySigninBody, toolkit::ui::StatefulWidget, NopaySigninBodyProps> {
 public:
  static constexpr const char* kKey = "nopay-signin";
  static constexpr const char* kPillKey = "nopay-signin-pill";
  static constexpr const char* kGoogleKey = "nopay-signin-google";
  static constexpr const char* kEmailKey = "nopay-signin-email";
  static constexpr const char* kLoginKey = "nopay-signin-login";
  static constexpr const char* kTermsKey = "nopay-signin-terms";
  static constexpr const char* kPrivacyKey = "nopay-signin-privacy";
  static constexpr const char* kGoogleLogo = "assets/images/buttons/google.png";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// What the sheet shows of the test drive's state.
enum class NopaySigninPhase { over, running, other };
NopaySigninPhase nopaySigninPhase(const NopayHomeView& view);

toolkit::async::Future<std::optional<NopaySigninChoice>> showNopaySignin(toolkit::ui::BuildContext& context,
                                                                         std::shared_ptr<NopayEngine> engine,
                                                                         std::optional<NopaySigninCopy> copy,
                                                                         NpRegisterReason reason);

}  // namespace korvel::app
