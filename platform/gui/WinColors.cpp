/*
 * Converts colour numbers to and from QColor channel by channel: 0x0000FF becomes red 255; alpha
 * is not carried over.
 */
#include "WinColors.h"

namespace platform {

QColor ToQColor(TColor colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

TColor FromQColor(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}

}  // namespace platform
