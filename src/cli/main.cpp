#include "ListsCommand.h"
#include "SystemFiles.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
    // A file-size limit makes a write fail with its message, instead of
    // ending the program in the middle of a command.
    SystemFiles::ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvo-lists"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVO_VERSION));
    // The command-line parser's own messages in Italian, where Qt has them.
    QTranslator qtMessages;
    if (qtMessages.load(QStringLiteral("qtbase_it"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtMessages);
    ListsCommand command;
    return command.run(QCoreApplication::arguments());
}
