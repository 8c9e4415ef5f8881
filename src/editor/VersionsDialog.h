#pragma once

#include "ListVersions.h"
#include "QuestionRecord.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class Dialogs;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class ScratchDir;

// "Versioni precedenti": the versions kept of a list, newest first, and for
// the one selected the questions it has and the list has not, and the other
// way round. A version can be written elsewhere (Esporta...) or chosen to be
// restored; the restore itself is the caller's change of the list, made
// after the dialog has closed with chosen() set.
class VersionsDialog : public QDialog {
    Q_OBJECT

public:
    // current: the questions of the list as it is now, for the comparison.
    VersionsDialog(Dialogs& dialogs, const ScratchDir& scratch, const QString& listPath,
                   const QList<QuestionRecord>& current, QWidget* parent = nullptr);

    const QList<ListVersions::Version>& versions() const { return m_versions; }
    // Selects row (-1: none) and compares that version with the list.
    void selectVersion(int row);
    int selectedRow() const { return m_row; }
    // The selected version read to its end; false when none is selected or
    // it is damaged.
    bool selectedReads() const { return m_row >= 0 && m_read; }

    // Ripristina: asks, and when the user agrees closes the dialog with the
    // selected version as chosen().
    void restoreSelected();
    // Esporta...: asks for a file through the Dialogs and writes the
    // selected version there, as a list (.dom, byte for byte) or as a
    // question file; says how it went. False when nothing was written.
    bool exportSelected();

    // The version to restore, once the dialog was closed by Ripristina.
    const std::optional<ListVersions::Version>& chosen() const { return m_chosen; }

    QTableWidget* versionsTable() const { return m_table; }
    QListWidget* onlyInVersion() const { return m_onlyInVersion; }
    QListWidget* onlyInCurrent() const { return m_onlyInCurrent; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* closeButton() const { return m_close; }

private:
    void fillTable();
    void markDamaged(int row, const QString& reason);
    // Reads the version of row (-1: none) and shows how it differs from the
    // list; a version that does not read is marked damaged.
    void showVersion(int row);
    void clearComparison();

    Dialogs& m_dialogs;
    const ScratchDir& m_scratch;
    QString m_listPath;
    QList<QuestionRecord> m_current;
    QList<ListVersions::Version> m_versions;
    int m_row = -1;
    bool m_read = false;             // the selected version read to its end
    QByteArray m_bytes;              // its file, when it read
    QList<QuestionRecord> m_records; // its questions, when it read
    std::optional<ListVersions::Version> m_chosen;

    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_versionCaption = nullptr;
    QLabel* m_currentCaption = nullptr;
    QListWidget* m_onlyInVersion = nullptr;
    QListWidget* m_onlyInCurrent = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
};
