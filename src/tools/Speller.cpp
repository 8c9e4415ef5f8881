#include "Speller.h"

#include "FileOps.h"
#include "ListError.h"
#include "SpellTokens.h"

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

} // namespace

Speller::Speller(QObject* parent) : Speller(defaultFolders(), defaultPersonalList(), parent) {}

Speller::Speller(const QStringList& folders, const QString& personalList, QObject* parent)
    : QObject(parent), m_folders(folders), m_personalPath(personalList) {}

Speller::~Speller() = default;

Speller& Speller::shared() {
    static Speller speller;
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

bool Speller::isKnown(QStringView word) {
    if (!load())
        return true;
    const QString w = SpellTokens::normalized(word);
    if (const auto cached = m_known.constFind(w); cached != m_known.constEnd())
        return *cached;
    ++m_lookups;
    bool known = !m_ignored.isEmpty() && m_ignored.contains(w);
    if (!known) {
        bool ok = false;
        const QByteArray bytes = encode(w, &ok);
        // A character the dictionary cannot write is in none of its words.
        known = ok && m_hunspell->spell(bytes.toStdString());
    }
    m_known.insert(w, known);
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
    m_known.clear();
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
