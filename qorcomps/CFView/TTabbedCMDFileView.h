// The script-editor pane: one tab per open script file, each holding one
// TCMDFileView. It opens, saves and closes files on the owner's request,
// keeps a record of every file it was told about (name and the compiler's
// file index), routes line marks by file index to the right tab and passes
// the editors' events on as its own.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CFView/TCMDFileView.h"

class QTabWidget;

struct FileIndexRecord {
    std::string fileName;
    int32_t fileIndex = 0;
};

class TTabbedCMDFileView : public QWidget {
    Q_OBJECT
public:
    explicit TTabbedCMDFileView(QWidget* parent = nullptr);

    std::function<void(QObject* sender)> OnEnter, OnExit;
    std::function<void(TTabbedCMDFileView*)> OnFileChange, OnNoFiles, OnNewFile, OnTabChange, OnAutoEdit, OnEscapeKey,
        OnPopUpSave;
    std::function<void(TTabbedCMDFileView*, int32_t index, int line, int attr, bool value, bool& confirm)> OnAttrChange;
    std::function<void(const std::string& searchKey, int32_t& numItems, std::vector<std::string>& items)>
        OnKeywordHint, OnKeywordList;
    std::function<void(bool overtype)> OnOvertypeStatus;
    std::function<void(const std::string& message)> OnMessageToUser;

    // Announces the empty pane (OnNoFiles) once the owner has set it up.
    void Loaded();

    void NewFile();
    bool LoadFile(int32_t fileIndex, const std::string& fileName, bool force);
    void SaveActive(bool saveAs);
    void SaveAll();
    // The close operations answer false when an editor refused to close
    // (its save was cancelled or failed); that tab stays with its text.
    bool CloseActive(bool saveWithoutAsking);
    bool CloseAll(bool saveWithoutAsking);
    bool CloseFile(int32_t fileIndex, const std::string& fileName, bool saveWithoutAsking);
    void MakeActive(int32_t fileIndex);
    bool GetActive(int32_t& fileIndex, std::string& fileName) const;
    TCMDFileView* GetViewByIndex(int32_t fileIndex, int& tabIndex) const;
    std::string GetFileNameFromIndex(int32_t fileIndex) const;

    void SetCompilerError(int32_t fileIndex, int32_t line);
    void SetCompilerWarning(int32_t fileIndex, int32_t line);
    void SetRuntimeError(int32_t fileIndex, int32_t line);
    void ClearErrors(int32_t fileIndex, int32_t line);
    void SetCurrentRow(int32_t fileIndex, int32_t line, bool executing);
    void SetEnableUpdates(bool enable);

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool GetAutoMode() const { return autoMode_; }
    void SetAutoMode(bool autoMode);
    // The largest file an editor loads, in KB (for the editors to come too).
    void SetMaxFileKb(int32_t kb);
    void activatePasteMenu(bool enable);
    void Changes(bool& activeModified, bool& otherModified) const;
    bool GetOvertype() const;
    int GetCurrentLine() const;
    int GetFileCount() const;
    void ClearFileIndexRecords() { records_.clear(); }
    const std::vector<FileIndexRecord>& FileIndexRecords() const { return records_; }

    void SetFocus();
    bool Focused() const;

    TCMDFileView* ActiveView() const;
    TCMDFileView* View(int tab) const;
    QTabWidget* Tabs() const { return tabs_; }

private:
    TCMDFileView* CreateEditor(const QString& caption);
    void DestroyTab(int tab);
    void ClosingTail();
    void OnTabChangeHandler();
    void OnFileChangeHandler();
    void MarkLine(int32_t fileIndex, int32_t line, void (TCMDFileView::*setter)(int, bool), bool set);

    QTabWidget* tabs_;
    std::vector<FileIndexRecord> records_;
    bool readOnly_ = false;
    bool autoMode_ = false;
    int32_t maxFileKb_ = TCMDFileView::kDefaultMaxFileKb;
};
