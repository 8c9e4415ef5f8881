/*
 * Records each dialog as a Shown entry and runs onShow. It then answers from the queue of replies
 * or, when the queue is empty, gives a default and counts the call in m_unscripted. File dialogs
 * and the input box share this path through textReply.
 */
#include "ScriptedDialogs.h"

QList<ScriptedDialogs::Shown> ScriptedDialogs::messages() const {
    QList<Shown> out;
    for (const Shown& s : m_shown)
        if (s.kind == Kind::Message)
            out.append(s);
    return out;
}

void ScriptedDialogs::clear() {
    m_answers.clear();
    m_shown.clear();
    // onShow is kept; only the answers, the records and the count are reset.
    m_unscripted = 0;
}

Dialogs::Answer ScriptedDialogs::message(const QString& title, const QString& text, Icon icon,
                                         Buttons buttons) {
    Shown s{Kind::Message, title, text, icon, buttons, {}, {}};
    m_shown.append(s);
    // onShow runs before the queue is read, so an answer it queues is used by this very dialog.
    if (onShow)
        onShow(s);
    const Answer fallback = buttons == Buttons::Ok      ? Answer::Ok
                            : buttons == Buttons::YesNo ? Answer::Yes
                                                        : Answer::No;
    if (m_answers.isEmpty()) {
        ++m_unscripted;
        return fallback;
    }
    const Answer a = m_answers.dequeue().answer;
    // An Ok box returns Ok whatever was queued; otherwise only No stays No, so a reply from
    // answerText, queued as Ok, answers a YesNo box with Yes.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return a == Answer::No ? Answer::No : Answer::Yes;
}

QString ScriptedDialogs::textReply(Shown s) {
    m_shown.append(s);
    if (onShow)
        onShow(s);
    if (m_answers.isEmpty()) {
        ++m_unscripted;
        return {};
    }
    // A reply queued with answer() has empty text, so a file dialog or input box that takes it
    // reads as cancelled.
    return m_answers.dequeue().text;
}

QString ScriptedDialogs::openFile(const QString& title, const QString& filter,
                                  const QString& initialName) {
    return textReply(
        {Kind::OpenFile, title, {}, Icon::Information, Buttons::Ok, filter, initialName});
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& filter,
                                  const QString& initialName) {
    return textReply(
        {Kind::SaveFile, title, {}, Icon::Information, Buttons::Ok, filter, initialName});
}

QString ScriptedDialogs::inputBox(const QString& title, const QString& prompt,
                                  const QString& initialText) {
    return textReply(
        {Kind::InputBox, title, prompt, Icon::Information, Buttons::Ok, {}, initialText});
}
