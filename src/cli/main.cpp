#include "ListsCommand.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <csignal>

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail with its message, instead of
    // ending the program in the middle of a command.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvo-lists"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVO_VERSION));
    // The command-line parser's own messages in Italian, where Qt has them.
    QTranslator qtMessages;
    if (qtMessages.load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtMessages);
    ListsCommand command;
    return command.run(QCoreApplication::arguments());
}
