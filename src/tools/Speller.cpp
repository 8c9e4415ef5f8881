#include "Speller.h"

#include "FileOps.h"
#include "ListError.h"
#include "SpellTokens.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <hunspell.hxx>

namespace {

// A dictionary word that takes only the elided articles and prepositions
// ("l'", "dell'", "all'"...) of the Italian dictionary: words added to it
// take them too, so "dell'Adige" passes once "Adige" is added.
const QString ElisionModel = QStringLiteral("Abba");

QStringList splitWords(const QByteArray& bytes) {
    QStringList words;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString w = line.trimmed();
        if (!w.isEmpty() && !w.startsWith(QLatin1Char('#')))
            words.append(w);
    }
    return words;
}

// The dictionary's SET names ("ISO8859-15", "UTF-8") as Qt knows them.
QByteArray codecName(const std::string& set) {
    QByteArray name = QByteArray::fromStdString(set).trimmed();
    if (name.startsWith("ISO8859"))
        name.insert(3, '-');
    return name.isEmpty() ? QByteArray("ISO-8859-1") : name;
}

// Whether the .aff at path has rules on the case of words (a word kept as
// written, a capitalization forbidden): the dictionary then says itself
// whether a capitalized word is right.
bool declaresCaseRules(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith("KEEPCASE") || line.startsWith("FORBIDDENWORD") ||
            line.startsWith("CHECKSHARPS"))
            return true;
    }
    return false;
}

// "Quale", "L'altro": a capital first letter and no other.
bool isCapitalized(QStringView word) {
    if (word.size() < 2 || !word.front().isUpper())
        return false;
    for (const QChar c : word.sliced(1))
        if (c.unicode() < 0x80 ? (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) : c.isUpper())
            return false;
    return true;
}

} // namespace

Speller::Speller(QObject* parent)
    : Speller(defaultFolders(), defaultPersonalList(), defaultAnswers(), parent) {}

Speller::Speller(const QStringList& folders, const QString& personalList, const QString& answers,
                 QObject* parent)
    : QObject(parent), m_folders(folders), m_personalPath(personalList), m_answersPath(answers) {}

Speller::~Speller() = default;

Speller& Speller::shared() {
    static Speller speller;
    static const bool saved = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &speller, &Speller::saveAnswers);
        return true;
    }();
    Q_UNUSED(saved);
    return speller;
}

QStringList Speller::defaultFolders() {
    const QString chosen = qEnvironmentVariable("QUORVO_DICTIONARY_PATH");
    if (!chosen.isNull())
        return chosen.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    QStringList folders;
    // DICPATH is where the dictionary library's own tools look first.
    folders += qEnvironmentVariable("DICPATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    folders += QDir::cleanPath(data) + QStringLiteral("/hunspell");
    for (const QString& base :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        for (const char* sub : {"/hunspell", "/myspell", "/myspell/dicts"})
            folders += QDir::cleanPath(base) + QLatin1String(sub);
    for (const char* fixed : {"/usr/share/hunspell", "/usr/share/myspell",
                              "/usr/share/myspell/dicts", "/usr/local/share/hunspell"})
        folders += QLatin1String(fixed);
    folders.removeDuplicates();
    return folders;
}

QString Speller::defaultPersonalList() {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/quorvo-authoring/parole.txt");
}

QString Speller::defaultAnswers() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache) + QStringLiteral("/quorvo-authoring/ortografia.txt");
}

QString Speller::noDictionaryNote() {
    return QStringLiteral("Controllo ortografico non disponibile: nessun dizionario italiano "
                          "installato (pacchetto hunspell-it).");
}

bool Speller::load() {
    if (m_loaded)
        return bool(m_hunspell);
    m_loaded = true;
    for (const QString& folder : m_folders) {
        const QDir dir(folder);
        QStringList names{QStringLiteral("it_IT.aff")};
        names +=
            dir.entryList({QStringLiteral("it_*.aff")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names) {
            const QString aff = dir.filePath(name);
            const QString dic = aff.chopped(4) + QStringLiteral(".dic");
            if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
                continue;
            auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                       QFile::encodeName(dic).constData());
            // Words go to the dictionary in the encoding its SET line names.
            const QByteArray set = codecName(hunspell->get_dict_encoding());
            QStringEncoder encoder(set.constData());
            QStringDecoder decoder(set.constData());
            if (!encoder.isValid() || !decoder.isValid())
                continue;
            m_hunspell = std::move(hunspell);
            m_encoder = std::move(encoder);
            m_decoder = std::move(decoder);
            m_affPath = aff;
            m_capitalFromLower = !declaresCaseRules(aff);
            bool ok = false;
            const QByteArray model = encode(ElisionModel, &ok);
            if (ok && m_hunspell->spell(model.toStdString()))
                m_model = ElisionModel;
            if (QFileInfo::exists(m_personalPath)) {
                try {
                    m_personal = splitWords(FileOps::current().readAll(m_personalPath));
                } catch (const ListError&) {
                    // An unreadable list leaves only the dictionary.
                }
            }
            for (const QString& w : std::as_const(m_personal))
                teach(w);
            return true;
        }
    }
    return false;
}

bool Speller::available() {
    return load();
}

QString Speller::dictionaryPath() {
    load();
    return m_affPath;
}

QByteArray Speller::encode(const QString& word, bool* ok) {
    QByteArray bytes = m_encoder.encode(word);
    *ok = !m_encoder.hasError();
    m_encoder.resetState();
    return bytes;
}

void Speller::teach(const QString& word) {
    bool ok = false;
    const QByteArray bytes = encode(word, &ok);
    if (!ok)
        return;
    if (!m_model.isEmpty()) {
        bool modelOk = false;
        m_hunspell->add_with_affix(bytes.toStdString(), encode(m_model, &modelOk).toStdString());
    } else {
        m_hunspell->add(bytes.toStdString());
    }
}

bool Speller::isKnown(QStringView word, bool normal) {
    if ((!m_loaded && !load()) || !m_hunspell)
        return true;
    if (!m_answersLoaded)
        loadAnswers();
    // Most words are asked as they stand, without a copy.
    QString normalForm;
    if (!normal)
        normalForm = SpellTokens::normalized(word);
    const QStringView w = normal ? word : QStringView(normalForm);
    const quint32 hash = WordMap<bool>::hashOf(w);
    if (const bool* known = std::as_const(m_known).find(w, hash))
        return *known;
    return ask(w, hash);
}

bool Speller::ask(QStringView word, quint32 hash) {
    ++m_lookups;
    // "Quale" is right wherever "quale" is: the dictionary's own rule for a
    // word with only its first letter a capital. When "quale" was answered
    // already, that answer does; otherwise the dictionary is asked as usual
    // (it knows "Roma" and not "roma").
    if (m_capitalFromLower && isCapitalized(word)) {
        QString lower = word.toString();
        lower[0] = lower[0].toLower();
        const bool* known = std::as_const(m_known).find(lower, WordMap<bool>::hashOf(lower));
        if (known && *known && !m_ignored.contains(lower)) {
            m_known.insert(word, hash, true);
            return true;
        }
    }
    bool ok = false;
    const QByteArray bytes = encode(word.toString(), &ok);
    // A character the dictionary cannot write is in none of its words.
    const bool known = ok && m_hunspell->spell(bytes.toStdString());
    m_known.insert(word, hash, known);
    return known;
}

QStringList Speller::suggestions(QStringView word, int max) {
    QStringList out;
    if (!load())
        return out;
    const QString w = SpellTokens::normalized(word);
    // Truncations the dictionary does not offer: "pò" is "po'".
    if (w.endsWith(QChar(0xF2)) && w.size() > 1) {
        const QString truncated = w.chopped(1) + QStringLiteral("o'");
        if (isKnown(truncated))
            out.append(truncated);
    }
    bool ok = false;
    const QByteArray bytes = encode(w, &ok);
    if (!ok)
        return out;
    for (const std::string& s : m_hunspell->suggest(bytes.toStdString())) {
        const QString suggestion = m_decoder.decode(QByteArrayView(s.data(), qsizetype(s.size())));
        m_decoder.resetState();
        if (!out.contains(suggestion))
            out.append(suggestion);
        if (out.size() >= max)
            break;
    }
    return out;
}

void Speller::addWord(const QString& word) {
    const QString w = SpellTokens::normalized(word).trimmed();
    if (w.isEmpty())
        return;
    // Another editor may have added words since this one read the list: the
    // list on disk is read again and the word added to it.
    QStringList onDisk;
    if (QFileInfo::exists(m_personalPath))
        onDisk = splitWords(FileOps::current().readAll(m_personalPath));
    if (!onDisk.contains(w)) {
        onDisk.append(w);
        const QString folder = QFileInfo(m_personalPath).absolutePath();
        if (!QDir().mkpath(folder))
            throw ListError(QStringLiteral("Impossibile creare la cartella «%1».").arg(folder));
        FileOps::current().replaceAtomically(
            m_personalPath, (onDisk.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    for (const QString& other : std::as_const(onDisk))
        if (!m_personal.contains(other)) {
            m_personal.append(other);
            if (m_loaded && m_hunspell)
                teach(other);
        }
    // A word list that grows makes no known word unknown.
    m_known.removeIf([](QStringView, bool known) { return !known; });
    Q_EMIT wordsChanged();
}

void Speller::ignoreWord(const QString& word) {
    const QString w = SpellTokens::normalized(word);
    m_ignored.insert(w);
    m_known.insert(w, true);
    Q_EMIT wordsChanged();
}

QStringList Speller::personalWords() const {
    return m_personal;
}

// The answers file: a first line naming the dictionary files, the words of
// the user's list they were given with, then one answer a line, "+word" for
// a known word and "-word" for an unknown one.
//
//   quorvo-ortografia 1<TAB><.aff path><TAB><size><TAB><time><TAB><.dic size><TAB><time>
//   personali<TAB>2
//   Zanfiro
//   Ozieri
//   +casa
//   -perchè

namespace {

const QString AnswersMagic = QStringLiteral("quorvo-ortografia 1");
constexpr qsizetype MostAnswers = 1000000;

} // namespace

QString Speller::dictionaryStamp() const {
    QStringList parts{AnswersMagic};
    for (const QString& path : {m_affPath, m_affPath.chopped(4) + QStringLiteral(".dic")}) {
        const QFileInfo file(path);
        if (parts.size() == 1)
            parts.append(file.absoluteFilePath());
        parts.append(QString::number(file.size()));
        parts.append(QString::number(file.lastModified().toMSecsSinceEpoch()));
    }
    return parts.join(QLatin1Char('\t'));
}

void Speller::loadAnswers() {
    m_answersLoaded = true;
    if (m_answersPath.isEmpty() || !QFileInfo::exists(m_answersPath))
        return;
    QString text;
    try {
        text = QString::fromUtf8(FileOps::current().readAll(m_answersPath));
    } catch (const ListError&) {
        return; // the dictionary answers instead
    }
    const QStringView all(text);
    qsizetype at = 0;
    const auto line = [&](QStringView& out) {
        if (at >= all.size())
            return false;
        qsizetype end = all.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = all.size();
        out = all.mid(at, end - at);
        at = end + 1;
        return true;
    };
    QStringView l;
    if (!line(l) || l != dictionaryStamp())
        return;
    if (!line(l) || !l.startsWith(QLatin1String("personali\t")))
        return;
    bool ok = false;
    const qsizetype count = l.mid(10).toLongLong(&ok);
    if (!ok || count < 0)
        return;
    // Answers given with words that are no longer in the list may be wrong;
    // unknown ones are right only with the very same list.
    QSet<QString> now(m_personal.cbegin(), m_personal.cend());
    for (qsizetype k = 0; k < count; ++k)
        if (!line(l) || !now.contains(l.toString()))
            return;
    const bool unknownHold = count == now.size();
    WordMap<bool> answers;
    answers.reserve(all.count(QLatin1Char('\n')));
    while (line(l)) {
        if (l.size() < 2 || (l[0] != QLatin1Char('+') && l[0] != QLatin1Char('-')))
            return; // not written by this program: none of it is used
        const bool known = l[0] == QLatin1Char('+');
        if (known || unknownHold)
            answers.insert(l.mid(1), known);
    }
    // Those of this session over them: they may be newer.
    m_known.forEach([&](QStringView word, bool known) { answers.insert(word, known); });
    m_known = std::move(answers);
    m_answersSaved = m_lookups;
}

void Speller::saveAnswers() {
    if (m_answersPath.isEmpty() || !m_loaded || !m_hunspell || m_lookups == m_answersSaved)
        return;
    QString text = dictionaryStamp();
    text += QStringLiteral("\npersonali\t%1\n").arg(m_personal.size());
    for (const QString& w : std::as_const(m_personal))
        text += w + QLatin1Char('\n');
    qsizetype written = 0;
    m_known.forEach([&](QStringView word, bool known) {
        if (written >= MostAnswers ||
            (!m_ignored.isEmpty() &&
             m_ignored.contains(
                 QString::fromRawData(reinterpret_cast<const QChar*>(word.utf16()), word.size()))))
            return;
        text += known ? QLatin1Char('+') : QLatin1Char('-');
        text += word;
        text += QLatin1Char('\n');
        ++written;
    });
    try {
        const QString folder = QFileInfo(m_answersPath).absolutePath();
        if (!QDir().mkpath(folder))
            return;
        FileOps::current().replaceAtomically(m_answersPath, text.toUtf8());
        m_answersSaved = m_lookups;
    } catch (const ListError&) {
        // Asked again next time.
    }
}
