/*
 * Builds a test harness around a Form1 window: scripted dialogs, a temporary root that holds list
 * files and the tools scratch directory, and a printer factory that remembers the last device it
 * handed out. Tests drive the window through open, select and fill, then read its state back
 * through boxTexts, selected, fields and flag.
 */
#include "EditorFixture.h"

#include "RecordingPrinterDevice.h"
#include "TestLists.h"
#include "ui_Form1.h"

// root is declared before scratch and tools, so the temporary directory already exists when its
// path is taken here.
Editor::Editor() : scratch(root.filePath(QStringLiteral("scratch"))) {
    start();
}

Editor::Editor(const QString& scratchBase) : scratch(ScratchDir::acquire(scratchBase)) {
    start();
}

void Editor::start() {
    window = std::make_unique<Form1>(dialogs, scratch, tools);
    // Each print gets a fresh device; device is repointed to the newest one, while ownership goes
    // to whoever called the factory.
    window->printerDeviceFactory = [this] {
        auto d = std::make_unique<RecordingPrinterDevice>();
        device = d.get();
        return d;
    };
}

// window is the last member, so it is destroyed first, while the dialogs and directories it was
// given still exist.
Editor::~Editor() = default;

Ui::Form1& Editor::ui() {
    return window->ui();
}

QString Editor::path(const QString& name) const {
    return root.filePath(name);
}

QString Editor::list(const QString& name, const QList<QuestionRecord>& records) {
    TestLists::writeList(path(name), records);
    return path(name);
}

void Editor::open(const QString& listPath) {
    // The answer is queued before the click so that the open-file dialog of carica_Click takes
    // listPath as the chosen file.
    dialogs.answerText(listPath);
    window->carica_Click();
}

void Editor::openClean(const QString& listPath) {
    open(listPath);
    // clear also drops any answer the opening left unused and resets the unscripted count.
    dialogs.clear();
}

QString Editor::openNew(const QString& name, const QList<QuestionRecord>& records) {
    const QString p = list(name, records);
    open(p);
    return p;
}

QStringList Editor::boxTexts() {
    QStringList out;
    const QAbstractItemModel* rows = ui().domandevecchie->model();
    for (int k = 0; k < rows->rowCount(); ++k)
        out.append(rows->index(k, 0).data().toString());
    return out;
}

void Editor::select(int row) {
    if (row < 0)
        ui().domandevecchie->clearSelection();
    else
        ui().domandevecchie->setCurrentIndex(ui().domandevecchie->model()->index(row, 0));
}

int Editor::selected() {
    const auto rows = ui().domandevecchie->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Editor::fill(const QStringList& seven) {
    QLineEdit* fields[] = {ui().Text2, ui().Text3, ui().Text4, ui().Text5,
                           ui().Text6, ui().Text7, ui().Text8};
    // value(k) yields an empty string past the end of the list, so a shorter list blanks the
    // remaining fields.
    for (int k = 0; k < 7; ++k)
        fields[k]->setText(seven.value(k));
}

QStringList Editor::fields() {
    return {ui().Text2->text(), ui().Text3->text(), ui().Text4->text(), ui().Text5->text(),
            ui().Text6->text(), ui().Text7->text(), ui().Text8->text()};
}

QString Editor::flag() {
    return ui().nuova->text();
}

bool Editor::scratchEmpty() const {
    return TestLists::files(scratch.path()).isEmpty() && TestLists::files(tools.path()).isEmpty();
}
