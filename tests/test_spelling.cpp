// Spelling: the words of a text, the Italian dictionary with the user's own
// list, and the unknown words of a whole list.
#include "FailingFileOps.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListHealth.h"
#include "SpellTokens.h"
#include "Speller.h"
#include "SpellingCheck.h"
#include "TestLists.h"
#include "WordMap.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TestLists::q;

const QString SystemFolder = QStringLiteral("/usr/share/hunspell");

// "word" for a checked word, "[word]" for one left alone.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList tokens(const QString& text) {
    QStringList out;
    for (const SpellTokens::Word& w : SpellTokens::words(text)) {
        const QString s = text.mid(w.start, w.length);
        out.append(w.checked ? s : QLatin1Char('[') + s + QLatin1Char(']'));
    }
    return out;
}

} // namespace

class TestSpelling : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString personal(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        if (!QFile::exists(SystemFolder + QStringLiteral("/it_IT.aff")))
            QFAIL("the Italian dictionary is missing: run scripts/install-deps");
    }

    void tokenizer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("elisions") << "Il nome dell'Italia, l'altro e un'ora."
                                  << QStringList{"Il",      "nome", "dell'Italia",
                                                 "l'altro", "e",    "un'ora"};
        QTest::newRow("typographic apostrophe")
            << "L’altro giorno, all’alba" << QStringList{"L’altro", "giorno", "all’alba"};
        QTest::newRow("truncation keeps its apostrophe")
            << "Un po' di più, perche' no?"
            << QStringList{"Un", "po'", "di", "più", "perche'", "no"};
        QTest::newRow("quotes are not apostrophes")
            << "Detto 'ciao' e ‘addio’" << QStringList{"Detto", "ciao", "e", "addio"};
        QTest::newRow("accents") << "Perché è già città"
                                 << QStringList{"Perché", "è", "già", "città"};
        QTest::newRow("hyphens") << "Il Friuli-Venezia Giulia - socio-economico -bis"
                                 << QStringList{"Il", "Friuli-Venezia", "Giulia", "socio-economico",
                                                "bis"};
        QTest::newRow("numbers") << "Nel 1990 la F1, il 3,5% e 2° posto"
                                 << QStringList{"Nel", "[1990]", "la", "[F1]", "il",
                                                "[3]", "[5]",    "e",  "[2]",  "posto"};
        QTest::newRow("capitals") << "L'ONU e la RAI, È vero? E' così. Roma e dell'ONU"
                                  << QStringList{"[L'ONU]", "e",    "la",        "[RAI]",
                                                 "È",       "vero", "E'",        "così",
                                                 "Roma",    "e",    "[dell'ONU]"};
        QTest::newRow("no words") << " ?! -- ' 1" << QStringList{"[1]"};
        QTest::newRow("combining accent")
            << QStringLiteral("Perche\u0301 no, citta\u0300?")
            << QStringList{QStringLiteral("Perche\u0301"), "no", QStringLiteral("citta\u0300")};
    }
    void tokenizer() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(tokens(text), expected);
        // The list check trusts the tokenizer's word on the form.
        for (const SpellTokens::Word& w : SpellTokens::words(text)) {
            const QStringView word = QStringView(text).mid(w.start, w.length);
            QCOMPARE(w.normal, SpellTokens::isNormal(word));
            QCOMPARE(w.normal, SpellTokens::normalized(word) == word);
        }
    }

    // The table the speller keeps its answers in: words held in their slot
    // and longer ones kept aside, words of one hash told apart, growth
    // keeping every word, removal.
    void wordMap() {
        WordMap<qint32> map;
        QStringList words;
        for (int k = 0; k < 5000; ++k)
            words.append(QStringLiteral("parola%1").arg(k) +
                         QString(k % 3, QLatin1Char('x'))); // 7 to 12 units and more
        words.append(QStringLiteral("precipitevolissimevolmente"));
        words.append(QStringLiteral("precipitevolissimevolmentE"));
        for (qsizetype k = 0; k < words.size(); ++k)
            map.insert(words[k], qint32(k));
        // Ten words that all have hash 7: found by their text alone.
        for (int k = 0; k < 10; ++k)
            map.insert(QStringLiteral("stesso%1").arg(k), 7, k);
        for (qsizetype k = 0; k < words.size(); ++k) {
            const qint32* v = map.find(words[k], WordMap<qint32>::hashOf(words[k]));
            QVERIFY2(v && *v == k, qPrintable(words[k]));
        }
        for (int k = 0; k < 10; ++k)
            QCOMPARE(*map.find(QStringLiteral("stesso%1").arg(k), 7), k);
        QVERIFY(!map.find(QStringLiteral("stesso10"), 7));
        QVERIFY(!map.find(QStringLiteral("parola"), WordMap<qint32>::hashOf(u"parola")));
        map.insert(words[0], -1); // a new value, not a second entry
        QCOMPARE(*map.find(words[0], WordMap<qint32>::hashOf(words[0])), -1);
        QHash<QString, qint32> all;
        map.forEach([&](QStringView word, qint32 value) { all.insert(word.toString(), value); });
        QCOMPARE(all.size(), words.size() + 10);
        QCOMPARE(all.value(words[5]), 5);
        QCOMPARE(all.value(words.last()), qint32(words.size() - 1));
        QCOMPARE(all.value(QStringLiteral("stesso4")), 4);
        map.removeIf([](QStringView word, qint32) { return word.endsWith(u'x'); });
        for (qsizetype k = 1; k < words.size(); ++k)
            QCOMPARE(map.find(words[k], WordMap<qint32>::hashOf(words[k])) != nullptr,
                     !words[k].endsWith(QLatin1Char('x')));
        QCOMPARE(*map.find(QStringLiteral("stesso3"), 7), 3);
        // The empty word is a word like the others.
        QVERIFY(!map.find(QString(), WordMap<qint32>::hashOf(QString())));
        map.insert(QString(), 42);
        QCOMPARE(*map.find(QString(), WordMap<qint32>::hashOf(QString())), 42);
    }

    // The real dictionary: common errors caught, right words passed, and
    // "perchè" corrected.
    void dictionary_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("known");
        for (const char* w : {"perché", "Italia", "dell'Italia", "l'altro", "un'ora", "L’altro",
                              "po'", "città", "socio-economico", "È", "Perché"})
            QTest::newRow(w) << QString::fromUtf8(w) << true;
        for (const char* w :
             {"perchè", "pò", "qual'è", "perche'", "italia", "capitle", "E'", "Zanfiro"})
            QTest::newRow(w) << QString::fromUtf8(w) << false;
    }
    void dictionary() {
        QFETCH(QString, word);
        QFETCH(bool, known);
        Speller speller({SystemFolder}, personal("none.txt"));
        QVERIFY(speller.available());
        QCOMPARE(speller.isKnown(word), known);
    }

    // A capitalized word asked after its lowercase form gets the answer the
    // dictionary itself gives; a word ignored in lowercase stays unknown
    // with a capital.
    void capitalsAfterLowercase() {
        const QStringList pairs = {"casa",    "Casa",    "roma",    "Roma",    "italia", "Italia",
                                   "perché",  "Perché",  "l'altro", "L'altro", "perchè", "Perchè",
                                   "capitle", "Capitle", "zanfiro", "Zanfiro", "po'",    "Po'"};
        Speller fresh({SystemFolder}, personal("none.txt"));
        Speller speller({SystemFolder}, personal("none.txt"));
        speller.ignoreWord(QStringLiteral("zanfiro"));
        for (const QString& w : pairs) {
            const bool expected = w == QLatin1String("zanfiro") || fresh.isKnown(w);
            QVERIFY2(speller.isKnown(w) == expected, qPrintable(w));
        }
    }

    void suggestions() {
        Speller speller({SystemFolder}, personal("none.txt"));
        QVERIFY(speller.suggestions(QStringLiteral("perchè")).contains(QStringLiteral("perché")));
        QCOMPARE(speller.suggestions(QStringLiteral("pò")).value(0), QStringLiteral("po'"));
        QVERIFY(
            speller.suggestions(QStringLiteral("capitle")).contains(QStringLiteral("capitale")));
    }

    // A word added is known at once, with its elided forms, in every
    // speller that shares the file from then on, and survives a restart.
    void personalList() {
        const QString path = personal("sub/parole.txt");
        Speller speller({SystemFolder}, path);
        QVERIFY(!speller.isKnown(QStringLiteral("Zanfiro")));
        QVERIFY(!speller.isKnown(QStringLiteral("Ozieri")));
        QSignalSpy changed(&speller, &Speller::wordsChanged);
        speller.addWord(QStringLiteral("Zanfiro"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(speller.isKnown(QStringLiteral("Zanfiro")));

        // Another editor adds a word meanwhile: neither loses the other's.
        Speller other({SystemFolder}, path);
        other.addWord(QStringLiteral("Ozieri"));
        speller.addWord(QStringLiteral("Quorvo"));
        QVERIFY(speller.isKnown(QStringLiteral("Ozieri")));

        Speller restarted({SystemFolder}, path);
        for (const char* w : {"Zanfiro", "Ozieri", "Quorvo", "dell'Ozieri"})
            QVERIFY2(restarted.isKnown(QString::fromUtf8(w)), w);
        QCOMPARE(restarted.personalWords(), (QStringList{"Zanfiro", "Ozieri", "Quorvo"}));
        QVERIFY(!restarted.isKnown(QStringLiteral("Zanfro")));

        restarted.ignoreWord(QStringLiteral("Zanfro"));
        QVERIFY(restarted.isKnown(QStringLiteral("Zanfro")));
        QVERIFY(!Speller({SystemFolder}, path).isKnown(QStringLiteral("Zanfro")));
    }

    // A failed write adds nothing and leaves the list on disk as it was.
    void failedWriteAddsNothing() {
        const QString path = personal("failing.txt");
        Speller speller({SystemFolder}, path);
        speller.addWord(QStringLiteral("Zanfiro"));
        const QByteArray before = fileBytes(path);
        FailingFileOps failing(2); // read, then the replacement
        {
            FileOpsOverride override(&failing);
            QVERIFY_THROWS_EXCEPTION(ListError, speller.addWord(QStringLiteral("Ozieri")));
        }
        QVERIFY(failing.failed());
        QVERIFY(!speller.isKnown(QStringLiteral("Ozieri")));
        QCOMPARE(fileBytes(path), before);
    }

    // The answers of one session serve the next without the dictionary, as
    // long as they hold: the same dictionary files, and a word list that
    // kept its words (for unknown words, the very same list).
    void answersKeptForLaterSessions() {
        const QString own = personal("later-own.txt");
        const QString answers = personal("later/ortografia.txt");
        const QStringList words = {"casa", "perchè", "Zanfiro", "dell'Italia", "l’altro"};
        const auto ask = [&](Speller& speller) {
            QString out;
            for (const QString& w : words)
                out += speller.isKnown(w) ? QLatin1Char('+') : QLatin1Char('-');
            return out;
        };

        Speller first({SystemFolder}, own, answers);
        QCOMPARE(ask(first), QStringLiteral("+--++"));
        first.ignoreWord(QStringLiteral("Quorvo")); // for that session only
        first.saveAnswers();

        Speller second({SystemFolder}, own, answers);
        QCOMPARE(ask(second), QStringLiteral("+--++"));
        QCOMPARE(second.lookups(), 0);
        QVERIFY(!second.isKnown(QStringLiteral("Quorvo")));
        QCOMPARE(second.lookups(), 1);

        // Another editor adds a word: the unknown answers are asked again.
        Speller({SystemFolder}, own).addWord(QStringLiteral("Zanfiro"));
        Speller third({SystemFolder}, own, answers);
        QCOMPARE(ask(third), QStringLiteral("+-+++"));
        QCOMPARE(third.lookups(), 2);
        third.saveAnswers();

        // A word taken off the list by hand: nothing kept is used.
        {
            QFile list(own);
            QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        Speller fourth({SystemFolder}, own, answers);
        QCOMPARE(ask(fourth), QStringLiteral("+--++"));
        QCOMPARE(fourth.lookups(), words.size());
        fourth.saveAnswers();

        // Another dictionary: nothing kept is used.
        QTemporaryDir other;
        for (const char* name : {"/it_IT.aff", "/it_IT.dic"})
            QVERIFY(QFile::copy(SystemFolder + QLatin1String(name),
                                other.path() + QLatin1String(name)));
        Speller fifth({other.path()}, own, answers);
        QCOMPARE(ask(fifth), QStringLiteral("+--++"));
        QCOMPARE(fifth.lookups(), words.size());

        // A damaged file is not used, and failing to write is no error.
        {
            QFile damaged(answers);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            damaged.seek(damaged.size() - 3);
            damaged.write("\n?x\n");
        }
        const QByteArray before = fileBytes(answers);
        Speller sixth({SystemFolder}, own, answers);
        QCOMPARE(ask(sixth), QStringLiteral("+--++"));
        QCOMPARE(sixth.lookups(), words.size());
        FailingFileOps failing(1);
        {
            FileOpsOverride override(&failing);
            sixth.saveAnswers();
        }
        QVERIFY(failing.failed());
        QCOMPARE(fileBytes(answers), before);
    }

    void noDictionary() {
        QTemporaryDir empty;
        Speller speller({empty.path()}, personal("none.txt"));
        QVERIFY(!speller.available());
        QVERIFY(speller.isKnown(QStringLiteral("perchè")));
        QVERIFY(speller.suggestions(QStringLiteral("perchè")).isEmpty());
        const ListHealth::Report report = [&] {
            ListHealth::Report r = ListHealth::examine({q("Perchè?")});
            r.spelling = SpellingCheck::run({q("Perchè?")}, speller);
            return r;
        }();
        QVERIFY(report.spelling.checked);
        QVERIFY(!report.spelling.available);
        QVERIFY(report.spelling.words.isEmpty());
    }

    // Each unknown word once, with its occurrences and first questions, the
    // most frequent first; in the exported report after the problems.
    void listCheck() {
        QList<QuestionRecord> list = {
            q("Perchè il cielo è blu?",
              {"Per la luce", "Un pò di tutto", "Chissà", "Perchè sì"}),                  // 1
            q("Chi vinse nel 1990?", {"L'ITALIA", "Zanfiro", "F1", "Nessuno"}),           // 2
            q("Qual'è la capitale dell'Italia?", {"Roma", "Milano", "Torino", "Napoli"}), // 3
        };
        for (int k = 0; k < 6; ++k)
            list.append(q(QStringLiteral("Domanda numero %1 con un pò di testo").arg(k + 1),
                          {"uno", "due", "tre", "quattro"}));
        list.append(q("Un po’ di tutto: pò, un po' meno", {"uno", "due", "tre", "quattro"}));
        Speller speller({SystemFolder}, personal("none.txt"));
        const SpellingReport report = SpellingCheck::run(list, speller);
        QVERIFY(report.available);
        // Each distinct word asked once: "po'" and "po’" are one.
        QSet<QString> distinct;
        for (const QuestionRecord& r : list)
            for (const QString& text :
                 QStringList{r.question} + QStringList(r.answers.begin(), r.answers.end()))
                for (const SpellTokens::Word& w : SpellTokens::words(text))
                    if (w.checked)
                        distinct.insert(SpellTokens::normalized(text.mid(w.start, w.length)));
        QCOMPARE(speller.lookups(), distinct.size());
        QStringList words;
        for (const UnknownWord& u : report.words)
            words.append(u.word);
        const QString found = words.join(", ");
        QCOMPARE(found, QStringLiteral("pò, Perchè, Zanfiro, Qual'è"));
        const UnknownWord& po = report.words[0];
        QCOMPARE(po.count, 8);
        QCOMPARE(po.questions, (QList<qsizetype>{1, 4, 5, 6, 7}));
        QCOMPARE(po.question, list[0].question);
        QCOMPARE(report.words[1].count, 2);
        QCOMPARE(report.words[1].questions, (QList<qsizetype>{1}));

        ListHealth::Report health = ListHealth::examine(list);
        health.spelling = report;
        const QString csv = QString::fromUtf8(ListHealth::reportCsv(health));
        QVERIFY2(csv.contains(QStringLiteral("\n3;Qual'è la capitale dell'Italia?;;Parola "
                                             "sconosciuta «Qual'è»: 1 volta, domanda 3\r\n")),
                 qPrintable(csv));
        QCOMPARE(unknownWordLines(report).value(2),
                 QStringLiteral("Parola sconosciuta «Zanfiro»: 1 volta, domanda 2"));
    }
};

QTEST_GUILESS_MAIN(TestSpelling)
#include "test_spelling.moc"
