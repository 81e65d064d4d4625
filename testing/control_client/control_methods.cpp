#include "testing/control_client/control_methods.h"

#include <array>

namespace korvel::testing {

namespace {

constexpr std::array<ControlMethod, 13> kMethods{{
    {"version", "", "the control protocol, the app's version and platform"},
    {"status", "", "the connection state and whether the app is signed in"},
    {"auth.status", "", "the signed-in account"},
    {"services.list", "", "the account's VPN services"},
    {"services.refresh", "", "the same, fetched anew from the backend"},
    {"protocols.list", "", "the protocols the app offers"},
    {"connect",
     R"({"service":ID,"protocol":NAME,"config_text":TEXT,"draxo_mode":"auto|d1|d2","wait":true})",
     "connects (every param optional); the status after the attempt"},
    {"disconnect", "", "ends the tunnel"},
    {"reconnect", "", "connects again to the last service"},
    {"devices.list", "", "the account's signed-in devices"},
    {"devices.revoke", R"({"id":N})", "signs that device out"},
    {"devices.revoke-others", "", "signs every other device out"},
    {"events", "", "status events until the connection closes (--follow asks for them)"},
}};

}  // namespace

std::span<const ControlMethod> controlMethods() { return kMethods; }

}  // namespace korvel::testing
