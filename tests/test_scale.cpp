// The main window and the print dialog at a display scale (QT_SCALE_FACTOR,
// set by ctest): every caption fits in its room whole, and the windows keep
// their size in the units they were drawn in. Screenshots of both are saved
// in the build folder to be looked at.
#include "EditorFixture.h"
#include "Fonts.h"
#include "RecordingPrinterDevice.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "frmExPrint.h"
#include "ui_Form1.h"
#include "ui_frmExPrint.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The width a caption needs, in the units of the window: the text as the
// widget's font draws it at this scale.
qreal textWidth(const QWidget* widget, const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return QFontMetricsF(widget->font(), const_cast<QWidget*>(widget)).horizontalAdvance(plain);
}

// Every caption of window that does not fit its room, as "name: needs x of
// y". A caption's room is its widget's width, less the frame, margins and
// indicator the style draws beside the text; a word-wrapped label has its
// height as well.
QStringList cutCaptions(QWidget* window) {
    QStringList cut;
    const auto report = [&](const QWidget* w, qreal needs, qreal room) {
        // Half a pixel: rounding of the fractional advances.
        if (needs > room + 0.5)
            cut.append(
                QStringLiteral("%1 «%2»: needs %3 of %4")
                    .arg(w->objectName(), qobject_cast<const QLabel*>(w)
                                              ? static_cast<const QLabel*>(w)->text()
                                              : static_cast<const QAbstractButton*>(w)->text())
                    .arg(needs)
                    .arg(room));
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        // A label below the client area is never shown (the print logo).
        if (!window->rect().contains(label->geometry().topLeft()))
            continue;
        // A control drawn over the label's right end (the count field over
        // the caption beside it) ends its room there.
        QRect open = room;
        const QObjectList& siblings = label->parentWidget()->children();
        for (qsizetype k = siblings.indexOf(label) + 1; k < siblings.size(); ++k) {
            auto* above = qobject_cast<QWidget*>(siblings.at(k));
            if (above == nullptr || !above->isVisibleTo(window) ||
                !above->geometry().intersects(label->geometry()) || above->x() <= label->x())
                continue;
            open.setRight(std::min(open.right(), above->x() - label->x() - 1));
        }
        if (label->wordWrap()) {
            const QRectF needed =
                QFontMetricsF(label->font(), label)
                    .boundingRect(QRectF(room), int(label->alignment()) | Qt::TextWordWrap,
                                  label->text());
            report(label, needed.height(), room.height());
        } else {
            report(label, textWidth(label, label->text()), open.width());
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        if (button->property("quorvoWrapsCaption").toBool()) {
            // Drawn on as many lines as it needs: every word fits the width
            // and the lines fit the height.
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QFontMetricsF metrics(button->font(), button);
            for (const QString& word : button->text().split(QLatin1Char(' ')))
                report(button, metrics.horizontalAdvance(word), room.width());
            report(
                button,
                metrics
                    .boundingRect(QRectF(room), Qt::AlignCenter | Qt::TextWordWrap, button->text())
                    .height(),
                room.height());
            continue;
        }
        QStyle* style = button->style();
        QStyleOptionButton option;
        option.initFrom(button);
        qreal room = button->width();
        if (qobject_cast<QRadioButton*>(button) != nullptr)
            room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, button) +
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, button);
        else if (qobject_cast<QCheckBox*>(button) != nullptr)
            room -= style->pixelMetric(QStyle::PM_IndicatorWidth, &option, button) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, button);
        else
            room -= 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        report(button, textWidth(button, button->text()), room);
    }
    return cut;
}

QString screenshotPath(const QString& name) {
    return QStringLiteral("%1/%2-x%3.png")
        .arg(QStringLiteral(QUORVO_SCREENSHOT_DIR), name,
             QString::number(qApp->devicePixelRatio()).replace(QLatin1Char('.'), QLatin1Char('_')));
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mainWindow();
    void printDialog();
};

void TestScale::initTestCase() {
    registerApplicationFonts();
    // The scale is ctest's: a run without it tests nothing of what it says.
    bool ok = false;
    const double expected = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    QVERIFY2(ok, "QT_SCALE_FACTOR is not set");
    QCOMPARE(qApp->devicePixelRatio(), expected);
}

void TestScale::mainWindow() {
    Editor ed;
    Form1& window = *ed.window;
    window.adjustSize();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The form as drawn: the client area keeps its size in window units, so
    // at scale s it is s times as large on the screen, in proportion.
    QCOMPARE(ed.ui().centralwidget->size(), QSize(716, 492));
    const QPixmap shot = window.grab();
    QCOMPARE(shot.size(), window.size() * qApp->devicePixelRatio());
    QVERIFY(shot.save(screenshotPath(QStringLiteral("form1"))));

    const QStringList cut = cutCaptions(&window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestScale::printDialog() {
    QTemporaryDir root;
    ScratchDir scratch(root.filePath(QStringLiteral("scratch")));
    ScriptedDialogs dialogs;
    // The widest counts the captions show: a list of a hundred thousand.
    frmExPrint dialog(QStringLiteral("100000"), root.filePath(QStringLiteral("quiz.dom")), dialogs,
                      scratch, [] { return std::make_unique<RecordingPrinterDevice>(); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.size(), QSize(391, 262));
    const QPixmap shot = dialog.grab();
    QCOMPARE(shot.size(), dialog.size() * qApp->devicePixelRatio());
    QVERIFY(shot.save(screenshotPath(QStringLiteral("frmexprint"))));

    const QStringList cut = cutCaptions(&dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestScale)
#include "test_scale.moc"
