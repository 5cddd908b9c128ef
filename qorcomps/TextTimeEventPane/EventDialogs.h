// Small pieces the event panes and their dialogs share.
#pragma once

#include "Shared/ComponentConstants.h"

#include "Latin1.h"

#include <QGuiApplication>
#include <QString>
#include <cctype>
#include <string>

// Field texts are bytes at the component's interface; the edits hold them
// one character per byte.
inline QString FromBytes(const std::string& bytes) { return platform::FromLatin1(bytes); }
inline std::string ToBytes(const QString& text) { return platform::ToLatin1(text); }

// The application's title, which the dialogs put in front of their captions.
inline std::string ApplicationTitle() { return ToBytes(QGuiApplication::applicationDisplayName()); }

using qorcomps::ScriptFileFilter;

// A label as the script keywords name it: upper case (labels compare
// without regard to case, and the panes show them as scripts do).
inline std::string LabelAsKeyword(std::string label) {
    for (char& c : label) c = char(std::toupper(static_cast<unsigned char>(c)));
    return label;
}
