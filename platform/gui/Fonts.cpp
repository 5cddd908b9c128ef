/*
 * Picks the font for a requested family name, mapping a few fixed-pitch names, in any letter case,
 * to one monospace family.
 */
#include "Fonts.h"

namespace platform {

QString SubstituteFontFamily(const QString& family) {
    static const char* const kFixedPitchNames[] = {"Courier New", "Terminal", "Courier", "Fixedsys"};
    for (const char* name : kFixedPitchNames)
        if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(kMonospaceFamily);
    return family;
}

QFont MakeFixedFont(const QString& family, int pointSize) {
    QFont font(SubstituteFontFamily(family));
    // Qt needs a point size above 0, so 0 or less becomes 10.
    font.setPointSize(pointSize > 0 ? pointSize : 10);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setKerning(false);
    return font;
}

}  // namespace platform
