#include "QtDialogs.h"

#include "ListLock.h"
#include "ListVersions.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QSortFilterProxyModel>

namespace {

// The files the program keeps beside the lists of a shared folder, the lock
// of a list in use and the folder of its versions, are not for the user to
// open (nor to see, when the dialog is told to show hidden files).
class WithoutListHelpers : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        const QString name = index.data(QFileSystemModel::FileNameRole).toString();
        return !QtDialogs::isListHelper(name);
    }
};

} // namespace

bool QtDialogs::isListHelper(const QString& fileName) {
    return ListLock::isLockFileName(fileName) ||
           fileName == QLatin1String(ListVersions::FolderName);
}

QString QtDialogs::toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

Dialogs::Answer QtDialogs::message(const QString& title, const QString& text, Icon icon,
                                   Buttons buttons) {
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::Critical:
    case Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (buttons != Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int result = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtDialogs::openFile(const QString& title, const QString& filter,
                            const QString& initialName) {
    // A plain QFileDialog in open mode only returns existing files; AnyFile
    // lets the user type the name of a list that does not exist yet.
    QFileDialog dialog(m_parent, title, QString(), toQtFilter(filter));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog only; a native one hides them as hidden files.
    dialog.setProxyModel(new WithoutListHelpers(&dialog));
    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::saveFile(const QString& title, const QString& filter,
                            const QString& initialName) {
    QFileDialog dialog(m_parent, title, QString(), toQtFilter(filter));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::inputBox(const QString& title, const QString& prompt,
                            const QString& initialText) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, initialText, &ok);
    return ok ? text : QString();
}
