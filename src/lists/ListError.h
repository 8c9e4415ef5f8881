#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of a list or file step, carrying a short Italian message that the
// window can show as it stands.
class ListError : public std::exception {
public:
    explicit ListError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
