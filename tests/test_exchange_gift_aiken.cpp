// GIFT and Aiken as other tools and people write them: format markers, HTML,
// weights and the other kinds of question, Aiken without blank lines, with
// CR line ends or tabs; and our GIFT export, which must read back as the
// same questions here and keep its texts from being taken for markers.
#include "AikenFormat.h"
#include "GiftFormat.h"
#include "QuestionCheck.h"
#include "TestLists.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using TestLists::q;

// A question as one line, "question | a | b | c | d | correct", for tables
// and for messages that show where two lists differ.
QString line(const QuestionRecord& r) {
    // Needs at least four answers. For example, the record ("Altra?", a, b, c, d, correct 1)
    // becomes "Altra? | a | b | c | d | 1".
    return QStringList{r.question,   r.answers[0], r.answers[1],
                       r.answers[2], r.answers[3], QString::number(r.correct)}
        .join(QStringLiteral(" | "));
}

// One line per record, in order, so a QCOMPARE of two lists shows the first question where they
// differ.
QStringList lines(const QList<QuestionRecord>& records) {
    QStringList out;
    for (const QuestionRecord& r : records)
        out.append(line(r));
    return out;
}

// A random text of up to maxSize characters from pieces that GIFT readers
// take each in their own way.
QString randomText(QRandomGenerator& random, qsizetype maxSize) {
    // Pieces that GIFT readers treat specially: answer marks, weights, format markers, escapes,
    // category and comment starts, entities, tags, quotes and a no-break space. Plain words are
    // mixed in.
    static const QStringList pieces{
        "~",      "=",          "#",         "{",       "}",          ":",        "::",   "\\",
        "\\n",    "[html]",     "[HTML]",    "[plain]", "[markdown]", "[moodle]", "%50%", "%-100%",
        "%",      "$CATEGORY:", "$CATEGORY", "//",      "/",          "->",       " ",    "  ",
        "\u00A0", "&amp;",      "&lt;b&gt;", "<br>",    "\"",         "'",        "è",    "€",
        "T",      "F",          "parola ",   "[",       "]",          "<p>"};
    QString text;
    // n runs from 0 to maxSize inclusive. Pieces are added while the text is shorter than n, so n
    // = 0 gives an empty text and the last piece can end past n.
    const int n = random.bounded(int(maxSize) + 1);
    while (text.size() < n)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

} // namespace

class TestExchangeGiftAiken : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void giftMarkersAndHtml_data() {
        QTest::addColumn<QByteArray>("gift");
        QTest::addColumn<QStringList>("question"); // the question, then its four answers
        // Every row ends with these answers, so each expects a, b, c, d with the first one
        // correct.
        const QByteArray answers = " {=a ~b ~c ~d}\n";
        const auto row = [&](const char* name, const QByteArray& text, const QStringList& texts) {
            QTest::newRow(name) << text << texts;
        };
        // [html] drops its tags, [markdown] keeps its asterisks as text, [plain] keeps tags and
        // [moodle] is only dropped.
        row("[html]", "[html]<p>Qual è la <b>capitale</b>?</p>" + answers,
            {"Qual è la capitale?", "a", "b", "c", "d"});
        row("[markdown]", "[markdown]Chi ha scritto **Inferno**?" + answers,
            {"Chi ha scritto **Inferno**?", "a", "b", "c", "d"});
        row("[plain] keeps tags", "[plain]<b>Grassetto</b> o no?" + answers,
            {"<b>Grassetto</b> o no?", "a", "b", "c", "d"});
        row("[moodle]", "[moodle]Domanda qualsiasi" + answers,
            {"Domanda qualsiasi", "a", "b", "c", "d"});
        // The marker is still found after a ::title::, and &agrave; is decoded to "à".
        row("after a title", "::Titolo:: [html]Citt&agrave;?" + answers,
            {"Città?", "a", "b", "c", "d"});
        row("marker not at the start", "La [html] <b>resta</b>" + answers,
            {"La [html] <b>resta</b>", "a", "b", "c", "d"});
        // Each answer after = or ~ can carry its own marker, which applies to that answer alone.
        row("markers in answers",
            "D? {=[html]<i>Roma</i> ~[markdown]*Milano* ~[plain]<b>Napoli</b> ~[moodle]Torino}\n",
            {"D?", "Roma", "*Milano*", "<b>Napoli</b>", "Torino"});
        // Named, decimal and hex (x or X) references are decoded, &nbsp; stays U+00A0, and &quot;
        // gives a quote that ends up as two apostrophes.
        row("entities",
            "[html]&amp; &lt;b&gt; &quot;x&quot; &#233;&#xE8;&#X20ac; &euro;&nbsp;!" + answers,
            {"& <b> ''x'' éè€ €\u00A0!", "a", "b", "c", "d"});
        // As the HTML standard has browsers do, references 128 to 159 are read as Windows-1252:
        // 150 gives "–" and 128 gives "€".
        row("numeric references 128 to 159 as a browser reads them",
            "[html]&#150; &#128;" + answers, {"– €", "a", "b", "c", "d"});
        row("unknown or unclosed entities stay", "[html]&foo; &amp &#x;" + answers,
            {"&foo; &amp &#x;", "a", "b", "c", "d"});
        // <br> in any form, source line breaks, indentation, the GIFT "\n" escape and <p> each
        // collapse to a single space; the closing </p> leaves nothing.
        row("<br> and spaces of the source",
            "[html]Prima<br />seconda<BR>terza\n   riga\\n<p>fine</p>" + answers,
            {"Prima seconda terza riga fine", "a", "b", "c", "d"});
        row("a lone < is text", "[html]3 < 5 e 5 > 3 <" + answers,
            {"3 < 5 e 5 > 3 <", "a", "b", "c", "d"});
        // Comment, script and style contents are dropped whole. The style's braces are escaped as
        // \{ \} so that GIFT does not take them for the answer block.
        row("comments and scripts",
            "[html]A<!-- nascosto -->B<script>alert(1)</script>C<style>p\\{\\}</style>D" + answers,
            {"ABCD", "a", "b", "c", "d"});
        // \= and \: are GIFT escapes inside the link's attribute. The link text is kept and <br />
        // becomes a space.
        row("a published sample",
            "::Saluto::[html]<a href\\=''http\\://example.org/ciao.mp3''>Listen to this "
            "greeting\\:</a><br />What language is it?{=Italian ~French ~German ~Spanish}\n",
            {"Listen to this greeting: What language is it?", "Italian", "French", "German",
             "Spanish"});
    }

    // Markers are dropped; [html] texts read as the plain text a browser
    // shows; the texts then pass the usual checks (quotes made apostrophes).
    void giftMarkersAndHtml() {
        QFETCH(QByteArray, gift);
        QFETCH(QStringList, question);
        // Default difficulty 5, since these texts carry no difficulty comment.
        const ImportReport report = GiftFormat::read(gift, 5);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        QCOMPARE(report.questions.size(), 1);
        const QuestionRecord& r = report.questions[0];
        QCOMPARE((QStringList{r.question, r.answers[0], r.answers[1], r.answers[2], r.answers[3]}),
                 question);
        QCOMPARE(r.correct, 1);
    }

    // The question is named by its title when it has one, otherwise by its first words in «»,
    // followed by its kind in parentheses.
    void giftRefusalsNameTheQuestion_data() {
        QTest::addColumn<QByteArray>("gift");
        QTest::addColumn<QStringList>("said"); // parts of the reason
        // Weights shared by wrong answers (~%50%) count as partial credit. The next two rows show
        // a weight is refused even on the = answer or after spaces.
        QTest::newRow("partial credit")
            << QByteArray("::Capitali:: Qual è la capitale? {~%50%Roma ~%50%Milano ~Napoli "
                          "~Torino}\n")
            << QStringList{"La domanda «Capitali»", "punteggio parziale («%50%»)"};
        QTest::newRow("a weight on the correct answer")
            << QByteArray("Quale città? {=%100%Roma ~Milano ~Napoli ~Torino}\n")
            << QStringList{"«Quale città?»", "«%100%»"};
        QTest::newRow("a negative weight after spaces")
            << QByteArray("Quale città? {=Roma ~  %-33.3%Milano ~Napoli ~Torino}\n")
            << QStringList{"«Quale città?»", "«%-33.3%»"};
        QTest::newRow("true/false by its title")
            << QByteArray("::Vero o falso::Roma è in Italia.{T}\n")
            << QStringList{"La domanda «Vero o falso» (tipo: vero/falso)",
                           "servono esattamente quattro risposte"};
        // With no title, the name is the text's first words followed by "…".
        QTest::newRow("true/false by its first words")
            << QByteArray("Il sole è una stella di tipo G che brilla da miliardi di anni.{TRUE#"
                          "giusto}\n")
            << QStringList{"La domanda «Il sole è una stella di tipo G…» (tipo: vero/falso)"};
        QTest::newRow("false") << QByteArray("Roma è in Francia. {F}\n")
                               << QStringList{"(tipo: vero/falso)"};
        // Several = answers and no ~ one make a short-answer question; "->" makes matching, "#"
        // numeric and empty braces an essay.
        QTest::newRow("short answer")
            << QByteArray("Chi ha scritto la Divina Commedia?{=Dante =Dante Alighieri}\n")
            << QStringList{"«Chi ha scritto la Divina Commedia?» (tipo: risposta breve)"};
        QTest::newRow("matching")
            << QByteArray("::Abbina::Abbina le capitali.{\n=Italia -> Roma\n=Francia -> Parigi\n"
                          "=Spagna -> Madrid\n}\n")
            << QStringList{"«Abbina» (tipo: corrispondenza)"};
        QTest::newRow("numeric") << QByteArray("Quanto fa 2+2?{#4}\n")
                                 << QStringList{"(tipo: numerica)"};
        QTest::newRow("essay") << QByteArray("Racconta le tue vacanze.{}\n")
                               << QStringList{"(tipo: saggio/aperta)"};
        // A text with no braces is refused for its missing answers and also named as a
        // description.
        QTest::newRow("description")
            << QByteArray("Solo un testo senza risposte.\n\n")
            << QStringList{"Mancano le risposte tra parentesi graffe",
                           "la domanda «Solo un testo senza risposte.» (tipo: descrizione)"};
        // Text after the braces makes a missing-word question; the name uses only the text before
        // them.
        QTest::newRow("missing word")
            << QByteArray(
                   "Dante scrisse la {~Gerusalemme =Commedia ~Eneide ~Odissea} in volgare.\n")
            << QStringList{"«Dante scrisse la» (tipo: parola mancante)"};
        QTest::newRow("three answers")
            << QByteArray("Quale? {=a ~b ~c}\n")
            << QStringList{"«Quale?» (tipo: scelta multipla) ha 3 risposte"};
        QTest::newRow("none correct") << QByteArray("Quale? {~a ~b ~c ~d}\n")
                                      << QStringList{"non ha nessuna risposta segnata con «=»"};
        // The name comes from the text read as HTML, without <p>. A single word too long to be cut
        // at a space is cut to 50 characters, then "…".
        QTest::newRow("a long word cut, an [html] name")
            << QByteArray("[html]<p>Supercalifragilistichespiralidoso" + QByteArray(30, 'o') +
                          "</p>{T}\n")
            << QStringList{"«" + ("Supercalifragilistichespiralidoso" + QString(30, 'o')).left(50) +
                           "…»"};
        QTest::newRow("no text") << QByteArray("{T}\n")
                                 << QStringList{"La domanda senza testo (tipo: vero/falso)"};
    }

    void giftRefusalsNameTheQuestion() {
        QFETCH(QByteArray, gift);
        QFETCH(QStringList, said);
        // A good question after the refused one is still read.
        const ImportReport report = GiftFormat::read(gift + "\nBuona? {=a ~b ~c ~d}\n", 5);
        QCOMPARE(report.refused.size(), 1);
        // The refused question starts on the file's first line, even when it runs over several
        // lines, as matching does.
        QCOMPARE(report.refused[0].row, 1);
        for (const QString& part : said)
            QVERIFY2(report.refused[0].reason.contains(part), qPrintable(report.refused[0].reason));
        QCOMPARE(report.questions.size(), 1);
        QCOMPARE(report.questions[0].question, "Buona?");
    }

    // Neither a comment nor a default: the message says how to give one;
    // a comment with a wrong number gets the check's own message.
    void giftMissingDifficulty() {
        const ImportReport report = GiftFormat::read("::Senza:: Qual è? {=a ~b ~c ~d}\n\n"
                                                     "// difficoltà: 16\nE questa? {=a ~b ~c ~d}\n",
                                                     0);
        QCOMPARE(report.questions.size(), 0);
        QCOMPARE(report.refusedLines(),
                 (QStringList{"Riga 1, Difficoltà: La domanda «Senza» non ha una difficoltà: "
                              "indicarla con --difficulty N sulla riga di comando o con una riga "
                              "«// difficoltà: N» prima della domanda.",
                              "Riga 4, Difficoltà: In questo campo devi inserire un numero da 1 "
                              "a 15, corrispondente alla difficoltà della domanda."}));
    }

    void aikenAsOthersWriteIt_data() {
        QTest::addColumn<QByteArray>("aiken");
        QTest::addColumn<QStringList>("questions");
        // The two questions the noBlank text and its variants must give, written by line(); the
        // second uses "A)" marks and its answer B gives 2.
        const QStringList two{"Qual è la capitale? | Roma | Milano | Napoli | Torino | 1",
                              "Quanti sono i re di Roma? | 5 | 7 | 8 | 12 | 2"};
        const QByteArray noBlank = "Qual è la capitale?\nA. Roma\nB. Milano\nC. Napoli\nD. Torino\n"
                                   "ANSWER: A\nQuanti sono i re di Roma?\nA) 5\nB) 7\nC) 8\nD) "
                                   "12\nANSWER: B\n";
        QTest::newRow("no blank line between questions") << noBlank << two;
        // Only CR ends lines here, so the text is one line for any reader that looks for LF.
        QTest::newRow("CR line ends") << QByteArray(noBlank).replace('\n', '\r') << two;
        QTest::newRow("CR LF line ends, no final one")
            << QByteArray(noBlank).replace("\n", "\r\n").chopped(2) << two;
        // Blank lines between the questions are added first, then every LF is turned into CR.
        QTest::newRow("CR line ends and blank lines")
            << QByteArray(noBlank).replace("ANSWER: A\n", "ANSWER: A\n\n\n").replace('\n', '\r')
            << two;
        QTest::newRow("a tab after the mark")
            << QByteArray(noBlank).replace("A. ", "A.\t").replace("B) ", "B)\t") << two;
        QTest::newRow("spaces and tabs after the mark")
            << QByteArray(noBlank).replace("C. ", "C. \t ") << two;
        // Only the first space after a mark is taken. The rest, and a trailing space, stay in the
        // answer: "C. c " gives "c ", shown as "c  |".
        QTest::newRow("our own spaces stay text")
            << QByteArray("D?\nA.  due spazi\nB.   tre\nC. c \nD. d\nANSWER: D\n")
            << QStringList{"D? |  due spazi |   tre | c  | d | 4"};
        // The first line reads like an ANSWER line but opens a question, so it becomes the text;
        // ANSWER: C gives 3.
        QTest::newRow("a question line that reads like an answer line")
            << QByteArray("ANSWER: A\nA. a\nB. b\nC. c\nD. d\nANSWER: C\nAltra?\nA. a\nB. b\n"
                          "C. c\nD. d\nANSWER: A\n")
            << QStringList{"ANSWER: A | a | b | c | d | 3", "Altra? | a | b | c | d | 1"};
    }

    void aikenAsOthersWriteIt() {
        QFETCH(QByteArray, aiken);
        QFETCH(QStringList, questions);
        // Default difficulty 4, since Aiken has no way to give one.
        const ImportReport report = AikenFormat::read(aiken, 4);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        QCOMPARE(lines(report.questions), questions);
    }

    // A question without its ANSWER line, others after it without a blank
    // line: refused, never read as another question's answers.
    void aikenMissingAnswerLine() {
        // "Prima?" has no ANSWER line, and "Seconda?" follows with no blank line between them. The
        // expected result is one refusal at row 1, with only "Terza?" read, so Seconda's answers
        // and ANSWER: B are not given to Prima.
        const ImportReport report =
            AikenFormat::read("Prima?\nA. a\nB. b\nC. c\nD. d\nSeconda?\nA. e\nB. f\nC. g\nD. "
                              "h\nANSWER: B\n\nTerza?\nA. a\nB. b\nC. c\nD. d\nANSWER: C\n",
                              4);
        QCOMPARE(report.refused.size(), 1);
        QCOMPARE(report.refused[0].row, 1);
        QCOMPARE(lines(report.questions), QStringList{"Terza? | a | b | c | d | 3"});
    }

    void giftExportProtectsTheStart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answer");
        // Each row gives the text, whether it is the first answer or the question, and the exact
        // line it must appear on.
        QTest::addColumn<QByteArray>("written"); // the line the text is written on
        // An answer's weight, even after spaces, and any marker at an answer's start get "[plain]"
        // after the "=".
        QTest::newRow("weight") << "%50%" << true << QByteArray("=[plain]%50%");
        QTest::newRow("negative weight after spaces")
            << "  %-25%x" << true << QByteArray("=[plain]  %-25%x");
        QTest::newRow("marker in an answer")
            << " [markdown]y" << true << QByteArray("=[plain] [markdown]y");
        // The reader drops only the first marker, so "[plain]" written after one is read back as
        // text.
        QTest::newRow("[plain] itself") << "[plain]" << true << QByteArray("=[plain][plain]");
        QTest::newRow("[html] question")
            << "[html]<b>x</b>" << false << QByteArray("[plain][html]<b>x</b>");
        QTest::newRow("marker in capitals")
            << "[Moodle] x" << false << QByteArray("[plain][Moodle] x");
        // A category start gets [plain] and its colon escaped.
        QTest::newRow("category") << "$CATEGORY: x" << false << QByteArray("[plain]$CATEGORY\\: x");
        QTest::newRow("comment") << " // x" << false << QByteArray("[plain] // x");
        QTest::newRow("spaces alone") << "   " << false << QByteArray("[plain]   ");
        QTest::newRow("no-break space alone") << "\u00A0" << false << QByteArray("[plain]\xC2\xA0");
        // What no reader takes for anything else is written as it is.
        QTest::newRow("weight in a question")
            << "%50% degli italiani" << false << QByteArray("%50% degli italiani");
        QTest::newRow("bracket") << "[1] primo" << false << QByteArray("[1] primo");
        // An answer of spaces alone is written without [plain], unlike a question of spaces alone.
        QTest::newRow("spaces in an answer") << "   " << true << QByteArray("=   ");
        // Each colon is escaped, so the text cannot be read as a ::title::.
        QTest::newRow("title") << "::a:: b" << false << QByteArray("\\:\\:a\\:\\: b");
    }

    // The text is written after "[plain]" where a reader would take its
    // start for something else, and reads back as itself.
    void giftExportProtectsTheStart() {
        QFETCH(QString, text);
        QFETCH(bool, answer);
        QFETCH(QByteArray, written);
        // Correct answer 1, difficulty 3.
        const QuestionRecord r = answer ? q("Domanda", {text, "b", "c", "d"}, 1, 3)
                                        : q(text, {"a", "b", "c", "d"}, 1, 3);
        const QByteArray gift = GiftFormat::write({&r, 1});
        // The line must stand whole between two line ends, so nothing else is written before or
        // after it.
        QVERIFY2(gift.contains("\n" + written + "\n"), gift.constData());
        // Default 0, so the difficulty can come only from the written file.
        const ImportReport report = GiftFormat::read(gift, 0);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        QCOMPARE(lines(report.questions), lines({r}));
    }

    // Every question the checks accept, exported and imported again, is the
    // same question: random texts full of what GIFT readers look for.
    void giftRoundTripOfAcceptedQuestions() {
        // A new seed on each run, printed in every failure message so the run can be repeated.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        QList<QuestionRecord> accepted;
        while (accepted.size() < 3000) {
            // Correct answer 1 to 4 and difficulty 1 to 15, the upper bounds being exclusive; the
            // answers are filled in just below.
            QuestionRecord r = q(randomText(random, 60), {}, int(random.bounded(1, 5)),
                                 int(random.bounded(1, 16)));
            for (QString& a : r.answers)
                a = randomText(random, QuestionCheck::MaxAnswerLength);
            // As a list holds it: what Salva or an import stores, and which
            // the checks accept as it is.
            const QuestionCheck::Result stored = QuestionCheck::prepare(r);
            // Only records that prepare accepts are kept, and of those only ones that a second
            // prepare accepts and leaves unchanged. The record kept is the prepared one.
            if (stored.accepted() && QuestionCheck::prepare(stored.record).accepted() &&
                QuestionCheck::prepare(stored.record).record == stored.record)
                accepted.append(stored.record);
        }
        // All records go into one file, read back with default 0, so each difficulty has to travel
        // in the export.
        const QByteArray gift = GiftFormat::write(accepted);
        const ImportReport report = GiftFormat::read(gift, 0);
        QVERIFY2(
            report.allAccepted(),
            qPrintable(
                QStringLiteral("seed %1: %2").arg(seed).arg(report.refusedLines().join('\n'))));
        QCOMPARE(report.questions.size(), accepted.size());
        // Questions are compared in order, so the export must keep the list's order.
        for (qsizetype k = 0; k < accepted.size(); ++k)
            QVERIFY2(report.questions[k] == accepted[k],
                     qPrintable(QStringLiteral("seed %1, question %2: «%3» read as «%4»")
                                    .arg(seed)
                                    .arg(k)
                                    .arg(line(accepted[k]), line(report.questions[k]))));
    }
};

QTEST_GUILESS_MAIN(TestExchangeGiftAiken)
#include "test_exchange_gift_aiken.moc"
