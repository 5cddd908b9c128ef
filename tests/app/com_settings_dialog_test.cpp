/*
 * Runs the serial port settings dialog against two pseudo-terminals, with the test standing in for
 * the main window. The dialog puts its requests on a message queue, and nothing is read from or
 * written to a port's settings until the fixture serves that queue. A test therefore acts on the
 * dialog, serves the queue, then checks the widgets, the settings file or the reported errors.
 * Message boxes block the code that opens them, so their answer is scheduled beforehand. The last
 * test uses no dialog and checks that an error raised on another thread is shown by the GUI
 * thread's event loop.
 */
#include "app/ComPortRequests.h"
#include "app/TdlgComSettingsForm.h"
#include "streams/QORstream_serial.h"

#include "GuiTestApp.h"
#include "NoticeQueue.h"
#include "TVelmundIniFile.h"
#include "TempFolder.h"
#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace {

QApplication& App() { return GuiTestApplication(); }

// The returned count sets the string's length, so no terminator is relied on; a zero or negative
// count gives an empty string.
std::string Text(ZELmessage& m, int32_t cell) {
    char bytes[256];
    const int32_t n = m.GetAttribute(cell, bytes, 255);
    return std::string(bytes, size_t(n > 0 ? n : 0));
}

// The buffer starts zeroed, so a cell that fills nothing reads as 0. The bytes 80 25 00 00 give
// 9600.
int32_t Integer(ZELmessage& m, int32_t cell) {
    unsigned char bytes[4] = {};
    m.GetAttribute(cell, bytes, 4);
    return platform::ReadInt32LE(bytes);
}

// Answers the next message box with the given button, once it is up.
void AnswerNextBox(QMessageBox::StandardButton button, std::string* text = nullptr) {
    // Call this before the action that opens the box: the box's own event loop fires the timer.
    // Until a message box is the active modal widget, each attempt schedules another. The string
    // behind the pointer must outlive the answer.
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            AnswerNextBox(button, text);
            return;
        }
        // Title and text are taken before the click, which closes the box.
        if (text != nullptr) *text = box->windowTitle().toStdString() + " | " + box->text().toStdString();
        // The box must offer this button, because button() returns null for one it lacks.
        box->button(button)->click();
    });
}

// Two ports on pseudo-terminals, the session settings in a temporary folder,
// and the MAIN queue that the test serves as the main window would.
class ComSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        for (int i = 0; i < 2; ++i) {
            int slave = -1;
            char name[128] = {};
            // The master stays open for the whole test, as the slave's device name is usable only
            // while it does.
            ASSERT_EQ(::openpty(&masters[i], &slave, name, nullptr, nullptr), 0);
            ::close(slave);
            devices.push_back(name);
        }
        // The two ports differ in every setting, so a test can tell from the shown values whose
        // settings were loaded.
        settingsFile = folder.WriteFile("session.ini", "[COM1]\ndevice=" + devices[0] + "\nbaud=9600\nbytesize=8\nparity=0\n"
                                                         "[COM2]\ndevice=" + devices[1] + "\nbaud=1200\nbytesize=7\nparity=2\n");
        SerialPortSetup setup;
        setup.settingsFile = [this] { return settingsFile; };
        setup.bus = &mainQueue;
        setup.showError = [this](const std::string& text, const std::string&) { errors.push_back(text); };
        InstallSerialPortSetup(setup);
        dialog = std::make_unique<TdlgComSettingsForm>();
        dialog->SetBus(&mainQueue);
        dialog->SetSerialPortCount(2);
    }
    void TearDown() override {
        // The dialog goes first, while the queue it was given still exists. The empty setup then
        // drops the callbacks that capture this fixture.
        dialog.reset();
        InstallSerialPortSetup({});
        for (int fd : masters) ::close(fd);
    }

    // Handles every message waiting in MAIN as the main window does; the
    // types handled, in order.
    std::vector<int32_t> ServeMain() {
        // The loop runs until the queue is empty, so messages posted by a handler are served in
        // the same call: a successful read request, 500, is followed by its report, 502.
        std::vector<int32_t> types;
        ZELmessage* m = nullptr;
        while (mainQueue.Pop(m)) {
            types.push_back(m->Type);
            if (m->Type == 500) AnswerPortSettingsRead(*m, *dialog);
            if (m->Type == 501) {
                // Copies the request before it is released, with the numbers as text, for example
                // COM1, 19200, 8, 2.
                lastSave = {Text(*m, 0), std::to_string(Integer(*m, 1)), std::to_string(Integer(*m, 2)),
                            std::to_string(Integer(*m, 3))};
                AnswerPortSettingsApply(*m, *dialog);
            }
            if (m->Type == 502) ShowPortSettingsReport(*m, *dialog);
            mainQueue.ReleaseMessage(m);
        }
        return types;
    }

    // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so it is
    // emitted here. A text not in the list gives index -1 and clears the selection.
    void Choose(QComboBox* box, const QString& text) {
        box->setCurrentIndex(box->findText(text));
        emit box->activated(box->currentIndex());
    }

    TempFolder folder;
    std::string settingsFile;
    int masters[2] = {-1, -1};
    std::vector<std::string> devices;
    NoticeQueue mainQueue;
    std::vector<std::string> errors;
    std::vector<std::string> lastSave;
    std::unique_ptr<TdlgComSettingsForm> dialog;
};

}  // namespace

TEST_F(ComSettingsDialogTest, ListsThePortsAndShowsTheFirstPortsSettings) {
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Com Port Settings");
    EXPECT_TRUE(dialog->Busy());
    EXPECT_FALSE(dialog->btnOK->isEnabled());
    EXPECT_EQ(ServeMain(), (std::vector<int32_t>{500, 502}));
    EXPECT_FALSE(dialog->Busy());
    EXPECT_TRUE(dialog->btnOK->isEnabled());
    EXPECT_EQ(dialog->cboComPort->count(), 2);
    EXPECT_EQ(dialog->cboComPort->itemText(1), "COM2");
    EXPECT_EQ(dialog->cboBaud->count(), 12);
    EXPECT_EQ(dialog->cboComPort->currentText(), "COM1");
    EXPECT_EQ(dialog->cboBaud->currentText(), "9600");
    EXPECT_EQ(dialog->cboBits->currentText(), "8");
    EXPECT_EQ(dialog->cboParity->currentText(), "NONE");
    EXPECT_TRUE(dialog->cboBaud->isVisible());
    EXPECT_FALSE(dialog->cboStopBits->isVisible());
    EXPECT_FALSE(dialog->lblError->isVisible());
}

TEST_F(ComSettingsDialogTest, WithoutPortsOnlyTheErrorAndTheButtonsShow) {
    // Replaces the count of two from the fixture; with no ports, showing the dialog posts no
    // request.
    dialog->SetSerialPortCount(0);
    dialog->show();
    EXPECT_TRUE(dialog->lblError->isVisible());
    EXPECT_EQ(dialog->lblError->text(), "Could not Initialise Com settings call Qorvane Support");
    EXPECT_FALSE(dialog->cboComPort->isVisible());
    EXPECT_TRUE(dialog->btnOK->isVisible());
    EXPECT_TRUE(dialog->btnCancel->isVisible());
    EXPECT_TRUE(mainQueue.IsEmpty());
}

TEST_F(ComSettingsDialogTest, ChangedSettingsAreWrittenToTheSessionSettingsOnOk) {
    dialog->show();
    ServeMain();
    Choose(dialog->cboBaud, "19200");
    Choose(dialog->cboParity, "EVEN");
    EXPECT_TRUE(dialog->Changed());
    dialog->btnOK->click();
    EXPECT_FALSE(dialog->isVisible());
    // The dialog is already hidden here, but the file is written only when this call handles the
    // 501.
    EXPECT_EQ(ServeMain(), std::vector<int32_t>{501});
    EXPECT_EQ(lastSave, (std::vector<std::string>{"COM1", "19200", "8", "2"}));
    const platform::TVelmundIniFile ini(settingsFile);
    EXPECT_EQ(ini.ReadInteger("COM1", "baud", 0), 19200);
    // The default of -1 tells a missing key from a stored parity of 0.
    EXPECT_EQ(ini.ReadInteger("COM1", "parity", -1), 2);
    EXPECT_EQ(ini.ReadInteger("COM2", "baud", 0), 1200);
}

// Choosing another port with unsaved changes asks; No keeps the flag (the
// next change of port asks again), Yes saves the port being left.
TEST_F(ComSettingsDialogTest, ChangingPortAsksAboutUnsavedChanges) {
    dialog->show();
    ServeMain();
    Choose(dialog->cboBaud, "4800");
    std::string question;
    AnswerNextBox(QMessageBox::No, &question);
    Choose(dialog->cboComPort, "COM2");
    EXPECT_EQ(question, "Settings Have Changed | Do you wish to save changes to COM1?");
    EXPECT_TRUE(dialog->Changed());
    EXPECT_EQ(ServeMain(), (std::vector<int32_t>{500, 502}));
    EXPECT_EQ(dialog->cboBaud->currentText(), "1200");
    EXPECT_EQ(dialog->cboParity->currentText(), "EVEN");

    // Bits go from 7 to 8, so the save below differs from what the file held.
    Choose(dialog->cboBits, "8");
    AnswerNextBox(QMessageBox::Yes, &question);
    Choose(dialog->cboComPort, "COM1");
    EXPECT_EQ(question, "Settings Have Changed | Do you wish to save changes to COM2?");
    EXPECT_FALSE(dialog->Changed());
    // The save of COM2 is queued ahead of the read of COM1.
    EXPECT_EQ(ServeMain(), (std::vector<int32_t>{501, 500, 502}));
    EXPECT_EQ(lastSave, (std::vector<std::string>{"COM2", "1200", "8", "2"}));
    EXPECT_EQ(platform::TVelmundIniFile(settingsFile).ReadInteger("COM2", "bytesize", 0), 8);
    // The file's 9600 returns, not the 4800 chosen earlier, because that change was answered with
    // No.
    EXPECT_EQ(dialog->cboBaud->currentText(), "9600");
}

// A port that another program holds: the box says so and the dialog does
// not stay busy.
TEST_F(ComSettingsDialogTest, APortInUseIsReportedAndTheDialogStaysUsable) {
    const int other = ::open(devices[0].c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // An flock lock belongs to the open file description, so this second descriptor conflicts with
    // the dialog's side even within one process.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    dialog->show();
    // No 502 follows a failed read; the error callback reports it instead.
    EXPECT_EQ(ServeMain(), std::vector<int32_t>{500});
    EXPECT_EQ(errors, std::vector<std::string>{"Port in Use"});
    EXPECT_FALSE(dialog->Busy());
    EXPECT_TRUE(dialog->btnCancel->isEnabled());
    ::close(other);
}

TEST(ComPortErrorBox, ShowsTheBoxOnTheGuiThread) {
    App();
    QWidget owner;
    const auto show = SerialErrorBox(&owner);
    std::string shown;
    // The join blocks the GUI thread, so the call has to return without waiting for the box, which
    // appears only once exec runs below.
    std::thread caller([&] { show("Port in Use", "Cannot Connect or Read Serial Port"); });
    caller.join();
    AnswerNextBox(QMessageBox::Ok, &shown);
    // Exit code 1 fails the check on exec's result, so a box that never appears ends as a failure.
    QTimer::singleShot(60000, [] { QApplication::exit(1); });  // only against a hang
    QTimer::singleShot(0, [&] {
        // The queued box runs its own loop; leave once it has been answered.
        QTimer* poll = new QTimer(&owner);
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (!shown.empty()) QApplication::exit(0);
        });
        poll->start(10);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(shown, "Cannot Connect or Read Serial Port | Port in Use");
}
