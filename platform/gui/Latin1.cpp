/*
 * Converts between bytes and QString, one byte per UTF-16 unit; a character stored as a surrogate
 * pair therefore becomes two replacement bytes.
 */
#include "Latin1.h"

namespace platform {

QString FromLatin1(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToLatin1(const QString& text, char replacement) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) bytes.push_back(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : replacement);
    return bytes;
}

}  // namespace platform
