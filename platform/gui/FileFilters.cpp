/*
 * Builds Qt name filters from pipe-separated filter text and runs modal open and save dialogs with
 * them. Both public dialog functions go through AskFileName and differ in the accept mode they
 * pass. Titles, filters and extensions are read as Latin-1, while file names go through QFile's
 * own encoding in both directions.
 */
#include "FileFilters.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

QString CaseBlindPattern(const QString& pattern) {
    // Taken literally, this pattern would demand a dot in the name and hide a file such as
    // "README".
    if (pattern == QLatin1String("*.*")) return QStringLiteral("*");
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower(), upper = c.toUpper();
        // Digits, dots and wildcards have no second case and are copied as they are, so "*.T1"
        // becomes "*.[tT]1".
        if (lower != upper) {
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

QStringList QtNameFilters(const std::string& pipeFilter) {
    const QStringList parts = QString::fromLatin1(pipeFilter.data(), qsizetype(pipeFilter.size())).split(QLatin1Char('|'));
    QStringList filters;
    // A last description without patterns is dropped: "A|*.a|B" splits into three parts and gives
    // one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        // Empty pieces are skipped, so "*.txt;;*.log;" yields two patterns.
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << CaseBlindPattern(pattern.trimmed());
        }
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

void ApplyFileFilter(QFileDialog& dialog, const std::string& pipeFilter, const std::string& defaultExtension) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(QtNameFilters(pipeFilter));
    dialog.setDefaultSuffix(QString::fromLatin1(defaultExtension.data(), qsizetype(defaultExtension.size())));
}

namespace {

std::string AskFileName(QWidget* parent, const std::string& title, const std::string& pipeFilter,
                        const std::string& defaultExtension, const std::string& initialName,
                        QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, QString::fromLatin1(title.data(), qsizetype(title.size())));
    ApplyFileFilter(dialog, pipeFilter, defaultExtension);
    dialog.setAcceptMode(mode);
    // Opening needs a file that exists; saving must also accept a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!initialName.empty()) {
        const QString name = QFile::decodeName(initialName.c_str());
        const QFileInfo info(name);
        // Only an absolute name moves the dialog to its folder; otherwise just the last part of
        // the name is preselected.
        if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

}  // namespace

std::string AskOpenFileName(QWidget* parent, const std::string& title, const std::string& pipeFilter,
                            const std::string& defaultExtension, const std::string& initialName) {
    return AskFileName(parent, title, pipeFilter, defaultExtension, initialName, QFileDialog::AcceptOpen);
}

std::string AskSaveFileName(QWidget* parent, const std::string& title, const std::string& pipeFilter,
                            const std::string& defaultExtension, const std::string& initialName) {
    return AskFileName(parent, title, pipeFilter, defaultExtension, initialName, QFileDialog::AcceptSave);
}

}  // namespace platform
