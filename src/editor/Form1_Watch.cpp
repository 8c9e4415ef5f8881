// Changes of the open list made by someone else: another author on a shared
// folder, another editor, quorvo-lists. The window notices them and shows the
// list as it is now, without a modal box in the middle of typing.
#include "Form1.h"
#include "ui_Form1.h"

#include "ListError.h"
#include "ListFile.h"

#include <QAccessible>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>

namespace {

// A replacement is a few steps (temporary file, rename, lock file): one look
// once they are done.
constexpr int WatchDelayMs = 300;
constexpr int NoticeMs = 12000;

} // namespace

void Form1::watchList() {
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        m_watchDelay = new QTimer(this);
        m_watchDelay->setSingleShot(true);
        m_watchDelay->setInterval(WatchDelayMs);
        connect(m_watchDelay, &QTimer::timeout, this, &Form1::checkChangedElsewhere);
        const auto later = [this] { m_watchDelay->start(); };
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, later);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, later);
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (ListPath.isEmpty())
        return;
    // The folder too: a list replaced by a rename is a new file, which the
    // watch of the old one does not follow.
    m_watcher->addPath(QFileInfo(ListPath).absolutePath());
    m_watcher->addPath(ListPath);
}

void Form1::showNotice(const QString& text) {
    if (!m_notice) {
        // Over the foot of the list box, hidden until needed: the form keeps
        // its controls and look.
        m_notice = new QLabel(m_ui->domandevecchie->parentWidget());
        m_notice->setObjectName(QStringLiteral("avvisoModifiche"));
        m_notice->setWordWrap(true);
        m_notice->setFrameShape(QFrame::Box);
        m_notice->setMargin(4);
        m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fff6c8; color: black; }"));
        m_notice->setAccessibleName(QStringLiteral("Avviso"));
        m_noticeTimer = new QTimer(this);
        m_noticeTimer->setSingleShot(true);
        m_noticeTimer->setInterval(NoticeMs);
        connect(m_noticeTimer, &QTimer::timeout, m_notice, &QLabel::hide);
    }
    const QRect box = m_ui->domandevecchie->geometry();
    m_notice->setText(text);
    m_notice->setFixedWidth(box.width() - 8);
    m_notice->adjustSize();
    m_notice->move(box.left() + 4, box.bottom() - m_notice->height() - 4);
    m_notice->show();
    m_notice->raise();
    m_noticeTimer->start();
    // Said to a screen reader as well.
    QAccessibleEvent alert(m_notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void Form1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        checkChangedElsewhere();
}

void Form1::checkChangedElsewhere() {
    if (m_checking || busy() || ListPath.isEmpty() || !m_shownFingerprint)
        return;
    // The file this window read or wrote last, untouched: nothing to do,
    // and nothing read.
    if (m_recordsStamp.path() == ListPath && m_recordsStamp.sameFileNow())
        return;
    m_checking = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_checking};
    QList<QuestionRecord> records;
    ListFingerprint found;
    FileStamp stamp;
    try {
        stamp = FileStamp::of(ListPath);
        records = ListFile::read(m_scratch, ListPath, &found);
    } catch (const ListError&) {
        // Gone or unreadable for now: the next command says so.
        return;
    }
    if (*m_shownFingerprint == found) {
        keepRecords(records, stamp);
        return;
    }
    // The list box and the count follow the file; the fields keep what the
    // author typed, and what was done here before can no longer be undone.
    showList(records);
    m_shownFingerprint = found;
    keepRecords(records, stamp);
    forgetHistory();
    watchList();
    showNotice(QStringLiteral("La lista è stata modificata da un altro autore o programma ed è "
                              "stata aggiornata: ora contiene %1. I campi conservano quanto "
                              "scritto; le modifiche precedenti non possono più essere annullate.")
                   .arg(records.size() == 1 ? QStringLiteral("1 domanda")
                                            : QStringLiteral("%1 domande").arg(records.size())));
}
