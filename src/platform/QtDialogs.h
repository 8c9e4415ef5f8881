#pragma once

#include "Dialogs.h"

#include <QPointer>
#include <QWidget>

// The real dialogs, owned by a parent window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    Answer message(const QString& title, const QString& text, Icon icon,
                   Buttons buttons = Buttons::Ok) override;
    QString openFile(const QString& title, const QString& filter,
                     const QString& initialName = {}) override;
    QString saveFile(const QString& title, const QString& filter,
                     const QString& initialName = {}) override;
    QString inputBox(const QString& title, const QString& prompt,
                     const QString& initialText = {}) override;

    // "Lista Domande|*.dom" as Qt writes it: "Lista Domande (*.dom)".
    static QString toQtFilter(const QString& filter);
    // The lock file of a list and the folder of its versions, which the
    // open dialog of the lists does not show.
    static bool isListHelper(const QString& fileName);

private:
    QPointer<QWidget> m_parent;
};
