/*
 * Links the grid rows of the watch view to the engine's variable objects. Each object is stored in
 * one map under its own address, and the row carries that same address as its reference, so every
 * request from the view starts with a lookup by Object. Fill asks the host for variables and
 * passes them to AddRow; Refresh reads values back through the map into the watched rows. Rows and
 * map entries have to go together, which is why removal and clearing touch both.
 */
#include "app/WatchController.h"

#include "hosts/qorscriptzel.h"
#include "VariableWatch/TVariableWatch.h"
#include "Zelwatch.h"

#include <algorithm>
#include <vector>

namespace {

std::string Text(const ZELstring& value) { return std::string(value.Data(), size_t(value.Length())); }

ZELstring Value(const std::string& text) {
    ZELstring value;
    // Text beyond MaxLength is cut off; taking the minimum first also keeps the cast to a 32-bit
    // length in range.
    value.SetBytes(text.data(), int32_t(std::min(text.size(), size_t(ZELstring::MaxLength))));
    return value;
}

}  // namespace

WatchController::WatchController(QObject* window, TVariableWatch& view, std::function<qorscriptzel*()> scriptHost)
    : QObject(window), view_(view), scriptHost_(std::move(scriptHost)) {}

WatchController::~WatchController() = default;

// The reference serves only as a map key and is not dereferenced here, so an address whose object
// has gone gives null.
ZELvariable* WatchController::Object(const void* reference) const {
    const auto found = objects_.find(reference);
    return found == objects_.end() ? nullptr : found->second.get();
}

bool WatchController::SetValue(const void* reference, const std::string& value) {
    ZELvariable* object = Object(reference);
    return object != nullptr && object->SetValue(Value(value));
}

void WatchController::AddRow(std::unique_ptr<ZELvariable> variable, const std::string& fileName) {
    // The plain pointer is taken before the move empties the unique_ptr; it becomes both the map
    // key and the row's reference.
    ZELvariable* object = variable.get();
    objects_[object] = std::move(variable);
    view_.AddVariable(Text(object->name), object->file, fileName, object->line, object->dimensions, object);
}

// Until the host has no further variable.
void WatchController::Fill(const std::string& fileName) {
    qorscriptzel* host = scriptHost_();
    if (host == nullptr) return;
    for (int32_t index = 0;; ++index) {
        std::unique_ptr<ZELvariable> variable(host->GetVariable(index));
        if (!variable) break;
        AddRow(std::move(variable), fileName);
    }
}

// Row 0 is the header, so the last variable row is RowCount() - 1.
void WatchController::Redraw() { view_.DisplayRows(1, view_.RowCount() - 1); }

void WatchController::Refresh(const std::string& scriptFile) {
    const qorscriptzel* host = scriptHost_();
    if (host != nullptr && host->EngineKind() == ZEL::EngineKavane) {
        std::vector<std::string> watched;
        // The names are copied as strings because Clear drops the rows they come from.
        for (int row = 1; TWatchVar* variable = view_.GetWatchVariable(row); ++row) watched.push_back(variable->Name());
        Clear();
        Fill(scriptFile);
        // A row taken into the watched group leaves the rows behind it where
        // they were, so the walk goes on with the next.
        for (int row = 1; TWatchVar* variable = RowVariable(row); ++row) {
            const auto name = std::find(watched.begin(), watched.end(), variable->Name());
            if (variable->Watched() || name == watched.end()) continue;
            // Each remembered name is used up by one row, so if X was watched once and two
            // variables are now called X, only the first is watched again.
            watched.erase(name);
            view_.EnableWatch(row);
        }
    }
    for (int row = 1; TWatchVar* variable = view_.GetWatchVariable(row); ++row) {
        ZELstring value;
        ZELvariable* object = Object(variable->Reference());
        // A row without an object, or whose value can't be read, shows empty text instead of its
        // previous value.
        if (object == nullptr || !object->GetValue(value)) value.Clear();
        variable->SetValue(Text(value));
    }
    Redraw();
}

// Disabling row 1 each time works because the watched rows stand first and the next one moves up
// into its place.
void WatchController::UnwatchAll() {
    while (view_.GetWatchVariableCount() > 0) view_.DisableWatch(1);
}

void WatchController::RemoveFile(int32_t file) {
    int row = 1;
    while (TWatchVar* variable = RowVariable(row)) {
        if (variable->FileIndex() != file) {
            ++row;
            continue;
        }
        // The row number stays put after a removal, since the following row takes its place. The
        // removed row is held until its reference has been used to delete the watch object.
        const std::unique_ptr<TWatchVar> removed = view_.RemoveRow(row);
        if (removed) objects_.erase(removed->Reference());
    }
    Redraw();
}

TWatchVar* WatchController::RowVariable(int row) const {
    if (TWatchVar* watched = view_.GetWatchVariable(row)) return watched;
    return view_.GetListVariable(row);
}

void WatchController::Clear() {
    view_.Clear();
    objects_.clear();
}

void WatchController::ArrayBounds(const void* reference, long* lower, long* upper) {
    ZELvariable* array = Object(reference);
    if (array == nullptr) return;
    // The engine fills 32-bit arrays while the view expects long, so the bounds are copied one by
    // one. Without a watch object the caller's arrays stay untouched.
    int32_t low[TWatchVar::MaxDimensions] = {}, high[TWatchVar::MaxDimensions] = {};
    const int32_t count = std::min<int32_t>(array->GetBounds(low, high), TWatchVar::MaxDimensions);
    for (int32_t i = 0; i < count; ++i) {
        lower[i] = low[i];
        upper[i] = high[i];
    }
}

void WatchController::ArrayCell(const void* reference, const int* indices, std::string& name, const void*& cell,
                                std::string& value, bool& valid) {
    ZELvariable* array = Object(reference);
    valid = false;
    cell = nullptr;
    if (array == nullptr) return;
    // Dimensions the array doesn't have keep index 0.
    int32_t at[TWatchVar::MaxDimensions] = {};
    for (int32_t i = 0; i < std::min<int32_t>(array->dimensions, TWatchVar::MaxDimensions); ++i) at[i] = indices[i];
    std::unique_ptr<ZELvariable> element(array->GetElement(at));
    if (!element) return;
    ZELstring text;
    if (!element->GetValue(text)) text.Clear();
    value = Text(text);
    name = Text(element->name);
    // The address is taken before ownership moves into the map, so the cell can be looked up later
    // like any row. A cell whose value can't be read still counts as valid, with empty text.
    cell = element.get();
    objects_[cell] = std::move(element);
    valid = true;
}
