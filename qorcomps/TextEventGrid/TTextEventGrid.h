// TTextEventGrid: the text-event pane. It lists the events the owner reports
// (the communications program watches the host output for their slogans)
// and collects the operator's additions, changes and removals through its
// popup menu and dialog, handing each to the owner through its events.
#pragma once

#include "TextEventGrid/TextEvent.h"
#include "TextTimeEventPane/EventPane.h"

#include <functional>
#include <string>

class TTextEventDlg;

class TTextEventGrid : public EventPane {
    Q_OBJECT
public:
    explicit TTextEventGrid(QWidget* owner = nullptr);

    void Loaded() { ResetColSizes(); }

    bool AddTextEvent(TTextEvent* event);
    bool ModifyTextEvent(int index, TTextEvent* event);
    bool RemoveTextEvent(int index);
    void Clear();
    std::string GetCell(int col, int row) const { return list_.GetCell(col, row); }
    int GetRowCount() const { return list_.GetRowCount(); }

    // Prepare and show the dialog; true when it closed with OK.
    bool NewTextEvent(TTextEventDlg* dialog);
    bool EditTextEvent(TTextEventDlg* dialog, bool inhibited, bool active, const std::string& slogan,
                       const std::string& fileName, const std::string& label, const std::string& logFile, int focus);

    void AddTextEventHandler();
    void ModifyTextEventHandler();
    void RemoveTextEventHandler();

    virtual void TextEventMessage(const std::string& message);
    // An addition or change handed on through OnTextEventAdded or
    // OnTextEventModified may still be refused by whoever keeps the events:
    // they report it done (through TextEventMessage) once it is taken.
    void ReportAdded(const TTextEvent& event);
    void ReportModified(const TTextEvent& pre, const TTextEvent& post);

    std::function<void(TTextEventGrid*, TTextEvent*)> OnTextEventAdded;
    std::function<void(TTextEventGrid*, TTextEvent* pre, TTextEvent* post)> OnTextEventModified;
    std::function<void(TTextEventGrid*, TTextEvent*)> OnTextEventRemoved;
    std::function<void(TTextEventGrid*, const std::string&)> OnTextEventMessage;

protected:
    const EventRows& Rows() const override { return list_.Rows(); }
    void AddHandler() override { AddTextEventHandler(); }
    void ModifyHandler() override { ModifyTextEventHandler(); }
    void RemoveHandler() override { RemoveTextEventHandler(); }

private:
    // Shows the dialog again, with what was entered, while OK leaves the
    // slogan empty; true when it finally closed with OK.
    bool RequireSlogan(TTextEventDlg& dialog, bool accepted);
    static TTextEvent RecordFromDialog(const TTextEventDlg& dialog);

    TextEventList list_;
};
