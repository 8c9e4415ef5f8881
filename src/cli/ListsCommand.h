#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QCommandLineParser;
class ScratchDir;

// The commands of quorvo-lists. Exit codes: 0 success, 1 input refused or
// problems found, 2 usage or file error. Data goes to standard output,
// messages and counts to standard error.
class ListsCommand {
public:
    ListsCommand();
    ~ListsCommand();
    ListsCommand(const ListsCommand&) = delete;
    ListsCommand& operator=(const ListsCommand&) = delete;

    enum Exit { Success = 0, Refused = 1, Failed = 2 };

    int run(const QStringList& arguments);

    static QString helpText();

private:
    int exportList(const QStringList& args);
    int importQuestions(const QStringList& args);
    int dedupe(const QStringList& args);
    int merge(const QStringList& args);
    int balance(const QStringList& args);
    int check(const QStringList& args);
    int stats(const QStringList& args);
    int versions(const QStringList& args);
    int restore(const QStringList& args);

    // A private scratch directory for this run, made on first use.
    const ScratchDir& scratch();
    const ScratchDir& toolDir();

    int usage(const QString& message);
    bool allowOnly(const QString& command, const QStringList& options);

    std::unique_ptr<QCommandLineParser> m_parser;
    std::unique_ptr<ScratchDir> m_scratch;
    QString m_usageError;
};
