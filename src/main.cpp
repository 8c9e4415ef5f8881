#include "Fonts.h"
#include "Form1.h"
#include "ListError.h"
#include "QtDialogs.h"
#include "ScratchDir.h"
#include "ScratchLocation.h"
#include "SignalCloser.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <optional>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Where the settings (the recent lists) are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvo"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvo-authoring"));
    // From here on SIGTERM, SIGINT and SIGHUP close the windows as Esci does.
    SignalCloser signalCloser;
    QObject::connect(&signalCloser, &SignalCloser::closeRequested, &app,
                     [] { QApplication::closeAllWindows(); });

    // The standard buttons of message boxes in Italian ("Sì", "No", "Annulla").
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_it"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);

    registerApplicationFonts();

    // One private directory for every scratch file of this editor, duplicate
    // removal included: two running editors never share one.
    std::optional<ScratchDir> scratch;
    try {
        scratch.emplace(ScratchDir::acquire(defaultScratchBase()));
    } catch (const ListError& error) {
        QtDialogs(nullptr).message(QStringLiteral("Errore"), error.message(),
                                   Dialogs::Icon::Critical);
        return 1;
    }

    QtDialogs dialogs;
    Form1 window(dialogs, *scratch, *scratch);
    dialogs.setParent(&window);

    // Centred on the screen, frame included.
    window.adjustSize();
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();

    // A list named on the command line (a double-click in a file manager)
    // opens as "Carica lista" would open it, once the window is up.
    if (const QString list = Form1::listArgument(app.arguments()); !list.isEmpty())
        QTimer::singleShot(0, &window, [&window, list] { window.openList(list); });

    return app.exec();
}
