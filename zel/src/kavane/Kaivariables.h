// The variables of a Kavane script: every one a string with an upper-case
// name, kept in creation order. The live variable and every watch made of it
// share one value storage, so a watch reads and writes the variable itself and
// never outlives the storage; once the variable is deleted, its watches read
// and write nothing.
#pragma once

#include "Zelwatch.h"

#include <memory>
#include <vector>

class ZEL_svariable : public ZELvariable {
public:
    ZEL_svariable(const std::shared_ptr<ZELwatchregistry>& registry, const ZELstring& upperName,
                  int32_t fileId, int32_t line);
    // A watch on the same variable.
    ZEL_svariable(const ZEL_svariable& live);

    ZELstring& Value() { return *value_; }
    const ZELstring& Value() const { return *value_; }

protected:
    bool ReadText(ZELstring& out) override;
    bool WriteText(const ZELstring& text) override;

private:
    std::shared_ptr<ZELstring> value_;
};

class KAIvariablelist {
public:
    KAIvariablelist();

    // The first variable of that name (compared upper-cased), or null.
    ZEL_svariable* Find(const ZELstring& name);
    // A new empty variable; the name is upper-cased.
    ZEL_svariable* Create(const ZELstring& name, int32_t fileId, int32_t line);
    // The n-th variable in creation order, or null.
    ZEL_svariable* At(int32_t index);
    int32_t Count() const { return int32_t(variables_.size()); }
    // Deletes the first variable of that name; its watches keep the value
    // storage. False when there is none.
    bool Remove(const ZELstring& name);
    // Deletes every variable; their watches go blind.
    void Flush();

private:
    std::shared_ptr<ZELwatchregistry> watches_;
    std::vector<std::unique_ptr<ZEL_svariable>> variables_;
};
