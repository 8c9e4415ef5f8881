/*
 * Lets the user pick a question file, read it and review what would be imported. The file's bytes
 * are read once into m_bytes; changing the format or the default difficulty parses those same
 * bytes again through QuestionFormat::read, so the preview follows the settings without another
 * read of the disk. showReport fills both tables, the reading notes and the summary, and it alone
 * enables "Importa", only for a complete read with at least one question. run chains the steps:
 * choose a file, then exec, then records(), which yields questions only after acceptance.
 */
#include "ImportDialog.h"

#include "CsvFormat.h"
#include "Dialogs.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using QuestionFormat::Format;

// The one title for the window, the file chooser and every message box the dialog raises.
const QString Title = QStringLiteral("Importa domande");

// Builds a read-only table that selects whole rows, has one column per header and no row numbers;
// the preview and the refused rows both come from here, and the preview later undoes the
// stretching of the last column.
QTableWidget* makeTable(const QStringList& headers, QWidget* parent) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the table; the arrows move within it.
    table->setTabKeyNavigation(false);
    return table;
}

// The text also becomes the tooltip, so a long question or refusal reason cut off by the column
// width can still be read whole.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

} // namespace

ImportDialog::ImportDialog(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setWindowTitle(Title);
    resize(820, 560);

    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    m_file->setAccessibleName(QStringLiteral("File da importare"));
    auto* browse = new QPushButton(QStringLiteral("&Sfoglia..."), this);
    browse->setAccessibleName(QStringLiteral("Sfoglia: scegli il file da importare"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);

    m_format = new QComboBox(this);
    // CSV stays the first, taken for a file whose extension names no format.
    m_format->addItem(QStringLiteral("CSV"), int(Format::Csv));
    m_format->addItem(QStringLiteral("Foglio di calcolo Excel (.xlsx)"), int(Format::Xlsx));
    m_format->addItem(QStringLiteral("Foglio di calcolo OpenDocument (.ods)"), int(Format::Ods));
    m_format->addItem(QStringLiteral("Aiken"), int(Format::Aiken));
    m_format->addItem(QStringLiteral("GIFT"), int(Format::Gift));

    m_difficulty = new QSpinBox(this);
    // 1 to 15 are the difficulty levels; the spin box clamps anything outside, and its value goes
    // to every read as the difficulty for questions without one.
    m_difficulty->setRange(1, 15);
    m_difficulty->setToolTip(QStringLiteral("La difficoltà delle domande che non ne hanno una "
                                            "(tutte, nel formato Aiken)."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&File:"), fileRow);
    // The first row's field is a layout, not a widget, so addRow sets no buddy; the label is
    // fetched back from the layout and tied to m_file so Alt+F reaches the path field.
    qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::LabelRole)->widget())->setBuddy(m_file);
    form->addRow(QStringLiteral("F&ormato:"), m_format);
    form->addRow(QStringLiteral("&Difficoltà se manca:"), m_difficulty);

    // showReport writes the question into column 0, the four answers into 1 to 4, the correct
    // answer into 5 and the difficulty into 6, so it relies on the header listing them in that
    // order.
    QStringList headers = CsvFormat::header();
    m_preview = makeTable(headers, this);
    // The question is the long text: it gets the room, the numbers little.
    m_preview->setColumnWidth(0, 300);
    m_preview->setColumnWidth(5, 110);
    // Turns off the stretch makeTable set, so the fixed widths above hold instead of the last
    // column absorbing the spare room.
    m_preview->horizontalHeader()->setStretchLastSection(false);
    m_preview->verticalHeader()->setDefaultSectionSize(22);
    m_refused = makeTable(
        {QStringLiteral("Riga"), QStringLiteral("Campo"), QStringLiteral("Motivo")}, this);
    m_format->setAccessibleName(QStringLiteral("Formato"));
    m_format->view()->setAccessibleName(QStringLiteral("Formati"));
    m_difficulty->setAccessibleName(QStringLiteral("Difficoltà se manca"));
    m_preview->setAccessibleName(QStringLiteral("Domande lette"));
    m_refused->setAccessibleName(QStringLiteral("Righe rifiutate"));
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    // Encoding, columns and blank rows: shown only when the reader said.
    m_reading = new QLabel(this);
    m_reading->setWordWrap(true);
    m_reading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reading->hide();

    m_import = new QPushButton(QStringLiteral("Importa"), this);
    m_cancel = new QPushButton(QStringLiteral("Annulla"), this);
    // Access keys that leave the captions as they are.
    m_import->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    m_cancel->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    // Disabled until showReport finds something importable; as default button it takes Enter once
    // enabled.
    m_import->setEnabled(false);
    m_import->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_import);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_reading);
    auto* previewCaption = new QLabel(QStringLiteral("Domande &lette:"), this);
    previewCaption->setBuddy(m_preview);
    layout->addWidget(previewCaption);
    layout->addWidget(m_preview, 3);
    auto* refusedCaption = new QLabel(QStringLiteral("&Righe rifiutate:"), this);
    refusedCaption->setBuddy(m_refused);
    layout->addWidget(refusedCaption);
    layout->addWidget(m_refused, 1);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &ImportDialog::chooseFile);
    // Both controls re-parse the stored bytes through refresh, which does nothing until a file has
    // been loaded.
    connect(m_format, &QComboBox::currentIndexChanged, this, &ImportDialog::refresh);
    connect(m_difficulty, &QSpinBox::valueChanged, this, &ImportDialog::refresh);
    connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The filter pairs each caption with its patterns, separated by '|'. An empty path means the user
// cancelled, and loadFile is then not called.
bool ImportDialog::chooseFile() {
    const QString path = m_dialogs.openFile(
        Title, QStringLiteral("File di domande|*.xlsx;*.ods;*.csv;*.txt;*.gift|"
                              "Foglio di calcolo Excel|*.xlsx|Foglio di calcolo OpenDocument|*.ods|"
                              "File CSV|*.csv|Aiken|*.txt|GIFT|*.gift"));
    return !path.isEmpty() && loadFile(path);
}

bool ImportDialog::loadFile(const QString& path) {
    QByteArray bytes;
    try {
        // A read failure arrives as ListError; nothing in the dialog has changed yet, so the
        // earlier preview and file stay as they were.
        bytes = FileOps::current().readAll(path);
    } catch (const ListError& e) {
        m_dialogs.message(Title,
                          e.message() + QStringLiteral(" Nessuna domanda è stata importata."),
                          Dialogs::Icon::Critical);
        return false;
    }
    // A known extension decides the format; a name without one falls back to the combo's current
    // choice, CSV when nothing was chosen yet.
    const Format chosen = QuestionFormat::fromPath(path).value_or(format());
    // The new bytes go in first because read() parses m_bytes; bytes now holds the previous file's
    // content, kept for a possible undo.
    std::swap(m_bytes, bytes);
    ImportReport report = read(chosen);
    // Nothing that reads as a question, in any row: no preview to choose
    // from, whatever the format. A file with refused rows is shown instead,
    // so that the author sees why.
    if (report.questionsRead == 0 && report.refused.isEmpty()) {
        // Swapping back restores the previous bytes, so a later refresh still parses the file that
        // m_path and the path field name.
        std::swap(m_bytes, bytes);
        m_dialogs.message(Title,
                          QStringLiteral("Il file «%1» non contiene domande da importare. Nessuna "
                                         "domanda è stata importata; la lista non è cambiata.")
                              .arg(displayName(path)),
                          Dialogs::Icon::Exclamation);
        return false;
    }
    // Set only once the file is accepted; refresh checks m_path to tell whether any file has been
    // loaded.
    m_path = path;
    m_file->setText(path);
    {
        // The format is set without reading the file again.
        const QSignalBlocker block(m_format);
        m_format->setCurrentIndex(m_format->findData(int(chosen)));
    }
    showReport(report);
    return true;
}

void ImportDialog::setFormat(Format format) {
    // Goes through the combo, so with a file loaded its currentIndexChanged signal reads the bytes
    // again in the new format; a format missing from the list leaves no item selected.
    m_format->setCurrentIndex(m_format->findData(int(format)));
}

Format ImportDialog::format() const {
    return Format(m_format->currentData().toInt());
}

void ImportDialog::setDifficulty(int difficulty) {
    // Setting the current value again emits nothing, so only a real change reads the file again.
    m_difficulty->setValue(difficulty);
}

QList<QuestionRecord> ImportDialog::records() const {
    // result() is Accepted only after "Importa"; before exec or after "Annulla" this is empty even
    // though m_report may hold questions.
    return result() == QDialog::Accepted ? m_report.questions : QList<QuestionRecord>{};
}

ImportReport ImportDialog::read(Format format) const {
    // Builds a report from the stored bytes and the current default difficulty without storing it;
    // callers decide whether to show it.
    return QuestionFormat::read(format, m_bytes, m_difficulty->value());
}

void ImportDialog::refresh() {
    if (m_path.isEmpty())
        return;
    showReport(read(format()));
}

void ImportDialog::showReport(const ImportReport& report) {
    m_report = report;

    // Emptying the table first discards every old item before it is sized for the new report.
    m_preview->setRowCount(0);
    m_preview->setRowCount(int(m_report.questions.size()));
    for (int row = 0; row < m_report.questions.size(); ++row) {
        const QuestionRecord& r = m_report.questions[row];
        m_preview->setItem(row, 0, cell(r.question));
        for (int k = 0; k < 4; ++k)
            m_preview->setItem(row, 1 + k, cell(r.answers[std::size_t(k)]));
        m_preview->setItem(row, 5, cell(ListText::formatNumber(r.correct)));
        m_preview->setItem(row, 6, cell(ListText::formatNumber(r.difficulty)));
    }

    m_refused->setRowCount(0);
    m_refused->setRowCount(int(m_report.refused.size()));
    for (int row = 0; row < m_report.refused.size(); ++row) {
        const RefusedRow& r = m_report.refused[row];
        m_refused->setItem(row, 0, cell(QString::number(r.row)));
        m_refused->setItem(row, 1, cell(r.field));
        m_refused->setItem(row, 2, cell(r.reason));
    }

    const QStringList reading = m_report.readingLines();
    m_reading->setText(reading.join(QLatin1Char('\n')));
    // Hidden when the reader reported nothing, so no empty space is left above the preview.
    m_reading->setVisible(!reading.isEmpty());

    // A file that broke off (an unclosed quote) is refused whole, as on the
    // command line: the rows before the break are not all the file holds.
    const bool importable = m_report.complete && !m_report.questions.isEmpty();
    QString summary = m_report.summary();
    if (!importable)
        summary += QStringLiteral(" Nessuna domanda da importare: la lista non cambia.");
    m_summary->setText(summary);
    // Also disabled for a report that broke off, even if it holds questions; summary then says the
    // list will not change.
    m_import->setEnabled(importable);
}

// The dialog lives on the stack: a cancelled choice or an unreadable file returns before it is
// ever shown, and the accepted records are returned before it goes out of scope.
QList<QuestionRecord> ImportDialog::run(Dialogs& dialogs, QWidget* parent) {
    ImportDialog dialog(dialogs, parent);
    if (!dialog.chooseFile() || dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.records();
}
