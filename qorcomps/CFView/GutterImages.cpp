/*
 * Draws the gutter's icons with QPainter into transparent pixmaps and hands them out by index.
 * GutterImage fills its table on the first call, through Draw for each index; later calls return
 * references into that table. The helpers share the coordinate space of one 16-pixel square.
 */
#include "CFView/GutterImages.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

const QColor kGrey(160, 160, 160);

void Glyph(QPainter& p, const QColor& colour, const QString& text) {
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, kGutterImageSize, kGutterImageSize), Qt::AlignCenter, text);
}

void CrossedCircle(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    // Both ends lie 3.5 from the centre (8, 8) each way, a distance of about 4.95, so the stroke
    // stays inside the radius of 6.
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
}

void Arrow(QPainter& p, const QColor& colour) {
    QPainterPath path;
    path.moveTo(2, 6);
    path.lineTo(8, 6);
    path.lineTo(8, 2);
    path.lineTo(14, 8);
    path.lineTo(8, 14);
    path.lineTo(8, 10);
    path.lineTo(2, 10);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(path, colour);
}

void Cross(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

QPixmap Draw(int index) {
    QPixmap pixmap(kGutterImageSize, kGutterImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: CrossedCircle(p, Qt::red); break;
    case 1: CrossedCircle(p, kGrey); break;
    case 2: Glyph(p, Qt::cyan, QStringLiteral("#")); break;
    case 3: Glyph(p, kGrey, QStringLiteral("#")); break;
    case 4: Glyph(p, Qt::red, QStringLiteral("!")); break;
    case 5: Glyph(p, kGrey, QStringLiteral("!")); break;
    case 6: Arrow(p, QColor(0, 160, 0)); break;
    case 7: Arrow(p, kGrey); break;
    case 8: Arrow(p, Qt::blue); break;
    case 9: Glyph(p, kGrey, QStringLiteral("?")); break;
    case 10: Glyph(p, Qt::blue, QStringLiteral("?")); break;
    case 11: Cross(p, Qt::red); break;
    default: break;
    }
    return pixmap;
}

}  // namespace

const QPixmap& GutterImage(int index) {
    // Built on first use because a QPixmap needs the running GUI application, which does not exist
    // while globals are constructed.
    static const std::array<QPixmap, kGutterImageCount> images = [] {
        std::array<QPixmap, kGutterImageCount> all;
        for (int i = 0; i < kGutterImageCount; ++i) all[size_t(i)] = Draw(i);
        return all;
    }();
    // An index out of range, such as the -1 GutterImageFor gives for an unknown column, yields an
    // empty pixmap that outlives the call.
    static const QPixmap none;
    return index >= 0 && index < kGutterImageCount ? images[size_t(index)] : none;
}
