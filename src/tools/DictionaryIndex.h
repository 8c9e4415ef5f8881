#pragma once

#include "WordTable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The words a spelling dictionary lists and its suffix rules, read from its
// .dic and .aff files, to confirm most words of a text without the
// dictionary library's full search (which tries every affix and compound
// of every word it is asked about). It only ever confirms: a word it does
// not confirm is asked of the library.
//
// A dictionary that uses a feature this index does not follow (flags that
// forbid words, need affixes or keep case, input conversions, long or
// aliased flags) gets an empty index.
class DictionaryIndex {
public:
    static DictionaryIndex read(const QString& affPath, const QString& dicPath,
                                const QByteArray& encoding);

    bool isEmpty() const { return m_flags.isEmpty(); }
    // Right for sure: listed, or a listed word with one of its suffixes; as
    // it stands or, with only its first letter a capital, in lower case.
    bool confirms(const QString& word) const;

private:
    struct Element {
        QString chars; // empty: any character
        bool negated = false;
    };
    using Condition = QList<Element>; // on the end of the word before the suffix
    // The rules that add one text in place of one stripped text: a word
    // ending in that text has one candidate root for all of them. By flag,
    // the conditions of the rules of that flag.
    struct Group {
        QString strip;
        QHash<QChar, QList<Condition>> rules;
    };
    bool asSpelt(QStringView word) const;
    static bool meets(const Condition& condition, QStringView root);

    WordTable<QString> m_flags; // listed word -> its flags
    // By the text the rules add, written backwards: the suffixes of a word
    // are then the beginnings of its end reversed, hashed one from the other.
    WordTable<QList<Group>> m_suffixes;
    qsizetype m_longestSuffix = 0;
};
