// Watch variables: small objects that look at one variable in the data
// section of a loaded image, show its value as text and parse a text back
// into it; array watches give their bounds and a watch for any element.
//
// A watch points straight into the live data of the image it was made for.
// The engine keeps a registry of its watches and invalidates those of an
// image when it unloads that image; an invalid watch reads and writes
// nothing (GetValue and SetValue answer false, GetElement none). Every
// access holds the registry's lock, so an unload from the engine's thread
// never frees the data under a watch that another thread is reading.
#pragma once

#include "Zelcomon_image.h"
#include "Zelcomon_string.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class memblock;
class ZELvariable;

class ZELwatchregistry {
public:
    // Invalidates the watches of one image, or of all.
    void Invalidate(const memblock* image);
    void InvalidateAll();

private:
    friend class ZELvariable;
    friend class ZELarrayvariable;

    std::recursive_mutex lock_;
    std::vector<ZELvariable*> watches_;
};

class ZELvariable {
public:
    // A watch of the kind the variable-table row names (i, b, s, I, B, S), on
    // the value at the row's data offset; null for any other kind or when
    // the value does not lie inside the data.
    static ZELvariable* Create(const std::shared_ptr<ZELwatchregistry>& registry,
                               const memblock* image, const ZELnamerecord& row,
                               unsigned char* dataBase, int32_t dataSize);

    virtual ~ZELvariable();
    ZELvariable(const ZELvariable&) = delete;
    ZELvariable& operator=(const ZELvariable&) = delete;

    virtual bool GetValue(ZELstring& out);
    virtual bool SetValue(const ZELstring& text);
    // A new scalar watch of the element at the indices (one per dimension);
    // the caller owns it. None for a scalar, an index outside its bounds or
    // an invalid watch.
    virtual ZELvariable* GetElement(const int32_t indices[]);
    // Fills lower and upper (when both are given) per dimension; returns the
    // dimension count.
    virtual int32_t GetBounds(int32_t lower[], int32_t upper[]);

    bool IsValid();

    ZELstring name;
    ZELstring typeName;
    int32_t file = 0;
    int32_t line = 0;
    int32_t dimensions = 0;

protected:
    ZELvariable(const std::shared_ptr<ZELwatchregistry>& registry, const memblock* image,
                unsigned char* data, int32_t extent);

    // Called with the registry locked and the watch valid.
    virtual bool ReadText(ZELstring& out) = 0;
    virtual bool WriteText(const ZELstring& text) = 0;

    // The bytes the watch looks at: the value, or an array's head and elements.
    unsigned char* data_;
    int32_t extent_;
    const memblock* image_;
    std::shared_ptr<ZELwatchregistry> registry_;

private:
    friend class ZELwatchregistry;
};

// A scalar: an integer, boolean or string, read and written as its kind's
// row in the table of scalar kinds says.
class ZELscalarvariable : public ZELvariable {
public:
    struct Kind;
    ZELscalarvariable(const std::shared_ptr<ZELwatchregistry>& registry, const memblock* image,
                      unsigned char* data, int32_t extent, const Kind& kind);

protected:
    bool ReadText(ZELstring& out) override;
    bool WriteText(const ZELstring& text) override;

private:
    const Kind& kind_;
};

// Arrays: bounds and element watches; no value of their own.
class ZELarrayvariable : public ZELvariable {
public:
    ZELarrayvariable(const std::shared_ptr<ZELwatchregistry>& registry, const memblock* image,
                     unsigned char* data, int32_t extent, char elementKind);

    ZELvariable* GetElement(const int32_t indices[]) override;
    int32_t GetBounds(int32_t lower[], int32_t upper[]) override;

protected:
    bool ReadText(ZELstring&) override { return false; }
    bool WriteText(const ZELstring&) override { return false; }

private:
    char elementKind_;
};
