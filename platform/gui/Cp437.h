// The old DOS character set (code page 437) and the DEC special-graphics
// set, in which scripts draw boxes and lines: a glyph code becomes the
// Unicode character that looks the same.
#pragma once

#include <QChar>
#include <cstdint>

namespace platform {

// The Unicode character shown for a code page 437 glyph code. The codes
// below 0x20 and 0x7F are the DOS picture glyphs (0x09 is a ring, 0x10 a
// triangle); 0x00 shows as a blank.
char16_t Cp437ToUnicode(std::uint8_t code);
inline QChar Cp437Glyph(std::uint8_t code) { return QChar(Cp437ToUnicode(code)); }

// The code page 437 glyph code by which a byte of the DEC special-graphics
// set (selected by ESC ( 0 or SO) is drawn: the line-drawing letters j..x,
// the symbols a, f, g, y..~ and '_' as a blank; every other byte shows as
// the full block 0xDB.
std::uint8_t DecSpecialGraphicsToCp437(std::uint8_t byte);

}  // namespace platform
