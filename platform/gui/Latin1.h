// Bytes at the Qt edge. Script values and host output are 8-bit bytes; a
// QString made from them holds one character per byte (Latin-1), so every
// byte survives the round trip.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString FromLatin1(std::string_view bytes);

// Characters above U+00FF have no byte; they become the replacement byte.
std::string ToLatin1(const QString& text, char replacement = '?');

}  // namespace platform
