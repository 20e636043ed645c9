#pragma once

#include <QString>

namespace zorvu::test {
class FakeService;
}

// The sign-in and member calls of the development service: a QR code whose sign-in is
// approved a few seconds after the dialog starts asking, the demo user with an avatar,
// and the profile calls. Every identifier signs in the same demo user.
void registerLoginRoutes(zorvu::test::FakeService& service);

// The address of the demo user's picture on `service`.
QString demoAvatarAddress(const zorvu::test::FakeService& service);
