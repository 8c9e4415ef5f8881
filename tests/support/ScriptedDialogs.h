#pragma once

#include "Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

// Dialogs for tests: answers come from a queue, and everything shown is
// recorded. With an empty queue a message box takes its default button (OK,
// Yes, or No for YesNoDefaultNo), and a file dialog or input box is cancelled; such a call is
// counted as unscripted so that a test can tell.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, OpenFile, SaveFile, InputBox };

    struct Shown {
        Kind kind;
        QString title;
        QString text; // message text, or prompt of the input box
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        QString filter;
        QString initialName;
    };

    // Queue the answers, in the order in which the dialogs will come.
    void answer(Answer a) { m_answers.enqueue(Reply{a, {}}); }
    void answerText(const QString& text) { m_answers.enqueue(Reply{Answer::Ok, text}); }

    // Runs when a dialog is shown, before it is answered (e.g. to click a
    // button of the window while a box is "open").
    std::function<void(const Shown&)> onShow;

    const QList<Shown>& shown() const { return m_shown; }
    QList<Shown> messages() const;
    int unscripted() const { return m_unscripted; }
    int pending() const { return int(m_answers.size()); }
    void clear();

    Answer message(const QString& title, const QString& text, Icon icon,
                   Buttons buttons = Buttons::Ok) override;
    QString openFile(const QString& title, const QString& filter,
                     const QString& initialName = {}) override;
    QString saveFile(const QString& title, const QString& filter,
                     const QString& initialName = {}) override;
    QString inputBox(const QString& title, const QString& prompt,
                     const QString& initialText = {}) override;

private:
    struct Reply {
        Answer answer;
        QString text;
    };
    QString textReply(Shown shown);

    QQueue<Reply> m_answers;
    QList<Shown> m_shown;
    int m_unscripted = 0;
};
