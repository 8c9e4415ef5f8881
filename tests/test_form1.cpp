// The main window: its controls and menu at start, the digits-only fields,
// the spin buttons and the prize tooltips.
#include "Form1.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "ui_Form1.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Each slot below runs against a newly built, shown Form1, because QtTest calls init() before and
// cleanup() after every test function and every data row; the *_data slots only fill tables that
// QFETCH then reads row by row.
class TestForm1 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Builds the fixtures in dependency order: the temporary directories first, then the
    // ScratchDir wrappers over their paths, then the form that receives the dialogs and both
    // wrappers; a failed QVERIFY here stops init before any form exists.
    void init();
    // Tears down in the reverse order of init, so the form goes before the dialogs' wrappers and
    // directories it was handed, and each wrapper goes before the temporary directory whose path
    // it holds.
    void cleanup();

    void windowAtStart();
    void controlsAtStart_data();
    void controlsAtStart();
    void geometry_data();
    void geometry();
    void appearance_data();
    void appearance();
    void menuAtStart_data();
    void menuAtStart();
    void focusOrder();

    void typingKeepsOnlyDigits_data();
    void typingKeepsOnlyDigits();
    void pasteKeepsOnlyDigits_data();
    void pasteKeepsOnlyDigits();
    void programTextIsNotFiltered();

    void spinButtons_data();
    void spinButtons();

    void prizeTooltips_data();
    void prizeTooltips();
    void prizeFollowsTyping();

    void esciClosesTheWindow();

    void accessibleNames_data();
    void accessibleNames();
    void hiddenControlsNotExposed();

private:
    // Looks the widget up by object name anywhere under the form; qFatal ends the whole run
    // instead of failing one row, so a renamed or missing control is reported at once rather than
    // as a crash on a null pointer.
    template <typename T = QWidget> T* control(const QString& name) const {
        T* widget = m_form->findChild<T*>(name);
        if (widget == nullptr)
            qFatal("no control named %s", qPrintable(name));
        return widget;
    }
    // Types text key by key; keyClicks() knows only ASCII.
    static void typeText(QWidget* widget, const QString& text) {
        // Characters below 0x80 go through keyClick as plain keys; any other character, such as
        // the "à" of the accented rows, is sent as a key event with Qt::Key_unknown carrying the
        // character as its text, so the field's filter still sees it.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(widget, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    // Same lookup as control(), for menu items, which are QAction objects and not widgets.
    QAction* action(const QString& name) const {
        auto* a = m_form->findChild<QAction*>(name);
        if (a == nullptr)
            qFatal("no menu item named %s", qPrintable(name));
        return a;
    }

    // Owns the temporary directory whose path m_scratch wraps; it must outlive m_scratch, which
    // cleanup() ensures.
    std::unique_ptr<QTemporaryDir> m_scratchDir;
    // Owns the temporary directory whose path m_toolDir wraps.
    std::unique_ptr<QTemporaryDir> m_toolDirPath;
    std::unique_ptr<ScratchDir> m_scratch;
    std::unique_ptr<ScratchDir> m_toolDir;
    // Lives across all tests and is cleared in init(); its shown() list records the dialogs the
    // form asked for, so an empty list proves no dialog appeared.
    ScriptedDialogs m_dialogs;
    // Destroyed first in cleanup(), since it was built from m_dialogs, *m_scratch and *m_toolDir.
    std::unique_ptr<Form1> m_form;
};

void TestForm1::init() {
    m_scratchDir = std::make_unique<QTemporaryDir>();
    m_toolDirPath = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratchDir->isValid() && m_toolDirPath->isValid());
    m_scratch = std::make_unique<ScratchDir>(m_scratchDir->path());
    m_toolDir = std::make_unique<ScratchDir>(m_toolDirPath->path());
    m_dialogs.clear();
    // The dialogs are cleared before the form is built, so anything the form shows while starting
    // up is recorded and can be caught by windowAtStart.
    m_form = std::make_unique<Form1>(m_dialogs, *m_scratch, *m_toolDir);
    m_form->show();
    // Waiting for exposure makes isVisible(), geometry and accessibility checks see a mapped
    // window instead of one still pending.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestForm1::cleanup() {
    m_form.reset();
    m_toolDir.reset();
    m_scratch.reset();
    m_toolDirPath.reset();
    m_scratchDir.reset();
}

void TestForm1::windowAtStart() {
    QCOMPARE(m_form->windowTitle(), u"\"Quorvo - Zanfiro?\" 4.0 - Modalità Authoring"_s);
    QVERIFY(!m_form->windowIcon().isNull());

    // Fixed size: the client area of 716 x 492 pixels under the menu bar, no
    // maximize button.
    QCOMPARE(m_form->centralWidget()->size(), QSize(716, 492));
    // Equal minimum and maximum sizes make the window fixed-size, and the next check confirms the
    // window actually takes that size.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QCOMPARE(m_form->size(), m_form->minimumSize());
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));

    // An empty ListPath means no question list is loaded at start.
    QVERIFY(m_form->ListPath.isEmpty());
    QVERIFY(control<QLineEdit>(u"Text1"_s)->isReadOnly());
    for (const QString& name : {u"Text1"_s, u"Text2"_s, u"Text3"_s, u"Text4"_s, u"Text5"_s,
                                u"Text6"_s, u"Text7"_s, u"Text8"_s})
        QVERIFY2(control<QLineEdit>(name)->text().isEmpty(), qPrintable(name));
    // The list view starts with a model of zero rows, matching the empty count field Text1.
    QCOMPARE(control<QListView>(u"domandevecchie"_s)->model()->rowCount(), 0);

    auto* list = control<QListView>(u"domandevecchie"_s);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(list->uniformItemSizes());

    // 120 x 300 pixels is the Image1 frame of 1800 x 4500 twips divided by 15, as checked in
    // geometry().
    const QPixmap side = control<QLabel>(u"Image1"_s)->pixmap();
    QCOMPARE(side.size(), QSize(120, 300));

    // No tooltip on the "+" and "-" of the difficulty until it has a prize.
    QVERIFY(control(u"Command9"_s)->toolTip().isEmpty());
    QVERIFY(control(u"Command10"_s)->toolTip().isEmpty());
    // Starting up must not open any dialog.
    QVERIFY(m_dialogs.shown().isEmpty());
}

void TestForm1::controlsAtStart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");

    // The row tag is the control's name, so a failing row reports which control broke.
    auto row = [](const QString& name, const QString& caption, const QString& tip, bool enabled,
                  bool visible) {
        QTest::newRow(qPrintable(name)) << name << caption << tip << enabled << visible;
    };
    // Aggiungi starts both disabled and hidden.
    row(u"Command1"_s, u"Aggiungi"_s, QString(), false, false);
    row(u"Command2"_s, u"Cancella Campi"_s, u"Cancella i campi di immissione domanda e risposte"_s,
        true, true);
    row(u"Command3"_s, u"Cancella"_s, u"Cancella la domanda"_s, false, true);
    row(u"Command4"_s, u"Salva"_s, u"Salva la domanda"_s, false, true);
    row(u"Command5"_s, u"Nuova"_s, u"Crea nuova domanda"_s, false, true);
    row(u"Command6"_s, u"Annulla"_s, u"Annulla l'eliminazione dei doppioni"_s, true,
        false); // in Picture1
    row(u"Command7"_s, u"+"_s, QString(), true, true);
    row(u"Command8"_s, u"-"_s, QString(), true, true);
    row(u"Command9"_s, u"+"_s, QString(), true, true);
    row(u"Command10"_s, u"-"_s, QString(), true, true);
    row(u"Label3"_s, u"Numero corrente di domande presenti nell'archivio:"_s, QString(), true,
        true);
    row(u"Label1"_s, u"Domanda:"_s, QString(), true, true);
    row(u"Label2_0"_s, u"Possibilità 1:"_s, QString(), true, true);
    row(u"Label2_1"_s, u"Possibilità 2:"_s, QString(), true, true);
    row(u"Label2_2"_s, u"Possibilità 3:"_s, QString(), true, true);
    row(u"Label2_3"_s, u"Possibilità 4:"_s, QString(), true, true);
    row(u"Label2_4"_s, u"Risposta corretta:"_s, QString(), true, true);
    row(u"Label2_5"_s, u"Difficoltà domanda:"_s, QString(), true, true);
    row(u"Label4"_s, u"Attendere prego... questa operazione potrebbe richiedere diversi minuti."_s,
        QString(), true, false);
    row(u"Label5"_s, u"<Confronto>"_s, QString(), true, false);
    // The hidden labels that hold the editor state.
    row(u"nuova"_s, u"no"_s, QString(), true, false);
    row(u"annulla"_s, u"no"_s, QString(), true, false);
    // Its caption holds the name of another label as text; the test only checks that exact string.
    row(u"usso"_s, u"Label4"_s, QString(), true, false);
}

void TestForm1::controlsAtStart() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);

    QWidget* widget = control(name);
    // Only push buttons and labels appear in the table, so the cast to QLabel in the other branch
    // is only reached for labels.
    if (auto* button = qobject_cast<QPushButton*>(widget))
        QCOMPARE(button->text(), caption);
    else
        QCOMPARE(qobject_cast<QLabel*>(widget)->text(), caption);
    QCOMPARE(widget->toolTip(), toolTip);
    QCOMPARE(widget->isEnabled(), enabled);
    // isVisible() is false whenever an ancestor is hidden, which is why Command6, Label4 and
    // Label5 inside the hidden Picture1 read as not visible.
    QCOMPARE(widget->isVisible(), visible);

    // These three checks do not depend on the row and are repeated for every one.
    QVERIFY(control(u"Picture1"_s)->isHidden());
    QVERIFY(control(u"Shape1"_s)->isVisible());
    QVERIFY(control(u"Image1"_s)->isVisible());
}

void TestForm1::geometry_data() {
    // Left, top, width, height in twips, relative to the client area or to
    // Picture1 for the controls inside it.
    QTest::addColumn<QString>("name");
    // Kept in twips so the table reads in the same units as the layout values; geometry() converts
    // them.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("parentName");

    const QString client = u"centralwidget"_s;
    const QString panel = u"Picture1"_s;
    // The parent name decides which origin the rectangle is measured from.
    auto row = [](const QString& name, int l, int t, int w, int h, const QString& parent) {
        QTest::newRow(qPrintable(name)) << name << QRect(l, t, w, h) << parent;
    };
    row(u"Label3"_s, 1845, 120, 5745, 330, client);
    row(u"Text1"_s, 6900, 90, 1185, 315, client);
    row(u"domandevecchie"_s, 1755, 555, 8850, 4350, client);
    // A top of -120 twips is -8 pixels, so the image starts slightly above the client area.
    row(u"Image1"_s, 0, -120, 1800, 4500, client);
    row(u"Command2"_s, 120, 4320, 1530, 645, client);
    row(u"Command1"_s, 9240, 4800, 1305, 375, client);
    row(u"Shape1"_s, 120, 4920, 1530, 2295, client);
    row(u"Label1"_s, 240, 5100, 1320, 270, client);
    row(u"Text2"_s, 1710, 5040, 8910, 345, client);
    row(u"Label2_0"_s, 240, 5535, 1395, 225, client);
    row(u"Text3"_s, 1695, 5520, 5760, 315, client);
    row(u"Label2_1"_s, 240, 5970, 1290, 225, client);
    row(u"Text4"_s, 1695, 5970, 5760, 315, client);
    row(u"Label2_2"_s, 240, 6435, 1335, 225, client);
    row(u"Text5"_s, 1695, 6420, 5760, 315, client);
    row(u"Label2_3"_s, 240, 6885, 1245, 225, client);
    row(u"Text6"_s, 1695, 6870, 5760, 315, client);
    row(u"Label2_4"_s, 7710, 5550, 1905, 225, client);
    row(u"Text7"_s, 9720, 5490, 445, 375, client);
    row(u"Command7"_s, 10190, 5520, 225, 335, client);
    row(u"Command8"_s, 10410, 5520, 225, 335, client);
    row(u"Label2_5"_s, 7695, 6000, 1965, 225, client);
    row(u"Text8"_s, 9720, 5920, 445, 375, client);
    row(u"Command9"_s, 10190, 5955, 225, 335, client);
    row(u"Command10"_s, 10410, 5955, 225, 335, client);
    row(u"Command5"_s, 7680, 6420, 1410, 375, client);
    row(u"Command3"_s, 9140, 6420, 1410, 375, client);
    row(u"Command4"_s, 7680, 6840, 2865, 375, client);
    row(u"Picture1"_s, 2115, 1800, 8100, 2505, client);
    row(u"Label4"_s, 495, 345, 7140, 1470, panel);
    row(u"Label5"_s, 75, 1200, 8025, 300, panel);
    row(u"Command6"_s, 3000, 1800, 2145, 495, panel);
    row(u"annulla"_s, 0, 0, 495, 255, panel);
    row(u"nuova"_s, 7680, 5760, 255, 255, client);
    row(u"usso"_s, 1005, 60, 75, 105, client);
}

// Compares the widget's geometry, relative to its parent, with the twip rectangle converted to
// pixels.
void TestForm1::geometry() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, parentName);

    // 15 twips make one pixel; values between whole pixels are rounded.
    auto px = [](int t) { return int(std::lround(t / 15.0)); };
    QWidget* widget = control(name);
    // Checking the parent first makes sure the coordinates are read against the right origin,
    // Picture1 or the client area.
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(),
             QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));
}

void TestForm1::appearance_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<bool>("bold");
    // Only labels, line edits and the list read this column; buttons ignore it.
    QTest::addColumn<QColor>("textColour"); // invalid: not checked
    QTest::addColumn<QColor>("background");

    // A default-built QColor is invalid and is the marker for "not checked".
    const QColor none;
    const QColor white(255, 255, 255);
    const QColor blue(0, 0, 192);
    const QColor yellow(255, 255, 0);
    const QColor green(0, 255, 0);
    const QColor grey(224, 224, 224);
    const QString verdana = u"Verdana"_s;
    const QString times = u"Times New Roman"_s;

    QTest::newRow("Label3") << u"Label3"_s << verdana << 9.75 << false << white << none;
    QTest::newRow("Label1") << u"Label1"_s << verdana << 9.75 << false << yellow << none;
    QTest::newRow("Label2_3") << u"Label2_3"_s << verdana << 9.75 << false << yellow << none;
    QTest::newRow("Label2_4") << u"Label2_4"_s << verdana << 9.75 << false << green << none;
    QTest::newRow("Label2_5") << u"Label2_5"_s << verdana << 9.75 << false << green << none;
    QTest::newRow("Label4") << u"Label4"_s << verdana << 12.0 << true << none << none;
    // The list has blue text on a white base.
    QTest::newRow("list") << u"domandevecchie"_s << verdana << 8.25 << false << blue << white;
    QTest::newRow("Text1") << u"Text1"_s << times << 9.0 << false << none << white;
    QTest::newRow("Text2") << u"Text2"_s << verdana << 9.75 << false << blue << white;
    QTest::newRow("Text6") << u"Text6"_s << verdana << 9.75 << false << blue << white;
    QTest::newRow("Text7") << u"Text7"_s << times << 11.25 << false << none << white;
    QTest::newRow("Text8") << u"Text8"_s << times << 11.25 << false << none << white;
    QTest::newRow("Command2") << u"Command2"_s << verdana << 9.75 << false << none << grey;
    QTest::newRow("Command10") << u"Command10"_s << verdana << 9.75 << false << none << grey;
}

// Which palette roles are read depends on the widget kind, so one table can cover labels, buttons,
// line edits and the list.
void TestForm1::appearance() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(double, pointSize);
    QFETCH(bool, bold);
    QFETCH(QColor, textColour);
    QFETCH(QColor, background);

    QWidget* widget = control(name);
    QCOMPARE(widget->font().family(), family);
    // Every size in the table is a whole multiple of a quarter point, so each one has an exact
    // double value.
    QCOMPARE(widget->font().pointSizeF(), pointSize);
    QCOMPARE(widget->font().bold(), bold);

    const QPalette palette = widget->palette();
    // Labels are checked only on their text colour, so the background column is ignored for them.
    if (qobject_cast<QLabel*>(widget)) {
        if (textColour.isValid())
            QCOMPARE(palette.color(QPalette::WindowText), textColour);
    } else if (qobject_cast<QPushButton*>(widget)) {
        // Buttons are checked only on the Button role, which holds their face colour.
        QCOMPARE(palette.color(QPalette::Button), background);
    } else {
        // Line edits and the list view use Text for their characters and Base for the field's
        // background.
        if (textColour.isValid())
            QCOMPARE(palette.color(QPalette::Text), textColour);
        QCOMPARE(palette.color(QPalette::Base), background);
    }
}

void TestForm1::menuAtStart_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("newlist") << u"filef"_s << u"newlist"_s << u"Nuova lista"_s << true;
    QTest::newRow("carica") << u"filef"_s << u"carica"_s << u"Carica lista"_s << true;
    QTest::newRow("stampas") << u"filef"_s << u"stampas"_s << u"Stampa lista"_s << false;
    QTest::newRow("esci") << u"filef"_s << u"esci"_s << u"Esci"_s << true;
    QTest::newRow("unisci") << u"Toolss"_s << u"unisci"_s << u"Unisci liste"_s << true;
    QTest::newRow("dopp") << u"Toolss"_s << u"dopp"_s << u"Elimina doppioni"_s << true;
    QTest::newRow("ttt") << u"Toolss"_s << u"ttt"_s << u"Trova"_s << true;
}

// The menu-bar checks do not depend on the row and are repeated for each item.
void TestForm1::menuAtStart() {
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);

    // Menus in the menu bar in this order, items in the order of the table,
    // no separators, no access keys, no shortcuts; the editor's own menu
    // "Lista" comes after them.
    auto* owner = control<QMenu>(menu);
    const QList<QAction*> bar = m_form->menuBar()->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar.at(0)->text(), u"File"_s);
    QCOMPARE(bar.at(0)->menu()->objectName(), u"filef"_s);
    QCOMPARE(bar.at(1)->text(), u"Strumenti"_s);
    QCOMPARE(bar.at(1)->menu()->objectName(), u"Toolss"_s);
    QCOMPARE(bar.at(2)->text(), u"Lista"_s);
    QCOMPARE(bar.at(2)->menu()->objectName(), u"lista"_s);
    // File holds 4 items and Strumenti 3, so an extra or lost item fails every row of that menu.
    QCOMPARE(owner->actions().size(), menu == u"filef"_s ? 4 : 3);

    QAction* a = action(item);
    // The item must belong to the menu named in its row, not merely exist somewhere in the window.
    QVERIFY(owner->actions().contains(a));
    for (QAction* other : owner->actions())
        QVERIFY(!other->isSeparator());
    // An exact text match also rules out the '&' that would mark an access key.
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->isEnabled(), enabled);
    QVERIFY(a->shortcut().isEmpty());
}

// Walks the form's focus chain once around, starting from the list, and keeps only the widgets
// that accept Tab focus, so the order Tab would follow is compared as a whole.
void TestForm1::focusOrder() {
    const QStringList expected = {
        u"domandevecchie"_s, u"Text1"_s,    u"Text2"_s,    u"Text3"_s,     u"Text4"_s,
        u"Text5"_s,          u"Text6"_s,    u"Text7"_s,    u"Text8"_s,     u"Command1"_s,
        u"Command3"_s,       u"Command2"_s, u"Command4"_s, u"Command5"_s,  u"Command6"_s,
        u"Command7"_s,       u"Command8"_s, u"Command9"_s, u"Command10"_s,
    };
    QStringList chain;
    QWidget* start = control(expected.first());
    QWidget* w = start;
    do {
        // The focus chain also holds labels and other widgets that take no Tab focus; this filter
        // drops them. Visibility is not checked, so the hidden Command1 and Command6 still take
        // their places in the chain.
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start);
    QCOMPARE(chain, expected);
}

void TestForm1::typingKeepsOnlyDigits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // The same five cases are run on both digit fields.
    for (const QString& field : {u"Text7"_s, u"Text8"_s}) {
        const QByteArray name = field.toLatin1();
        // Builds tags such as "Text7 digits", so a failing row names its field.
        const auto tag = [&name](const char* what) -> QTestData& {
            return QTest::addRow("%s %s", name.constData(), what);
        };
        tag("digits") << field << u"12"_s << u"12"_s;
        tag("letters") << field << u"abc"_s << QString();
        tag("mixed") << field << u"a1b2"_s << u"12"_s;
        // Signs, spaces, the dot and the comma are all dropped: "-3 +4.5," keeps 3, 4 and 5,
        // giving "345".
        tag("signs and spaces") << field << u"-3 +4.5,"_s << u"345"_s;
        // Exercises the non-ASCII path of typeText; only the "1" survives.
        tag("accented") << field << u"à1é"_s << u"1"_s;
    }
}

// Typed text goes through the field's key filter; the expected value is what is left after it.
void TestForm1::typingKeepsOnlyDigits() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    auto* box = control<QLineEdit>(field);
    typeText(box, typed);
    QCOMPARE(box->text(), expected);

    // Editing keys still work.
    QTest::keyClick(box, Qt::Key_Backspace);
    // Backspace removes the last kept digit, for example "12" becomes "1"; on an empty field it
    // leaves the field empty, so nothing is chopped.
    QCOMPARE(box->text(), expected.chopped(expected.isEmpty() ? 0 : 1));
}

void TestForm1::pasteKeepsOnlyDigits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("byKey"); // Ctrl+V, or the paste of the context menu

    QTest::newRow("Text7 key") << u"Text7"_s << true;
    QTest::newRow("Text7 menu") << u"Text7"_s << false;
    QTest::newRow("Text8 key") << u"Text8"_s << true;
    QTest::newRow("Text8 menu") << u"Text8"_s << false;
}

// Starts from "1" with the cursor at its end, pastes "x2 y3" and expects only the digits appended,
// giving "123" with the cursor after them at position 3.
void TestForm1::pasteKeepsOnlyDigits() {
    QFETCH(QString, field);
    QFETCH(bool, byKey);

    auto* box = control<QLineEdit>(field);
    box->setText(u"1"_s);
    // Passing false moves the cursor without selecting, so the paste inserts instead of replacing.
    box->end(false);
    QGuiApplication::clipboard()->setText(u"x2 y3"_s);
    // Some platforms running tests have no working clipboard; the read-back detects that and skips
    // the row instead of failing it.
    if (QGuiApplication::clipboard()->text() != u"x2 y3"_s)
        QSKIP("no clipboard on this platform");
    if (byKey)
        QTest::keySequence(box, QKeySequence::Paste);
    else
        box->paste();
    QCOMPARE(box->text(), u"123"_s);
    QCOMPARE(box->cursorPosition(), 3);
}

// setText() bypasses the key and paste filtering, so the program can put any text in the fields,
// while user input is still filtered afterwards.
void TestForm1::programTextIsNotFiltered() {
    auto* text7 = control<QLineEdit>(u"Text7"_s);
    auto* text8 = control<QLineEdit>(u"Text8"_s);
    text7->setText(u"x"_s);
    text8->setText(u" 7a"_s);
    QCOMPARE(text7->text(), u"x"_s);
    QCOMPARE(text8->text(), u" 7a"_s);

    // Installing the filter again changes nothing.
    m_form->Form_Load();
    text7->end(false);
    QTest::keyClicks(text7, u"b5"_s);
    // "b" is dropped and "5" kept, so "x" becomes "x5": the letter already there is left alone.
    QCOMPARE(text7->text(), u"x5"_s);

    // A paste keeps its own digits and leaves the program's text alone.
    QGuiApplication::clipboard()->setText(u"y6"_s);
    // Pasting "y6" at the end adds only "6", giving "x56".
    text7->paste();
    QCOMPARE(text7->text(), u"x56"_s);
}

// Each row sets the field, its enabled state, then clicks one button; after and prize are the
// expected field text and the tooltip of Text8 and its buttons.
void TestForm1::spinButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("prize"); // tooltips of Text8 and its buttons afterwards

    // Command7/8 on Text7 within 1..4, Command9/10 on Text8 within 1..15.
    QTest::newRow("Text7 2 +") << u"Command7"_s << u"Text7"_s << u"2"_s << true << u"3"_s
                               << QString();
    // At the top of the range "+" leaves the value as it is.
    QTest::newRow("Text7 4 + stays")
        << u"Command7"_s << u"Text7"_s << u"4"_s << true << u"4"_s << QString();
    QTest::newRow("Text7 4 -") << u"Command8"_s << u"Text7"_s << u"4"_s << true << u"3"_s
                               << QString();
    QTest::newRow("Text7 1 - stays")
        << u"Command8"_s << u"Text7"_s << u"1"_s << true << u"1"_s << QString();
    // A value above the range, such as 9, still goes down by one on "-", but "+" leaves it
    // unchanged.
    QTest::newRow("Text7 9 -") << u"Command8"_s << u"Text7"_s << u"9"_s << true << u"8"_s
                               << QString();
    QTest::newRow("Text7 9 + stays")
        << u"Command7"_s << u"Text7"_s << u"9"_s << true << u"9"_s << QString();
    // 0 is below the range: "+" brings it to 1, and "-" leaves it at 0.
    QTest::newRow("Text7 0 +") << u"Command7"_s << u"Text7"_s << u"0"_s << true << u"1"_s
                               << QString();
    QTest::newRow("Text7 0 - stays")
        << u"Command8"_s << u"Text7"_s << u"0"_s << true << u"0"_s << QString();
    // An empty field is left empty by both buttons.
    QTest::newRow("Text7 empty +")
        << u"Command7"_s << u"Text7"_s << QString() << true << QString() << QString();
    QTest::newRow("Text7 empty -")
        << u"Command8"_s << u"Text7"_s << QString() << true << QString() << QString();
    // "03" is read as 3, so "+" gives "4" and the leading zero is gone.
    QTest::newRow("Text7 03 +") << u"Command7"_s << u"Text7"_s << u"03"_s << true << u"4"_s
                                << QString();
    // A disabled field is not changed, even though its button stays enabled and is clicked.
    QTest::newRow("Text7 disabled")
        << u"Command7"_s << u"Text7"_s << u"2"_s << false << u"2"_s << QString();
    // 10 maps to "16.000 Euro" in the prize table.
    QTest::newRow("Text8 9 +") << u"Command9"_s << u"Text8"_s << u"9"_s << true << u"10"_s
                               << u"16.000 Euro"_s;
    QTest::newRow("Text8 14 +") << u"Command9"_s << u"Text8"_s << u"14"_s << true << u"15"_s
                                << u"1.000.000 Euro"_s;
    QTest::newRow("Text8 15 + stays")
        << u"Command9"_s << u"Text8"_s << u"15"_s << true << u"15"_s << u"1.000.000 Euro"_s;
    QTest::newRow("Text8 16 -") << u"Command10"_s << u"Text8"_s << u"16"_s << true << u"15"_s
                                << u"1.000.000 Euro"_s;
    QTest::newRow("Text8 10 -") << u"Command10"_s << u"Text8"_s << u"10"_s << true << u"9"_s
                                << u"8.000 Euro"_s;
    QTest::newRow("Text8 1 - stays")
        << u"Command10"_s << u"Text8"_s << u"1"_s << true << u"1"_s << u"50 Euro"_s;
    QTest::newRow("Text8 empty +")
        << u"Command9"_s << u"Text8"_s << QString() << true << QString() << QString();
    // Text that is not a number stays as it is and has no prize.
    QTest::newRow("Text8 not a number")
        << u"Command9"_s << u"Text8"_s << u"x"_s << true << u"x"_s << QString();
    QTest::newRow("Text8 disabled")
        << u"Command10"_s << u"Text8"_s << u"5"_s << false << u"5"_s << u"500 Euro"_s;
}

// Sets up the field directly with setText, since typing would filter out values like "x" that some
// rows need.
void TestForm1::spinButtons() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(bool, enabled);
    QFETCH(QString, after);
    QFETCH(QString, prize);

    auto* box = control<QLineEdit>(field);
    box->setText(before);
    box->setEnabled(enabled);
    QTest::mouseClick(control(button), Qt::LeftButton);
    QCOMPARE(box->text(), after);
    // A spin click must never open a dialog, including at the range limits.
    QVERIFY(m_dialogs.shown().isEmpty());

    // A value set by a spin button shows its prize like a typed one.
    if (field == u"Text8"_s)
        for (const QString& name : {u"Text8"_s, u"Command9"_s, u"Command10"_s})
            QCOMPARE(control(name)->toolTip(), prize);
}

// Levels 1 to 15 take the prize at index level - 1, so "10" maps to prizes.at(9), "16.000 Euro";
// any other spelling, including "07", " 7", "0" and "16", has no prize.
void TestForm1::prizeTooltips_data() {
    QTest::addColumn<QString>("difficulty");
    QTest::addColumn<QString>("prize");

    const QStringList prizes = {
        u"50 Euro"_s,      u"100 Euro"_s,     u"200 Euro"_s,       u"300 Euro"_s,
        u"500 Euro"_s,     u"1.000 Euro"_s,   u"2.000 Euro"_s,     u"4.000 Euro"_s,
        u"8.000 Euro"_s,   u"16.000 Euro"_s,  u"35.000 Euro"_s,    u"70.000 Euro"_s,
        u"150.000 Euro"_s, u"300.000 Euro"_s, u"1.000.000 Euro"_s,
    };
    for (int level = 1; level <= 15; ++level)
        QTest::addRow("%d", level) << QString::number(level) << prizes.at(level - 1);
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("leading zero") << u"07"_s << QString();
    QTest::newRow("leading space") << u" 7"_s << QString();
    QTest::newRow("trailing space") << u"7 "_s << QString();
    QTest::newRow("zero") << u"0"_s << QString();
    QTest::newRow("16") << u"16"_s << QString();
    QTest::newRow("150") << u"150"_s << QString();
}

// Checks the mapping twice: directly through the static prizeFor, and through the tooltips that
// setting Text8 updates.
void TestForm1::prizeTooltips() {
    QFETCH(QString, difficulty);
    QFETCH(QString, prize);

    QCOMPARE(Form1::prizeFor(difficulty), prize);

    // From a difficulty with a prize to this one, so that every row changes
    // the tooltips.
    auto* text8 = control<QLineEdit>(u"Text8"_s);
    // The field is first set to 15, or to 1 when the row is 15, so the next setText always changes
    // the text. A row whose expected prize is empty thus also shows the tooltip being cleared.
    text8->setText(difficulty == u"15"_s ? u"1"_s : u"15"_s);
    text8->setText(difficulty);
    for (const QString& name : {u"Text8"_s, u"Command9"_s, u"Command10"_s})
        QCOMPARE(control(name)->toolTip(), prize);
    // Setting a value with no prize, such as " 7", leaves the text unchanged and only clears the
    // tooltip.
    QCOMPARE(text8->text(), difficulty); // shown, never changed
}

// Traces the tooltip through key presses: "1" gives 50 Euro, "15" gives 1.000.000 Euro, "A" is
// filtered so the text and the prize stay, and two backspaces empty the field, which clears all
// three tooltips.
void TestForm1::prizeFollowsTyping() {
    auto* text8 = control<QLineEdit>(u"Text8"_s);
    QTest::keyClick(text8, Qt::Key_1);
    QCOMPARE(control(u"Command9"_s)->toolTip(), u"50 Euro"_s);
    QTest::keyClick(text8, Qt::Key_5);
    QCOMPARE(control(u"Command10"_s)->toolTip(), u"1.000.000 Euro"_s);
    QTest::keyClick(text8, Qt::Key_A); // dropped: the prize stays
    QCOMPARE(control(u"Text8"_s)->toolTip(), u"1.000.000 Euro"_s);
    QTest::keyClick(text8, Qt::Key_Backspace);
    QTest::keyClick(text8, Qt::Key_Backspace);
    for (const QString& name : {u"Text8"_s, u"Command9"_s, u"Command10"_s})
        QVERIFY(control(name)->toolTip().isEmpty());
}

// Triggering the Esci item hides the form without opening any confirmation dialog.
void TestForm1::esciClosesTheWindow() {
    QVERIFY(m_form->isVisible());
    action(u"esci"_s)->trigger();
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_dialogs.shown().isEmpty());
}

void TestForm1::accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");    // what a screen reader names it
    QTest::addColumn<QString>("caption"); // the label beside it, or none
    // The caption defaults to empty for controls with no label beside them, which skips the buddy
    // check.
    const auto row = [](const QString& name, const QString& said, const QString& caption = {}) {
        QTest::newRow(qPrintable(name)) << name << said << caption;
    };
    row(u"Text1"_s, u"Numero di domande nella lista"_s, u"Label3"_s);
    row(u"domandevecchie"_s, u"Domande della lista"_s);
    row(u"Text2"_s, u"Domanda"_s, u"Label1"_s);
    row(u"Text3"_s, u"Possibilità 1"_s, u"Label2_0"_s);
    row(u"Text4"_s, u"Possibilità 2"_s, u"Label2_1"_s);
    row(u"Text5"_s, u"Possibilità 3"_s, u"Label2_2"_s);
    row(u"Text6"_s, u"Possibilità 4"_s, u"Label2_3"_s);
    row(u"Text7"_s, u"Risposta corretta"_s, u"Label2_4"_s);
    row(u"Text8"_s, u"Difficoltà domanda"_s, u"Label2_5"_s);
    row(u"Command7"_s, u"Aumenta la risposta corretta"_s);
    row(u"Command8"_s, u"Diminuisci la risposta corretta"_s);
    row(u"Command9"_s, u"Aumenta la difficoltà"_s);
    row(u"Command10"_s, u"Diminuisci la difficoltà"_s);
    row(u"Command2"_s, u"Cancella Campi"_s);
    row(u"Command3"_s, u"Cancella la domanda"_s);
    row(u"Command4"_s, u"Salva la domanda"_s);
    row(u"Command5"_s, u"Nuova domanda"_s);
    row(u"Command6"_s, u"Annulla l'eliminazione dei doppioni"_s);
}

// The captions stand beside the fields: each field is named by its caption
// (and is its buddy), each spin button by what it does.
void TestForm1::accessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    QFETCH(QString, caption);
    // The local name shadows the control() helper, so the helper is reached through this->.
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(this->control(name));
    QVERIFY(control != nullptr);
    QCOMPARE(control->text(QAccessible::Name), said);
    // The label's buddy must be the field itself, which is how the caption gives the field its
    // accessible name and focus.
    if (!caption.isEmpty())
        QCOMPARE(this->control<QLabel>(caption)->buddy(), this->control(name));
}

// The flags kept as captions of hidden labels, the hidden Aggiungi and the
// pictures are not in the accessible tree; the panel of Elimina doppioni is
// there only while it shows.
void TestForm1::hiddenControlsNotExposed() {
    // Lists the object names of a container's accessible children in order. If any child reports
    // the wrong index, a one-item error list is returned instead, so the checks below fail and
    // print it.
    const auto exposed = [this](const QString& containerName) {
        QStringList names;
        QAccessibleInterface* container =
            QAccessible::queryAccessibleInterface(control(containerName));
        for (int k = 0; k < container->childCount(); ++k) {
            QAccessibleInterface* child = container->child(k);
            names.append(child->object()->objectName());
            // Every child knows where it stands among its container's.
            if (container->indexOfChild(child) != k)
                return QStringList{u"index of %1 is wrong"_s.arg(names.last())};
        }
        return names;
    };
    // Picture1 starts hidden, so it is expected to be missing here along with the state labels and
    // the pictures.
    QStringList main = exposed(u"centralwidget"_s);
    QVERIFY2(main.contains(u"Text2"_s) && main.contains(u"Label1"_s), qPrintable(main.join(u' ')));
    for (const QString& left :
         {u"nuova"_s, u"usso"_s, u"Command1"_s, u"Image1"_s, u"Shape1"_s, u"Picture1"_s})
        QVERIFY2(!main.contains(left), qPrintable(left));

    // Showing the panel must add it to the tree; the order Label4, Label5, Command6 leaves out the
    // hidden annulla label that also lives inside it.
    control(u"Picture1"_s)->show();
    QVERIFY(exposed(u"centralwidget"_s).contains(u"Picture1"_s));
    const QStringList panel = exposed(u"Picture1"_s);
    QCOMPARE(panel.join(u' '), u"Label4 Label5 Command6"_s);
    // Hiding it again must take it back out of the tree.
    control(u"Picture1"_s)->hide();
    QVERIFY(!exposed(u"centralwidget"_s).contains(u"Picture1"_s));
}

// Generates main(), which creates the application object and runs every private slot of TestForm1.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
