#pragma once

#include "SpellTokens.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>

class Dialogs;
class QMenu;
class Speller;

// A line edit that underlines with a red wave, as the author types, the
// words its speller does not know. A right click on such a word offers the
// speller's suggestions, "Aggiungi al dizionario" and "Ignora" above the
// usual edit menu. Without a speller it is a plain QLineEdit.
class SpellLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit SpellLineEdit(QWidget* parent = nullptr);

    // dialogs shows a word that could not be added to the user's list.
    void setSpelling(Speller* speller, Dialogs* dialogs);

    // The words underlined now, in the order of the text.
    const QList<SpellTokens::Word>& marks() const { return m_marks; }
    QStringList markedWords() const;
    // Where the wave under mark runs, in widget coordinates.
    QRect markRect(const SpellTokens::Word& mark) const;

    // The context menu for a click at position (a character index): the
    // spelling actions first when the word there is underlined. The caller
    // owns it.
    QMenu* createSpellingMenu(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void recheck();
    int textOffset() const;

    QPointer<Speller> m_speller;
    Dialogs* m_dialogs = nullptr;
    QList<SpellTokens::Word> m_marks;
};
