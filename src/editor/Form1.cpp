#include "Form1.h"

#include "ui_Form1.h"

#include "Accessibility.h"
#include "ListLock.h"
#include "Prizes.h"

#include "FieldText.h"
#include "QuestionListModel.h"
#include "SpellLineEdit.h"
#include "Speller.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <array>

namespace {

bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

// The digits-only input filter of SetNumericOnly. It works on what the user
// types, pastes or drops; setText from the program passes unfiltered, which a
// QValidator would not allow.
class DigitsOnlyFilter : public QObject {
public:
    explicit DigitsOnlyFilter(QLineEdit* box) : QObject(box), m_box(box) {
        box->installEventFilter(this);
        // Catches what no event shows us, e.g. "Incolla" of the context menu.
        // textEdited comes before textChanged, so m_before still holds the
        // text before the edit when stripNonDigits runs.
        m_before = box->text();
        connect(box, &QLineEdit::textEdited, this, &DigitsOnlyFilter::stripNonDigits);
        connect(box, &QLineEdit::textChanged, this, [this] { m_before = m_box->text(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_box)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste)) {
                if (!m_box->isReadOnly())
                    m_box->insert(digitsOf(QGuiApplication::clipboard()->text()));
                return true;
            }
            // Printable text that is not a digit is dropped; editing and
            // navigation keys (no text, or control characters) pass.
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint() && !allDigits(text))
                return true;
            return false;
        }
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(event);
            return !allDigits(im->commitString()) || !im->preeditString().isEmpty();
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* data = drop->mimeData();
            if (data == nullptr || !allDigits(data->text())) {
                drop->ignore();
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    // Keeps only the digits of what an edit inserted; text that was there
    // before (set by the program) stays as it is.
    void stripNonDigits(const QString& after) {
        const QString& before = m_before;
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(before.size(), after.size());
        while (prefix < shorter && before.at(prefix) == after.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
            ++suffix;
        const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
        if (allDigits(inserted))
            return;
        const QString kept = digitsOf(inserted);
        m_box->setText(after.left(prefix) + kept + after.right(suffix));
        m_box->setCursorPosition(int(prefix + kept.size()));
    }

    QLineEdit* m_box;
    QString m_before; // the text before the current edit
};

// A question is one line of the list file: a line break or tab that the
// user pastes or drops into a text field becomes one space at once, where the
// user sees it. Text set by the program is left as it is.
void flattenLineBreaks(QLineEdit* box) {
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const QString flat = FieldText::withoutLineBreaks(text);
        if (flat == text)
            return;
        const qsizetype cursor =
            FieldText::withoutLineBreaks(text.left(box->cursorPosition())).size();
        box->setText(flat);
        box->setCursorPosition(int(cursor));
    });
}

// Draws the caption of a push button on as many lines as it needs when one
// line is too narrow for it, as the tall button "Cancella Campi" is made for;
// a caption that fits stays on one line, drawn by the style as usual. The
// button is marked (quorvoWrapsCaption) for the test of the window's scale.
class WrapCaptionWhenTooWide : public QObject {
public:
    explicit WrapCaptionWhenTooWide(QPushButton* button) : QObject(button), m_button(button) {
        button->setProperty("quorvoWrapsCaption", true);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button || event->type() != QEvent::Paint)
            return false;
        QStyle* style = m_button->style();
        QStyleOptionButton option;
        option.initFrom(m_button);
        const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, m_button);
        const QString caption = m_button->text();
        if (QFontMetricsF(m_button->font(), m_button).horizontalAdvance(caption) <= room.width())
            return false;
        option.features = QStyleOptionButton::None;
        if (m_button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (m_button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        option.state |= m_button->isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        QStylePainter painter(m_button);
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
        painter.drawItemText(room, Qt::AlignCenter | Qt::TextWordWrap, m_button->palette(),
                             m_button->isEnabled(), caption, QPalette::ButtonText);
        if (m_button->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(m_button);
            focus.rect = style->subElementRect(QStyle::SE_PushButtonFocusRect, &option, m_button);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
        return true;
    }

private:
    QPushButton* m_button;
};

} // namespace

Form1::Form1(Dialogs& dialogs, const ScratchDir& scratch, const ScratchDir& toolDir,
             QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::Form1>()), m_dialogs(dialogs),
      m_scratch(scratch), m_toolDir(toolDir) {
    // The images are compiled into the static library; without this the
    // linker would drop them.
    Q_INIT_RESOURCE(resources);

    m_ui->setupUi(this);

    // Fixed size: the client area of the form, the menu bar above it; no
    // maximize button.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    Ui::Form1& ui = *m_ui;

    // The selection, not the current row: a list box that gets the focus
    // makes its first line current without selecting it, which must not
    // load a question over the fields.
    m_questions = new QuestionListModel(this);
    ui.domandevecchie->setModel(m_questions);
    connect(ui.domandevecchie->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                describeSelection();
                if (m_refilling || selection() == m_shownSelection)
                    return;
                m_shownSelection = selection();
                domandevecchie_Click();
            });
    // A refill drops the selection without a selectionChanged.
    connect(m_questions, &QAbstractItemModel::modelReset, this, &Form1::describeSelection);
    connect(ui.Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ui.Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(ui.Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(ui.Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(ui.Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(ui.Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(ui.Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(ui.Command8, &QPushButton::clicked, this, &Form1::Command8_Click);
    connect(ui.Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
    connect(ui.Command10, &QPushButton::clicked, this, &Form1::Command10_Click);
    connect(ui.Text8, &QLineEdit::textChanged, this, &Form1::Text8_Change);

    connect(ui.newlist, &QAction::triggered, this, &Form1::newlist_Click);
    connect(ui.carica, &QAction::triggered, this, &Form1::carica_Click);
    connect(ui.stampas, &QAction::triggered, this, &Form1::stampas_Click);
    connect(ui.esci, &QAction::triggered, this, &Form1::esci_Click);
    connect(ui.unisci, &QAction::triggered, this, &Form1::unisci_Click);
    connect(ui.dopp, &QAction::triggered, this, &Form1::dopp_Click);
    connect(ui.ttt, &QAction::triggered, this, &Form1::ttt_Click);
    connect(ui.lista, &QMenu::aboutToShow, this, &Form1::refreshRecentLists);
    connect(ui.importa, &QAction::triggered, this, &Form1::importa_Click);
    connect(ui.esporta, &QAction::triggered, this, &Form1::esporta_Click);
    connect(ui.verifica, &QAction::triggered, this, &Form1::verifica_Click);
    connect(ui.versioni, &QAction::triggered, this, &Form1::versioni_Click);
    connect(ui.trovaSostituisci, &QAction::triggered, this, &Form1::trovaSostituisci_Click);
    connect(ui.bilancia, &QAction::triggered, this, &Form1::bilancia_Click);
    connect(ui.annullaModifica, &QAction::triggered, this, &Form1::annullaModifica_Click);
    connect(ui.ripetiModifica, &QAction::triggered, this, &Form1::ripetiModifica_Click);
    ui.annullaModifica->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ui.ripetiModifica->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});

    Form_Load();
    nameControls();
    new WrapCaptionWhenTooWide(ui.Command2);

    // A .dom file dropped anywhere on the window opens; the text fields
    // would otherwise take its path as text. Installed after Form_Load, so
    // this filter sees the drop before the digits-only one.
    setAcceptDrops(true);
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->installEventFilter(this);
    refreshRecentLists();
    // A stale lock of another computer taken over is said, without a box.
    ListLock::setNoticeHandler([this](const QString& message) { showNotice(message); });
}

Form1::~Form1() {
    ListLock::setNoticeHandler({});
}

void Form1::Form_Load() {
    SetNumericOnly(m_ui->Text7);
    SetNumericOnly(m_ui->Text8);
    for (QLineEdit* box : {m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text5, m_ui->Text6})
        flattenLineBreaks(box);
    // The question and its answers are what players read: their spelling
    // is checked as the author types, with the speller the list check uses.
    for (SpellLineEdit* box : {m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text5, m_ui->Text6})
        box->setSpelling(&Speller::shared(), &m_dialogs);
}

// Names for screen readers. The captions stand beside the fields, not on
// them, and the spin buttons show only "+" and "-": each control gets its
// caption as buddy (the relation a screen reader follows) and a name of its
// own, with no new visible text.
void Form1::nameControls() {
    Ui::Form1& ui = *m_ui;
    const auto name = [](QWidget* control, const char* utf8Name, QLabel* caption = nullptr) {
        control->setAccessibleName(QString::fromUtf8(utf8Name));
        if (caption != nullptr)
            caption->setBuddy(control);
    };
    name(ui.Text1, "Numero di domande nella lista", ui.Label3);
    name(ui.domandevecchie, "Domande della lista");
    name(ui.Text2, "Domanda", ui.Label1);
    name(ui.Text3, "Possibilità 1", ui.Label2_0);
    name(ui.Text4, "Possibilità 2", ui.Label2_1);
    name(ui.Text5, "Possibilità 3", ui.Label2_2);
    name(ui.Text6, "Possibilità 4", ui.Label2_3);
    name(ui.Text7, "Risposta corretta", ui.Label2_4);
    name(ui.Text8, "Difficoltà domanda", ui.Label2_5);
    name(ui.Command7, "Aumenta la risposta corretta");
    name(ui.Command8, "Diminuisci la risposta corretta");
    name(ui.Command9, "Aumenta la difficoltà");
    name(ui.Command10, "Diminuisci la difficoltà");
    name(ui.Command2, "Cancella Campi");
    name(ui.Command3, "Cancella la domanda");
    name(ui.Command4, "Salva la domanda");
    name(ui.Command5, "Nuova domanda");
    name(ui.Command1, "Aggiungi la domanda");
    name(ui.Command6, "Annulla l'eliminazione dei doppioni");
    name(ui.Picture1, "Eliminazione dei doppioni in corso");
    ui.Text7->setAccessibleDescription(
        QStringLiteral("Numero della possibilità corretta, da 1 a 4"));
    // The tooltips of these buttons say what their names say now.
    ui.Command3->setAccessibleDescription(
        QStringLiteral("Toglie dalla lista la domanda selezionata"));
    ui.Command4->setAccessibleDescription(
        QStringLiteral("Scrive nella lista la domanda dei campi al posto di quella selezionata"));
    describeSelection();
    Text8_Change();

    // The flags nuova, usso and annulla are hidden labels, the side picture
    // and the frame only decorate: none of them is for a screen reader. The
    // panel of Elimina doppioni and Aggiungi are there only while shown.
    Accessibility::hideDecoration(ui.Image1);
    Accessibility::hideDecoration(ui.Shape1);
    Accessibility::showOnlyShownChildren(ui.centralwidget);
    Accessibility::showOnlyShownChildren(ui.Picture1);
}

// The selected question, said with the list: a screen reader reads it where
// the eye reads the highlighted line.
void Form1::describeSelection() {
    const int row = selection();
    const QString text = row < 0 ? QStringLiteral("Nessuna domanda selezionata")
                                 : QStringLiteral("Domanda selezionata %1 di %2: %3")
                                       .arg(row + 1)
                                       .arg(m_questions->rowCount())
                                       .arg(m_questions->data(m_questions->index(row)).toString());
    if (m_ui->domandevecchie->accessibleDescription() != text)
        m_ui->domandevecchie->setAccessibleDescription(text);
}

void Form1::SetNumericOnly(QLineEdit* box) {
    static constexpr const char* Marker = "quorvoDigitsOnly";
    if (box == nullptr || box->property(Marker).toBool())
        return;
    box->setProperty(Marker, true);
    new DigitsOnlyFilter(box);
}

// One step up or down within [low, high]. A value outside the range only
// comes back from the side where it lies; an empty field or one that is not
// a number stays as it is, and so does a disabled field.
void Form1::spin(QLineEdit* field, int delta, int low, int high) {
    bool ok = false;
    const int value = field->text().toInt(&ok);
    if (!ok || !field->isEnabled())
        return;
    const bool inBounds = delta > 0 ? value < high : value > low;
    if (inBounds)
        field->setText(QString::number(value + delta));
}

void Form1::Command7_Click() {
    spin(m_ui->Text7, +1, 1, 4);
}
void Form1::Command8_Click() {
    spin(m_ui->Text7, -1, 1, 4);
}
void Form1::Command9_Click() {
    spin(m_ui->Text8, +1, 1, 15);
}
void Form1::Command10_Click() {
    spin(m_ui->Text8, -1, 1, 15);
}

QString Form1::prizeFor(const QString& difficultyText) {
    return Prizes::forText(difficultyText);
}

void Form1::Text8_Change() {
    const QString prize = prizeFor(m_ui->Text8->text());
    m_ui->Text8->setToolTip(prize);
    m_ui->Command9->setToolTip(prize);
    m_ui->Command10->setToolTip(prize);
    // The prize is said with the difficulty and its buttons, as the
    // tooltips show it.
    const QString said = prize.isEmpty() ? QStringLiteral("Nessuna vincita per questa difficoltà")
                                         : QStringLiteral("Vincita: %1").arg(prize);
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->Text8), static_cast<QWidget*>(m_ui->Command9),
          static_cast<QWidget*>(m_ui->Command10)})
        control->setAccessibleDescription(said);
}

void Form1::esci_Click() {
    close();
}

// A running duplicate-removal pass is asked to stop first; the pass closes
// the window when it has ended.
void Form1::closeEvent(QCloseEvent* event) {
    if (m_passRunning) {
        m_closeRequested = true;
        Command6_Click();
        event->ignore();
        return;
    }
    event->accept();
}
