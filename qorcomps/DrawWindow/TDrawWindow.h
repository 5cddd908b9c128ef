// TDrawWindow: a canvas of 25 rows by 255 columns of coloured characters in
// a fixed-pitch font, drawn with the old DOS character set's glyphs. The
// owner writes text, draws boxes and sets colours on it; script forms (edit
// controls laid over the cells) and menus (a bar moving over item texts)
// run on it and report through OnFormResult and OnMenuResult. The operator
// can select text with the mouse, copy it, and pick one of three fonts,
// remembered in drawwindow.ini.
//
// Coordinates the owner passes are 1-based unless an operation says
// otherwise.
#pragma once

#include "DrawWindow/DrawCanvas.h"
#include "DrawWindow/DrawForm.h"
#include "DrawWindow/DrawMenu.h"

#include <QFont>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

class TDrawWindow : public QWidget {
    Q_OBJECT
public:
    // DWcolours: the colour indexes 0..7.
    enum DWcolours { Black, Red, Green, Yellow, Blue, Maroon, Aqua, White };

    struct FontSetting {
        const char* name;
        int size;
        const char* sizeText;
    };
    static const std::array<FontSetting, 3> Fonts;
    static constexpr int DefaultFont = 1;

    explicit TDrawWindow(QWidget* owner = nullptr);
    ~TDrawWindow() override;

    // Re-applies the font setting, blanks the canvas and sizes the window to it.
    void Loaded();

    // --- the canvas -----------------------------------------------------
    void Clear();
    void SetAllBlank() { canvas_.SetAllBlank(); }
    bool DrawBox(int left, int top, int right, int bottom);
    bool MoveCursor(int col, int row);
    bool SetColours(int fg, int bg);
    // 0-based cell; writes len bytes in the current attribute.
    void DisplayZ(int col, int row, const char* text, int len, bool moveCursor);
    void Display(const std::string& text, bool newLine);
    // The bottom-right corner of the cursor cell in pixels.
    QPoint GetCursorPos() const;
    const DrawCanvas& Canvas() const { return canvas_; }
    int CharWidth() const { return charWidth_; }
    int LineHeight() const { return lineHeight_; }

    // --- fonts ----------------------------------------------------------
    int SelectedFont() const;
    void setFontMenuItemTrue(int index);
    void readINI();
    void writeINI() const;
    std::string SettingsPath() const { return settingsPath_; }

    // --- forms ----------------------------------------------------------
    bool AddIElement(int col, int row, int width, int value, const std::string& label);
    bool AddBElement(int col, int row, int width, bool value, const std::string& label);
    bool AddSElement(int col, int row, int width, const std::string& text, const std::string& label);
    bool EnableForm();
    void SubmitClick();
    void CancelClick();
    void DestroyFormElements();
    // The element controls in form order (0 is the cancel flag).
    const std::vector<QWidget*>& FormElements() const { return elements_; }

    // --- menus ----------------------------------------------------------
    bool MenuEnable(long left, long right, const char* keys);
    bool MenuSelect(long column, long item) { return RepaintMenu(menu_.Select(column, item)); }
    void MenuClear();
    void MenuDoneHandler(long selection);
    const DrawMenu& Menu() const { return menu_; }

    // --- selection ------------------------------------------------------
    void CopyClick();
    const std::string& SelectionText() const { return selection_.text; }

    // Settings the owner makes.
    int Active = 0;
    bool UppercaseInput = false;
    float FontHeightAdjustment = 0;

    std::function<void(TDrawWindow*, const TDWFormResultData&)> OnFormResult;
    std::function<void(TDrawWindow*, long)> OnMenuResult;

    QMenu* Popup() const { return popup_; }
    QMenu* FontMenu() const { return fontMenu_; }
    QAction* fontActions[3];
    QAction* submitAction;
    QAction* cancelAction;
    QAction* copyAction;
    QAction* blockSelectAction;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintRow(QPainter& painter, int row);
    void RepaintRows(const DrawCanvas::Touched& touched);
    bool RepaintMenu(bool result);
    void SetSelectedFont();
    // Places a new element control and writes its label; the placement's
    // exactness is the result.
    bool AddElement(QWidget* control, int kind, int col, int row, int width, const std::string& label);
    void PostFormDone();
    void FormDoneHandler();
    void FinishMenuWith(long selection);

    DrawCanvas canvas_;
    DrawMenu menu_{canvas_};
    DrawSelection selection_;
    std::array<QColor, 8> colours_;
    QFont font_;
    int charWidth_ = 8;
    int lineHeight_ = 16;
    std::string settingsPath_;

    std::vector<QWidget*> elements_;
    std::vector<int> kinds_;
    bool formDonePosted_ = false;

    bool selecting_ = false;
    DrawSelection::Cell anchor_;
    DrawSelection::Cell lastEnd_;

    QMenu* popup_;
    QMenu* fontMenu_;
};
