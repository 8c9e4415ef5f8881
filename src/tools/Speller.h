#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include "SpellTokens.h"
#include "WordMap.h"

#include <memory>

class Hunspell;

// Italian spelling: the system's Italian dictionary, the user's own word
// list (names, places, terms) and the words ignored in this session. Each
// word is looked up in the dictionary once; the answer is kept.
//
// The dictionary is loaded on first use. Without one every word passes and
// available() says so; noDictionaryNote() is what to show in its place.
//
// The answers can be kept on disk (saveAnswers()), so that a later session
// does not ask the dictionary again: a list of tens of thousands of distinct
// words takes the dictionary a good half second. They are used only with
// the same dictionary files and a word list that has lost none of the words
// it had when they were kept; an unknown word is asked again as soon as the
// word list has grown.
class Speller : public QObject {
    Q_OBJECT

public:
    // The system's dictionary folders and the user's word list.
    explicit Speller(QObject* parent = nullptr);
    // The first of folders that holds an Italian dictionary (it_IT, else any
    // it_*), and the word list at personalList (created on the first word
    // added).
    // answers: where the answers are kept between sessions; none when empty.
    Speller(const QStringList& folders, const QString& personalList,
            const QString& answers = QString(), QObject* parent = nullptr);
    ~Speller() override;

    // The one the editor's fields and its list check share, so that a word
    // added in one place is known in all of them.
    static Speller& shared();

    // QUORVO_DICTIONARY_PATH (folders separated as in PATH) when set, else
    // where programs on this system keep their spelling dictionaries.
    static QStringList defaultFolders();
    // "<per-user data folder>/quorvo-authoring/parole.txt".
    static QString defaultPersonalList();
    // "<per-user cache folder>/quorvo-authoring/ortografia.txt".
    static QString defaultAnswers();
    static QString noDictionaryNote();

    bool available();
    // The .aff file in use; empty without a dictionary.
    QString dictionaryPath();
    QString personalListPath() const { return m_personalPath; }

    // Whether word (one word of SpellTokens) is spelt right; true without a
    // dictionary.
    bool isKnown(QStringView word) { return isKnown(word, SpellTokens::isNormal(word)); }
    // The same for a word the tokenizer found in text, whose form it has
    // looked at already.
    bool isKnown(QStringView text, const SpellTokens::Word& word) {
        return isKnown(text.mid(word.start, word.length), word.normal);
    }
    // The dictionary's suggestions for word, best first, at most max.
    QStringList suggestions(QStringView word, int max = 8);

    // Adds word to the user's list on disk (written whole, in one step) and
    // to this speller. Throws ListError when the list cannot be written; the
    // word is then not added.
    void addWord(const QString& word);
    // Known for the rest of this session only.
    void ignoreWord(const QString& word);
    QStringList personalWords() const;
    // How many words were looked up, rather than answered from those kept.
    qsizetype lookups() const { return m_lookups; }
    // Writes the answers given so far (not the words ignored) for later
    // sessions, when there are new ones. A cache: a failed write is no
    // error, and the next session asks the dictionary again.
    void saveAnswers();

Q_SIGNALS:
    // Words were added or ignored: what was marked may be right now.
    void wordsChanged();

private:
    bool load();
    void loadAnswers();
    bool isKnown(QStringView word, bool normal);
    bool ask(QStringView word, quint32 hash); // of the dictionary
    QString dictionaryStamp() const;
    void teach(const QString& word);
    QByteArray encode(const QString& word, bool* ok);

    QStringList m_folders;
    QString m_personalPath;
    bool m_loaded = false;
    QString m_affPath;
    std::unique_ptr<Hunspell> m_hunspell;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
    QString m_model; // a word whose elided forms ("l'", "dell'") new words share
    QStringList m_personal;
    QSet<QString> m_ignored;
    WordMap<bool> m_known; // the answers given, by word
    qsizetype m_lookups = 0;
    bool m_capitalFromLower = false; // see ask
    QString m_answersPath;
    bool m_answersLoaded = false;
    qsizetype m_answersSaved = 0; // lookups when last read or written
};
