// Reading and writing the cells of a message: texts (at most 255 bytes),
// 32-bit integers in four bytes least significant first, and single bytes.
#pragma once

#include <cstdint>
#include <string>

#include "zel_message.h"

namespace msg {

// The text is cut to 255 bytes.
void SetText(ZELmessage& message, int32_t cell, const std::string& text);
std::string GetText(ZELmessage& message, int32_t cell);

void SetInt(ZELmessage& message, int32_t cell, int32_t value);
// The cell's first four bytes; bytes the cell does not hold count as 0.
int32_t GetInt(ZELmessage& message, int32_t cell);

void SetByte(ZELmessage& message, int32_t cell, uint8_t value);
// The cell's first byte, 0 for an empty cell.
uint8_t GetByte(ZELmessage& message, int32_t cell);

}  // namespace msg
