// The variable watch page: the loaded script's variables as rows, through
// watch objects the script engine makes. The controller owns those objects
// and deletes each with its row; the rows that are watched show their
// values after each trace line and on Update Watches.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TVariableWatch;
class TWatchVar;
class ZELvariable;
class qorscriptzel;

class WatchController : public QObject {
public:
    // `scriptHost` gives the user-script host, null while there is none.
    WatchController(QObject* window, TVariableWatch& view, std::function<qorscriptzel*()> scriptHost);
    ~WatchController() override;

    // The script's variables as rows, in the host's order, for that file.
    void Fill(const std::string& fileName);
    // Draws the rows again (after Fill).
    void Redraw();
    // The watched rows' values again. A Kavane script's variables are made
    // as it runs, so its list is made again for the script file, keeping
    // the watched names watched.
    void Refresh(const std::string& scriptFile);
    // Every row stays, none is watched.
    void UnwatchAll();
    // The rows of an unloaded file go, with their watch objects.
    void RemoveFile(int32_t file);
    // Every row and watch object goes.
    void Clear();
    // The watch object of a row's reference, null when there is none.
    ZELvariable* Object(const void* reference) const;

    // The view's requests: a row's new value (false when the variable
    // refused it), an array's bounds, and a cell of it as a row of
    // its own (whose watch object the controller then owns).
    bool SetValue(const void* reference, const std::string& value);
    void ArrayBounds(const void* reference, long* lower, long* upper);
    void ArrayCell(const void* reference, const int* indices, std::string& name, const void*& cell,
                   std::string& value, bool& valid);

private:
    void AddRow(std::unique_ptr<ZELvariable> variable, const std::string& fileName);
    // The variable shown in a grid row (1 is the first below the header),
    // or null beyond the last.
    TWatchVar* RowVariable(int row) const;

    TVariableWatch& view_;
    std::function<qorscriptzel*()> scriptHost_;
    // The engine's watch objects of the rows, by the reference a row keeps.
    std::map<const void*, std::unique_ptr<ZELvariable>> objects_;
};
