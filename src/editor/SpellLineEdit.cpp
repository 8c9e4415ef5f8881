/*
 * Underlines misspelled words of a one-line edit with a red wave, and offers suggestions, add and
 * ignore in its context menu. recheck() runs on each text change and each change of the speller's
 * words. It stores the spans of checked, unknown words in m_marks and repaints only when those
 * spans differ. paintEvent and the menu both read m_marks. markRect maps a span to pixels by
 * laying out the displayed text and aligning it with QLineEdit's own cursor rectangle.
 */
#include "SpellLineEdit.h"

#include "Dialogs.h"
#include "ListError.h"
#include "Speller.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>

namespace {

const QString AddTitle = QStringLiteral("Aggiungi al dizionario");

} // namespace

SpellLineEdit::SpellLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &SpellLineEdit::recheck);
}

void SpellLineEdit::setSpelling(Speller* speller, Dialogs* dialogs) {
    // Only the previous speller's connections to this edit are cut, so a speller that was swapped
    // out no longer triggers rechecks.
    if (m_speller)
        disconnect(m_speller, nullptr, this, nullptr);
    m_speller = speller;
    m_dialogs = dialogs;
    if (speller)
        connect(speller, &Speller::wordsChanged, this, &SpellLineEdit::recheck);
    recheck();
}

void SpellLineEdit::recheck() {
    QList<SpellTokens::Word> marks;
    // Any echo mode but Normal shows no marks, since the displayed text is then not the real text.
    if (m_speller && echoMode() == QLineEdit::Normal) {
        const QString t = text();
        for (const SpellTokens::Word& w : SpellTokens::words(t))
            if (w.checked && !m_speller->isKnown(QStringView(t).mid(w.start, w.length)))
                marks.append(w);
    }
    const auto same = [](const SpellTokens::Word& a, const SpellTokens::Word& b) {
        return a.start == b.start && a.length == b.length;
    };
    // Spans are compared only by start and length, so an edit that leaves every mark where it was
    // causes no repaint.
    if (!std::equal(marks.cbegin(), marks.cend(), m_marks.cbegin(), m_marks.cend(), same)) {
        m_marks = marks;
        update();
    }
}

QStringList SpellLineEdit::markedWords() const {
    QStringList out;
    const QString t = text();
    for (const SpellTokens::Word& w : m_marks)
        out.append(t.mid(w.start, w.length));
    return out;
}

// Where x = 0 of the laid-out text falls in the widget. QLineEdit places its
// text itself (frame, margins, scrolling); the text cursor it reports is at
// a known place in that text, so the difference is the offset.
int SpellLineEdit::textOffset() const {
    QTextLayout layout(displayText(), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // The cursor rectangle reaches 5 pixels to the left of the cursor line.
    const int cursorX = cursorRect().x() + 5;
    // For example, a cursor rectangle at x 15 puts the cursor line at 20. If the layout puts the
    // cursor at 12, the text starts at x 8 in the widget.
    return cursorX - qRound(line.cursorToX(cursorPosition()));
}

QRect SpellLineEdit::markRect(const SpellTokens::Word& mark) const {
    QTextLayout layout(displayText(), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const int offset = textOffset();
    // cursorToX at the word's first and past-last positions gives its pixel span in the layout,
    // which the offset shifts into widget coordinates.
    const int left = offset + qRound(line.cursorToX(int(mark.start)));
    const int right = offset + qRound(line.cursorToX(int(mark.start + mark.length)));
    // Below the text, within the cursor's height: the descent of the font.
    const QRect cursor = cursorRect();
    const int bottom = cursor.bottom();
    return QRect(QPoint(left, bottom - 2), QPoint(right - 1, bottom));
}

void SpellLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (m_marks.isEmpty())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    QPainter painter(this);
    // Clipped to the contents area, so the wave of a word partly scrolled out of view does not
    // draw over the frame.
    painter.setClipRect(contents);
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    for (const SpellTokens::Word& w : std::as_const(m_marks)) {
        const QRect r = markRect(w);
        // A wave two pixels high, four pixels a period.
        QPolygon wave;
        // Points alternate between bottom and top every 2 pixels. For example, a mark from x 10 to
        // 17 gives points at x 10, 12, 14, 16 and 18.
        for (int x = r.left(), k = 0; x <= r.right() + 1; x += 2, ++k)
            wave << QPoint(x, (k % 2 == 0) ? r.bottom() : r.top());
        painter.drawPolyline(wave);
    }
}

QMenu* SpellLineEdit::createSpellingMenu(int position) {
    QMenu* menu = createStandardContextMenu();
    const SpellTokens::Word* hit = nullptr;
    for (const SpellTokens::Word& w : std::as_const(m_marks))
        if (position >= w.start && position <= w.start + w.length) {
            hit = &w;
            break;
        }
    if (!hit || !m_speller)
        return menu;
    // Copied, because the actions' lambdas outlive this call and m_marks may be replaced by a
    // recheck before they run.
    const SpellTokens::Word mark = *hit;
    const QString word = text().mid(mark.start, mark.length);
    QAction* first = menu->actions().value(0);
    QList<QAction*> ours;
    const QStringList suggestions = m_speller->suggestions(word);
    for (const QString& s : suggestions) {
        auto* a = new QAction(s, menu);
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
        // Replaced as an edit of the author: undoable, and the window hears of it.
        connect(a, &QAction::triggered, this, [this, mark, word, s] {
            // The text may have changed while the menu was open. The suggestion is applied only if
            // the same word still sits at the same place.
            if (text().mid(mark.start, mark.length) != word)
                return;
            setSelection(int(mark.start), int(mark.length));
            insert(s);
        });
        ours.append(a);
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("(nessun suggerimento)"), menu);
        none->setEnabled(false);
        ours.append(none);
    }
    auto* add = new QAction(AddTitle, menu);
    // A failed add is reported only when dialogs were given. The word is then left unknown and
    // stays marked.
    connect(add, &QAction::triggered, this, [this, word] {
        if (!m_speller)
            return;
        try {
            m_speller->addWord(word);
        } catch (const ListError& e) {
            if (m_dialogs)
                m_dialogs->message(AddTitle,
                                   e.message() + QStringLiteral(" La parola non è stata aggiunta."),
                                   Dialogs::Icon::Critical);
        }
    });
    auto* ignore = new QAction(QStringLiteral("Ignora"), menu);
    connect(ignore, &QAction::triggered, this, [this, word] {
        if (m_speller)
            m_speller->ignoreWord(word);
    });
    ours << add << ignore;
    // Our actions go before the first standard action, followed by a separator that parts them
    // from the standard ones.
    menu->insertActions(first, ours);
    menu->insertSeparator(first);
    return menu;
}

void SpellLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createSpellingMenu(cursorPositionAt(event->pos()));
    // The menu deletes itself when it closes, since popup() returns at once and nothing else
    // deletes it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
