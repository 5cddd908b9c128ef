// The twenty function keys Ctrl-F1 .. Ctrl-F20 behind the function-key pane.
//
// Each key has an action type, a description and two action texts, one for
// the Zel scripting mode and one for the Kavane mode; the table shows (and a
// definition sets) the text of the mode in force. Keys are numbered 1..20.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace platform {
class TVelmundIniFile;
}

// Four texts. In a key's record the first holds the Zel-mode action text and
// the third the Kavane-mode one; in the pane's clipboard the first holds the
// type, the second the action text and the fourth the description.
struct TKeyDefData {
    std::string first, second, third, fourth;
};

class FunctionKeyTable {
public:
    static constexpr int KeyCount = 20;
    static constexpr const char* Section = "FUNCTIONKEYS";

    // What the pane's row of a key shows.
    struct Row {
        std::string type;         // "RUN", "HOSTCMD", "KEYSTROKES", "SEND" or empty
        std::string action;       // the action text of the mode in force
        std::string description;
    };

    // The type word of a type or its letter (T, A, L, S), in any case;
    // nothing for any other text.
    static std::optional<std::string> TypeWord(const std::string& type);
    // "Ctrl-F7".
    static std::string KeyName(int key);
    // The dialog's mandatory-field check: the message and the field to focus
    // (0 type, 1 action text) for the first missing field, else nothing.
    struct MissingField {
        std::string message;
        int focus;
    };
    static std::optional<MissingField> CheckMandatory(const std::string& type, const std::string& action);

    // Defines a key for the mode in force. An empty type empties the key's
    // row (the action texts stay) and is true; a key outside 1..20, a type
    // not in the table or an empty action text is false and changes nothing.
    bool SetKey(int key, const std::string& type, const std::string& action, const std::string& description);
    // The key's type and shown action text; true when both are set.
    bool GetKey(int key, std::string& type, std::string& action) const;

    // Stores the mode only.
    void SetScriptMode(bool kavane) { kavane_ = kavane; }
    // Stores the mode and shows each key's action text of that mode.
    void SelectAction(bool kavane);
    bool KavaneMode() const { return kavane_; }

    // Empties the row and both action texts.
    void Remove(int key);
    void Copy(int key);
    void Cut(int key);
    // Defines the key from the clipboard (for the mode in force only).
    bool Paste(int key);
    bool ClipboardHasType() const { return !clipboard_.first.empty(); }
    const TKeyDefData& Clipboard() const { return clipboard_; }

    bool Defined(int key) const { return Valid(key) && !rows_[size_t(key - 1)].type.empty(); }
    const Row& RowOf(int key) const { return rows_[size_t(key - 1)]; }
    const TKeyDefData& Record(int key) const { return records_[size_t(key - 1)]; }
    static bool Valid(int key) { return key >= 1 && key <= KeyCount; }

    // The program's folder, whose "scripts" and "Cmds" hold the connect and
    // disconnect scripts of keys 9 and 10.
    void SetExeHome(const std::string& folder) { exeHome_ = folder; }
    // Loads the 20 keys from the settings section; the caller then shows the
    // mode in force with SelectAction.
    void ReadFromINIFile(const platform::TVelmundIniFile& ini);
    void SaveToINIFile(platform::TVelmundIniFile& ini) const;

private:
    std::array<Row, KeyCount> rows_{};
    std::array<TKeyDefData, KeyCount> records_{};
    TKeyDefData clipboard_;
    std::string exeHome_;
    bool kavane_ = false;
};
