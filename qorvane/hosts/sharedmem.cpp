/*
 * Keeps a small key/value table in a named block shared between processes, or in private memory
 * when the block cannot be opened. The constructor settles which one for the object's lifetime and
 * points table_ at it, so Set and Get scan the same item layout either way. Both take the lock
 * before touching an item and release it on the way out. OpeningFor prepares the retry count and
 * the operator's text that the constructor uses.
 */
#include "hosts/sharedmem.h"

#include "LittleEndian.h"
#include "SharedBlock.h"

#include <chrono>
#include <cstring>
#include <thread>

// The whole table takes 64 x 780 = 49920 bytes, and Item() does no bounds check against the block,
// so a larger table must fail to compile.
static_assert(sharedmem::kItemCount * sharedmem::kItemSize <= int32_t(platform::SharedBlock::kUsableSize));

namespace {

// The stored length of the field at `field`, or -1 when it is out of range.
int32_t FieldLength(const unsigned char* field) {
    const int32_t length = platform::ReadInt32LE(field);
    return length >= 0 && length <= ZELstring::MaxLength ? length : -1;
}

// A damaged field gives -1, which equals no text length, so memcmp runs only over a checked
// length.
bool FieldEquals(const unsigned char* field, const ZELstring& text) {
    return FieldLength(field) == text.Length() && std::memcmp(field + 4, text.Data(), size_t(text.Length())) == 0;
}

// The caller must have checked the length first: a damaged field would pass -1 to SetBytes.
void ReadField(const unsigned char* field, ZELstring& out) { out.SetBytes(field + 4, FieldLength(field)); }

// Clearing all 256 text bytes first removes the tail of a longer old value and leaves the NUL
// after the new one.
void WriteField(unsigned char* field, const ZELstring& text) {
    platform::WriteInt32LE(field, text.Length());
    std::memset(field + 4, 0, ZELstring::MaxLength + 1);
    std::memcpy(field + 4, text.Data(), size_t(text.Length()));
}

}  // namespace

// Cases that leave tries alone keep the default 10 tries, 500 ms apart.
sharedmem::Opening sharedmem::OpeningFor(SharedKeeper keeper, const std::string& keeperPath) {
    Opening opening;
    switch (keeper) {
    case SharedKeeper::Started:
        opening.missing = "The shared-memory keeper qorshare was started, but its shared memory could not be "
                          "opened\n(the Messages pane says why).\n\n" + std::string(kPrivateValues);
        break;
    case SharedKeeper::SettingOff:
        opening.missing = std::string(kKeeperNotRunning) +
                          "\n\nStart qorshare, or set startQorshare=1 in [APPLICATION] of qorvane.ini\nso that the "
                          "program starts it.";
        break;
    // Nobody will make the block: one look for a keeper that runs anyway.
    case SharedKeeper::NotInstalled:
        opening.tries = 1;
        opening.missing = "The shared-memory keeper qorshare is not installed beside this program:\n" + keeperPath +
                          "\n\n" + kPrivateValues + "\nInstall qorshare there to share them between the Qorvane "
                          "programs.";
        break;
    case SharedKeeper::StartFailed:
        opening.tries = 1;
        opening.box = false;
        break;
    }
    return opening;
}

sharedmem::sharedmem(Reporter reporter, const Opening& opening, const std::string& blockName)
    : reporter_(std::move(reporter)) {
    std::string error;
    platform::SharedBlock::OpenFailure failure = platform::SharedBlock::OpenFailure::Missing;
    // There is no sleep after the last try, so the defaults wait at most 9 x 500 ms = 4.5 s.
    for (int32_t attempt = 1; attempt <= opening.tries; ++attempt) {
        block_ = platform::SharedBlock::Open(blockName, error, &failure);
        // A refused block stays refused: waiting for it only delays the start.
        if (block_ != nullptr || attempt == opening.tries || failure == platform::SharedBlock::OpenFailure::Refused)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(opening.retryMs));
    }
    if (block_ == nullptr) {
        if (reporter_.debug) reporter_.debug("Qorvane Shared Memory - Mutex Error - " + error);
        if (opening.box && reporter_.box) reporter_.box(opening.missing, "Qorvane Shared Memory - Mutex Error");
    }
    if (block_ != nullptr) {
        table_ = block_->Data();
    } else {
        private_ = std::make_unique<std::array<unsigned char, size_t(kItemCount) * kItemSize>>();
        // Zeroed keys have length 0, which marks all items free.
        private_->fill(0);
        table_ = private_->data();
    }
}

// Defined here because the header only declares SharedBlock, and unique_ptr needs the full type to
// delete it.
sharedmem::~sharedmem() = default;

// The private table has no lock to take, so this succeeds at once.
bool sharedmem::Lock() { return block_ == nullptr || block_->Lock(kLockTimeoutMs); }

void sharedmem::Unlock() {
    if (block_ != nullptr) block_->Unlock();
}

bool sharedmem::Set(const ZELstring& key, const ZELstring& value, const ZELstring& value2) {
    if (!Lock()) return false;
    bool written = false;
    for (int32_t n = 0; n < kItemCount && !written; ++n) {
        unsigned char* item = Item(n);
        // With "A" in item 0 and item 1 free, setting "B" writes its fields at bytes 780, 1040 and
        // 1300.
        if (FieldLength(item) == 0 || FieldEquals(item, key)) {
            WriteField(item, key);
            WriteField(item + kFieldSize, value);
            WriteField(item + 2 * kFieldSize, value2);
            written = true;
        }
    }
    Unlock();
    return written;
}

// On false, value and value2 are left as they were, since both lengths are checked before either
// is read.
bool sharedmem::Get(const ZELstring& key, ZELstring& value, ZELstring& value2) {
    if (!Lock()) return false;
    bool found = false;
    for (int32_t n = 0; n < kItemCount; ++n) {
        const unsigned char* item = Item(n);
        if (!FieldEquals(item, key)) continue;
        // A damaged value makes the whole item unusable.
        if (FieldLength(item + kFieldSize) >= 0 && FieldLength(item + 2 * kFieldSize) >= 0) {
            ReadField(item + kFieldSize, value);
            ReadField(item + 2 * kFieldSize, value2);
            found = true;
        }
        break;
    }
    Unlock();
    return found;
}
