#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "QuestionRecord.h"

class ScratchDir;

// The earlier versions of a list, kept beside it so that every author of a
// shared folder sees the same history, and every change, of the window, of
// quorvo-lists or of another author, can be taken back after the window is
// closed.
//
// Before a list file is replaced, the file as it was is kept, enciphered
// exactly as it was on disk, in the hidden folder ".quorvo-versioni/NAME.dom/"
// beside the list: a second name of the same file (a hard link) where the file
// system allows, otherwise a copy. Each version has an information file
// beside it (time, account, computer, command, questions, size). Where that
// folder cannot be written the versions go to the per-user data folder. The
// history is bounded (limits()); the oldest versions go first.
namespace ListVersions {

inline constexpr const char* FolderName = ".quorvo-versioni";

struct Version {
    QString file;     // the kept list file
    QString infoFile; // its information
    QDateTime time;   // local time of the change that replaced it
    QString account;
    QString computer;
    QString command; // the change that replaced it: "Cancella domanda 12"
    qsizetype questions = -1;
    qint64 size = -1;     // bytes, as recorded
    bool damaged = false; // missing, not a plain file, or not of its recorded size
};

struct Limits {
    int maxVersions = 100;                        // per list
    qint64 maxBytes = qint64(1024) * 1024 * 1024; // per list, the newest always kept
};

// The limits in the settings ("Versioni/massimo", "Versioni/dimensioneMassimaMB"
// in quorvo/quorvo-authoring.conf), or the defaults.
Limits limits();

// The versions of the list at path, newest first, from the folder beside it
// and from the per-user one. Version files that are links or special files,
// and information files that do not read, are left out.
QList<Version> versions(const QString& listPath);

// The bytes of a version, checked: the file is a plain file of the recorded
// size that reads to its end as a list of the recorded number of questions.
// Throws ListError ("danneggiata") otherwise. records, when given, receives
// its questions.
QByteArray read(const ScratchDir& scratch, const Version& version,
                QList<QuestionRecord>* records = nullptr);

// "12/12/2026 10:32"
QString timeText(const Version& version);

// Keeps the list file at listPath, as it is now, as a version: made before
// the list is replaced, while its lock is held. Unless commit() is called
// once the replacement is done, the version goes again (no change, no
// version). Throws ListError when no version can be kept, in the folder
// beside the list or the per-user one: the change must then not be made.
class Keeper {
public:
    // Keeps nothing when there is no file at listPath. questions: how many
    // the file holds (-1 when not known).
    Keeper(const QString& listPath, const QString& command, qsizetype questions);
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    // The list was replaced: the version stays, and the oldest beyond the
    // limits go.
    void commit();

private:
    QString m_file;
    QString m_infoFile;
    bool m_committed = false;
};

} // namespace ListVersions
