// Font names of the component rules ("Courier New", "Terminal", "Courier")
// land on an installed monospace font, so that cells are drawn at column
// times character width whatever the rules name.
#pragma once

#include <QFont>
#include <QString>

namespace platform {

// The monospace family every fixed-pitch name maps to.
inline constexpr const char* kMonospaceFamily = "DejaVu Sans Mono";

// The installed family for a name of the rules; other names are kept.
QString SubstituteFontFamily(const QString& family);

// A fixed-pitch font of that name (substituted) and point size.
QFont MakeFixedFont(const QString& family, int pointSize);

}  // namespace platform
