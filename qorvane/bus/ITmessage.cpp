#include "bus/ITmessage.h"

void ITmessage::Clear() {
    ZELmessage::Clear();
    server = nullptr;
    JobID = 0;
}
