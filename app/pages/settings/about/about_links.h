#pragma once

// The addresses the about page leads to: the official and mirror web sites (base
// addresses, https, no trailing slash), the support bot, the support e-mail address and the
// maker's public profiles. Build settings: a release build passes its own with
// -DKORVEL_ABOUT_<NAME>=...; the defaults are test values on the test domains.

#include <string>

#include "app/services/site/site_host_settings.h"

#ifndef KORVEL_ABOUT_SUPPORT_BOT
#define KORVEL_ABOUT_SUPPORT_BOT "https://t.me/korvelvpn_support_bot"
#endif
#ifndef KORVEL_ABOUT_SUPPORT_EMAIL
#define KORVEL_ABOUT_SUPPORT_EMAIL "support@" KORVEL_PRIMARY_SITE_DOMAIN
#endif
#ifndef KORVEL_ABOUT_TELEGRAM_CHANNEL
#define KORVEL_ABOUT_TELEGRAM_CHANNEL "https://t.me/korvelvpn"
#endif
#ifndef KORVEL_ABOUT_INSTAGRAM
#define KORVEL_ABOUT_INSTAGRAM "https://www.instagram.com/korvelvpn"
#endif
#ifndef KORVEL_ABOUT_FACEBOOK
#define KORVEL_ABOUT_FACEBOOK "https://www.facebook.com/korvelvpn"
#endif
#ifndef KORVEL_ABOUT_X
#define KORVEL_ABOUT_X "https://x.com/korvelvpn"
#endif
#ifndef KORVEL_ABOUT_LINKEDIN
#define KORVEL_ABOUT_LINKEDIN "https://www.linkedin.com/company/korvelvpn"
#endif

namespace korvel::app {

struct AboutLinks {
  std::string officialSite = "https://" + SiteHostSettings{}.primaryDomain;
  std::string mirrorSite = "https://" + SiteHostSettings{}.siteMirrorDomain;
  std::string supportBot = KORVEL_ABOUT_SUPPORT_BOT;
  std::string supportEmail = KORVEL_ABOUT_SUPPORT_EMAIL;
  std::string telegramChannel = KORVEL_ABOUT_TELEGRAM_CHANNEL;
  std::string instagram = KORVEL_ABOUT_INSTAGRAM;
  std::string facebook = KORVEL_ABOUT_FACEBOOK;
  std::string x = KORVEL_ABOUT_X;
  std::string linkedin = KORVEL_ABOUT_LINKEDIN;
};

// The host name of a base address, shown under a web site link ("korvelvpn.test"); the
// address itself when it does not parse.
std::string aboutSiteHost(const std::string& baseAddress);

// The e-mail link: the support address, the subject (the text of "support") and the body
// (the text of "hello" and a comma), both percent-encoded, so that texts with spaces or
// other scripts still make a link the system opens.
std::string aboutMailLink(const std::string& address, const std::string& subject, const std::string& greeting);

}  // namespace korvel::app
