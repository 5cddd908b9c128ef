/*
 * Translates between plain C++ values and the raw bytes of a message cell, so callers never touch
 * SetAttribute or GetAttribute buffers; integers pass through the little-endian helpers.
 */
#include "bus/MessageCells.h"

#include <algorithm>

#include "LittleEndian.h"

namespace msg {

void SetText(ZELmessage& message, int32_t cell, const std::string& text) {
    message.SetAttribute(cell, text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), 255)));
}

std::string GetText(ZELmessage& message, int32_t cell) {
    char buffer[256];
    const int32_t length = message.GetAttribute(cell, buffer, sizeof buffer);
    // A zero or negative length gives an empty string; cast to size_t, a negative one would become
    // a huge count.
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

void SetInt(ZELmessage& message, int32_t cell, int32_t value) {
    unsigned char bytes[4];
    platform::WriteInt32LE(bytes, value);
    message.SetAttribute(cell, bytes, 4);
}

int32_t GetInt(ZELmessage& message, int32_t cell) {
    // Zeroed because GetAttribute's result is ignored: a cell holding just the byte 5 reads as 5.
    unsigned char bytes[4] = {0, 0, 0, 0};
    message.GetAttribute(cell, bytes, 4);
    return platform::ReadInt32LE(bytes);
}

void SetByte(ZELmessage& message, int32_t cell, uint8_t value) { message.SetAttribute(cell, &value, 1); }

uint8_t GetByte(ZELmessage& message, int32_t cell) {
    uint8_t value = 0;
    message.GetAttribute(cell, &value, 1);
    return value;
}

}  // namespace msg
