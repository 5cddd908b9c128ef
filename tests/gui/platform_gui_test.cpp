// The small pieces every window shares: colours, glyph tables, fonts,
// Latin-1 at the Qt edge, the key adapter and the exception funnel.
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "Cp437.h"
#include "Fonts.h"
#include "GuiTestApp.h"
#include "KeyAdapter.h"
#include "Latin1.h"
#include "QorApplication.h"
#include "WinColors.h"

namespace {

using namespace platform;

TEST(WinColorsTest, NumbersAreBlueGreenRed) {
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clBlue), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(clGreen), QColor(0, 128, 0));
    EXPECT_EQ(ToQColor(clAqua), QColor(0, 255, 255));
    EXPECT_EQ(ToQColor(clFuchsia), QColor(255, 0, 255));
    EXPECT_EQ(ToQColor(0xFF123456), QColor(0x56, 0x34, 0x12));  // high byte ignored
    EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    EXPECT_EQ(RGBColor(1, 2, 3), 0x030201u);
}

TEST(Cp437Test, GlyphsOfTheDosSet) {
    struct Case {
        std::uint8_t code;
        char16_t glyph;
    };
    const Case cases[] = {{0x00, u' '}, {0x09, u'\u25CB'}, {0x41, u'A'}, {0x7F, u'\u2302'}, {0x9C, u'\u00A3'},
                          {0xB3, u'\u2502'}, {0xC4, u'\u2500'}, {0xDA, u'\u250C'}, {0xDB, u'\u2588'},
                          {0xE3, u'\u03C0'}, {0xFA, u'\u00B7'}, {0xFF, u'\u00A0'}};
    for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << int(c.code);
}

TEST(Cp437Test, DecSpecialGraphics) {
    // Line drawing letters and symbols; everything else is a full block.
    const std::pair<char, std::uint8_t> mapped[] = {
        {'_', 0x20}, {'a', 0xB0}, {'f', 0xF8}, {'g', 0xF1}, {'j', 0xD9}, {'k', 0xBF}, {'l', 0xDA},
        {'m', 0xC0}, {'n', 0xC5}, {'q', 0xC4}, {'t', 0xC3}, {'u', 0xB4}, {'v', 0xC1}, {'w', 0xC2},
        {'x', 0xB3}, {'y', 0xF3}, {'z', 0xF2}, {'{', 0xE3}, {'|', 0xD8}, {'}', 0x9C}, {'~', 0xFA}};
    for (const auto& [byte, glyph] : mapped) EXPECT_EQ(DecSpecialGraphicsToCp437(byte), glyph) << byte;
    for (const std::uint8_t byte : {0x00, 0x41, 0x60, 0x62, 0x68, 0x6F, 0x70, 0x73, 0x7F, 0xFF})
        EXPECT_EQ(DecSpecialGraphicsToCp437(byte), 0xDB) << int(byte);
}

TEST(Latin1Test, EveryByteSurvivesTheRoundTrip) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    const QString text = FromLatin1(bytes);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
    EXPECT_EQ(ToLatin1(text), bytes);
    EXPECT_EQ(ToLatin1(QString::fromUtf8("a\u20ACb")), "a?b");
}

class FontsTest : public GuiTest {};

TEST_F(FontsTest, OldNamesLandOnAnInstalledMonospaceFont) {
    for (const char* name : {"Courier New", "Terminal", "courier", "Courier"})
        EXPECT_EQ(SubstituteFontFamily(name), QString(kMonospaceFamily)) << name;
    EXPECT_EQ(SubstituteFontFamily("Arial"), QString("Arial"));

    const QFont font = MakeFixedFont("Terminal", 12);
    EXPECT_EQ(QFontInfo(font).family(), QString(kMonospaceFamily));
    EXPECT_EQ(font.pointSize(), 12);
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
}

// Records what the two logic steps saw.
struct KeyLog {
    std::vector<std::pair<int, TShiftState>> downs;
    std::vector<int> presses;
    bool handleDown = false;

    KeyDownLogic Down() {
        return [this](int& key, TShiftState shift) {
            downs.emplace_back(key, shift);
            if (handleDown) key = 0;
        };
    }
    KeyPressLogic Press() {
        return [this](char& ch) { presses.push_back(static_cast<unsigned char>(ch)); };
    }
};

QKeyEvent Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, text);
}

TEST(KeyAdapterTest, VirtualKeysAndShiftStates) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_AsciiCircum, Qt::ShiftModifier | Qt::ControlModifier, '6'},
        {Qt::Key_Underscore, Qt::ShiftModifier, vk::OemMinus},
        {Qt::Key_Up, Qt::NoModifier, vk::Up},
        {Qt::Key_PageDown, Qt::NoModifier, vk::Next},
        {Qt::Key_Insert, Qt::NoModifier, vk::Insert},
        {Qt::Key_F3, Qt::ShiftModifier, vk::F3},
        {Qt::Key_Enter, Qt::KeypadModifier, vk::Return},
        {Qt::Key_5, Qt::KeypadModifier, vk::Numpad0 + 5},
        {Qt::Key_Meta, Qt::NoModifier, vk::LWin},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(Press(c.qtKey, c.modifiers)), c.virtualKey) << c.qtKey;
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier), ssShift | ssCtrl);
    EXPECT_EQ(ShiftStateOf(Qt::AltModifier), ssAlt);
}

TEST(KeyAdapterTest, CharactersTheKeysType) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int character;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 'a'},
        {Qt::Key_A, Qt::ShiftModifier, "A", 'A'},
        {Qt::Key_C, Qt::ControlModifier, "c", 0x03},        // text as QTest sends it
        {Qt::Key_C, Qt::ControlModifier, "\x03", 0x03},     // text as X11 sends it
        {Qt::Key_BracketLeft, Qt::ControlModifier, "", 0x1B},
        {Qt::Key_AsciiCircum, Qt::ControlModifier | Qt::ShiftModifier, "", 0x1E},
        {Qt::Key_6, Qt::ControlModifier, "", -1},
        {Qt::Key_K, Qt::AltModifier, "k", -1},
        {Qt::Key_Return, Qt::NoModifier, "\r", 0x0D},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 0x08},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 0x1B},
        {Qt::Key_Up, Qt::NoModifier, "", -1},
        {Qt::Key_E, Qt::NoModifier, QString(QChar(0xE9)), 0xE9},
        {Qt::Key_E, Qt::NoModifier, QString::fromUtf8("\u20AC"), -1},
        {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", '@'},  // AltGr
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterOf(Press(c.qtKey, c.modifiers, c.text)), c.character) << c.qtKey << " " << c.text.toStdString();
}

TEST(KeyAdapterTest, KeyDownRunsFirstAndKeyPressAlwaysFollows) {
    KeyLog log;
    log.handleDown = true;  // even a handled key-down is followed by key-press
    EXPECT_TRUE(DeliverKey(Press(Qt::Key_C, Qt::ControlModifier, "c"), log.Down(), log.Press()));
    ASSERT_EQ(log.downs.size(), 1u);
    EXPECT_EQ(log.downs[0], std::make_pair(int('C'), ssCtrl));
    EXPECT_EQ(log.presses, std::vector<int>{0x03});

    KeyLog arrows;
    EXPECT_FALSE(DeliverKey(Press(Qt::Key_Left), arrows.Down(), arrows.Press()));
    EXPECT_EQ(arrows.downs.size(), 1u);
    EXPECT_TRUE(arrows.presses.empty());  // an arrow types no character
}

class QorApplicationTest : public GuiTest {};

// Throws from its event handler, as a faulty component might.
class ThrowingWidget : public QWidget {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("handler failed");
        return QWidget::event(e);
    }
};

TEST_F(QorApplicationTest, ExceptionFromAHandlerReachesTheInstalledHandler) {
    auto* app = dynamic_cast<QorApplication*>(&GuiTestApplication());
    ASSERT_NE(app, nullptr);
    std::vector<std::string> seen;
    app->SetExceptionHandler([&](std::exception_ptr error) { seen.push_back(QorApplication::DescribeException(error)); });

    ThrowingWidget widget;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QApplication::sendEvent(&widget, &event));
    // A posted event takes the event loop's road, which goes on afterwards.
    QApplication::postEvent(&widget, new QEvent(QEvent::User));
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(seen, (std::vector<std::string>{"handler failed", "handler failed"}));
    app->SetExceptionHandler(nullptr);
}

}  // namespace
