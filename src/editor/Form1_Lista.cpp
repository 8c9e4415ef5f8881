// The menu "Lista" and the ways a list opens from outside the window: the
// command line and a file dropped on the window.
#include "Form1.h"
#include "ui_Form1.h"

#include "Dialogs.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

void Form1::refreshRecentLists()
{
    QMenu* menu = m_ui->recenti;
    menu->clear();
    const QStringList paths = m_recentLists.paths();
    for (const QString& path : paths) {
        // "&" would become an access key.
        QString text = QDir::toNativeSeparators(path);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu->addAction(text);
        item->setData(path);
        item->setEnabled(QFileInfo(path).isFile());
        connect(item, &QAction::triggered, this, [this, path] { openRecentList(path); });
    }
    menu->menuAction()->setEnabled(!paths.isEmpty());
}

void Form1::openRecentList(const QString& path)
{
    if (busy())
        return;
    // Gone since the menu was shown: "Carica lista" would create it empty,
    // which is not what a click on an earlier list means.
    if (!QFileInfo(path).isFile()) {
        m_recentLists.remove(path);
        refreshRecentLists();
        m_dialogs.message(QStringLiteral("Liste recenti"),
                          QStringLiteral("La lista «%1» non esiste più ed è stata tolta dalle "
                                         "liste recenti.")
                              .arg(QDir::toNativeSeparators(path)),
                          Dialogs::Icon::Exclamation);
        return;
    }
    openList(path);
}

QString Form1::listArgument(const QStringList& arguments)
{
    bool options = true;
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        const QString& argument = arguments.at(k);
        if (options && argument == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (argument.isEmpty() || (options && argument.startsWith(QLatin1Char('-'))))
            continue;
        return QFileInfo(argument).absoluteFilePath();
    }
    return {};
}

QString Form1::droppedList(const QMimeData* mimeData)
{
    if (mimeData == nullptr || !mimeData->hasUrls())
        return {};
    const QList<QUrl> urls = mimeData->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    const QString path = urls.constFirst().toLocalFile();
    if (!path.endsWith(QStringLiteral(".dom"), Qt::CaseInsensitive) || !QFileInfo(path).isFile())
        return {};
    return path;
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!busy() && !droppedList(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event)
{
    const QString path = droppedList(event->mimeData());
    if (busy() || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    openList(path);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (droppedList(drop->mimeData()).isEmpty())
            return QMainWindow::eventFilter(watched, event);
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else if (busy())
            drop->ignore();
        else
            drop->acceptProposedAction();
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}
