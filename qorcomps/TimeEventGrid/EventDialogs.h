// Small pieces the event panes and their dialogs share.
#pragma once

#include "Shared/ComponentConstants.h"

#include <QGuiApplication>
#include <QString>
#include <string>

// Field texts are bytes at the component's interface; the edits hold them
// one character per byte.
inline QString FromBytes(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
inline std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

// The application's title, which the dialogs put in front of their captions.
inline std::string ApplicationTitle() { return ToBytes(QGuiApplication::applicationDisplayName()); }

using qorcomps::ScriptFileFilter;
