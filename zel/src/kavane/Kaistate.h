// The per-file state of the Kavane interpreter and the small records its flow
// keywords keep: FOR-loop records, GOSUB frames, and the state of one loaded
// command file.
//
// A KAIstateinformation is a plain record of values and owning pointers, so
// that an INCLUDE level is saved and restored by copying its bytes whole onto
// the engine's include stack; whichever copy is current owns what it points at.
#pragma once

#include "Memblock.h"
#include "Zelcomon_image.h"
#include "Zelcomon_string.h"
#include "zelstack.h"

#include <cstdint>
#include <map>
#include <type_traits>

// One active FOR loop.
struct ForNextRecord {
    ZELstring name;             // the loop variable, upper case
    int32_t bodyPosition = -1;  // image read position of the line after the FOR line
    bool ascending = true;      // TO rather than DOWNTO
    int32_t limit = -1;
};

// The FOR loops of one GOSUB level, innermost last.
class ForNextRecordSet {
public:
    explicit ForNextRecordSet(int32_t capacity);
    ~ForNextRecordSet();
    ForNextRecordSet(const ForNextRecordSet&) = delete;
    ForNextRecordSet& operator=(const ForNextRecordSet&) = delete;

    bool Add(const ForNextRecord& record);
    // The innermost loop of that name, or null.
    ForNextRecord* Find(const ZELstring& name);
    // An empty name removes the innermost loop; otherwise the innermost loop
    // of that name goes and the loops inside it move down.
    bool Remove(const ZELstring& name);
    void Clear() { count_ = 0; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }

private:
    ForNextRecord* records_;
    int32_t capacity_;
    int32_t count_ = 0;
};

// What a GOSUB saves and a RETURN restores. The two objects belong to the
// current frame, or to its copy on the GOSUB stack until that is popped.
struct KAIgosubframe {
    int32_t returnPosition = -1;
    bytestack* ifResults = nullptr;  // one byte per pending IF result
    ForNextRecordSet* forLoops = nullptr;
};

using KAIbreakpoints = std::map<int32_t, bool>;
using KAIlabelcache = std::map<ZELstring, int32_t>;

struct KAIstateinformation {
    static constexpr int32_t ArgumentCount = 20;
    static constexpr int32_t GosubDepth = 100;
    static constexpr int32_t ErrorTexts = 20;

    memblock* image;
    ZELfileheader header;
    // Views into the image: its files table and its lines table.
    ZELfiletable files;
    ZELlinetable lines;
    int32_t currentLine;
    int32_t currentFileId;
    // The gravest severity reported since the execute loop last checked.
    int32_t severity;
    ZELstring currentFileName;
    int32_t argumentCount;
    ZELstring arguments[ArgumentCount];
    // Line offset (relative to the code) -> set.
    KAIbreakpoints* breakpoints;
    // Upper-case label -> read position after its LABEL line.
    KAIlabelcache* labels;
    bytestack* gosubStack;
    KAIgosubframe frame;
    ZELstack* errorTexts;
};

static_assert(std::is_trivially_copyable_v<KAIstateinformation>,
              "an INCLUDE level is saved by copying its state's bytes");
static_assert(std::is_trivially_copyable_v<KAIgosubframe>,
              "a GOSUB frame is saved by copying its bytes");
