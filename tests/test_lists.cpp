// The list library: the cipher, Windows-1252, the list text, the working copy,
// scratch directories and the atomic replacement of a list file.

#include "Cp1252.h"
#include "FailingFileOps.h"
#include "FieldValue.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListText.h"
#include "OpenSslRc4.h"
#include "QuestionRecord.h"
#include "RecordTexts.h"
#include "ScratchDir.h"
#include "TestLists.h"
#include "modCrypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Registers the record type with Qt's meta-type system, so data columns declared as
// QuestionRecord, and QFETCH of them, can carry records through the QVariant that QtTest stores
// per row.
Q_DECLARE_METATYPE(QuestionRecord)

namespace {

// Builds the record that a data row expects a read to give: the question, the four answers in
// order, and the correct-answer and difficulty numbers as doubles.
QuestionRecord makeRecord(const QString& question, const QString& a1, const QString& a2,
                          const QString& a3, const QString& a4, double correct, double difficulty) {
    QuestionRecord r;
    r.question = question;
    // The answers sit at indices 0 to 3 and stand for answers 1 to 4 of the text, which is why
    // writerRefuses maps field k to answers[k - 1].
    r.answers = {a1, a2, a3, a4};
    r.correct = correct;
    r.difficulty = difficulty;
    return r;
}

// Prints each record on a line of its own for failure messages, fields between bars. The numbers
// get 17 significant digits, so two doubles that differ only in the last bit still print
// differently.
QString dump(const QList<QuestionRecord>& records) {
    QStringList lines;
    for (const QuestionRecord& r : records)
        lines.append(QStringLiteral("[%1|%2|%3|%4|%5|%6|%7]")
                         .arg(r.question, r.answers[0], r.answers[1], r.answers[2], r.answers[3])
                         .arg(r.correct, 0, 'g', 17)
                         .arg(r.difficulty, 0, 'g', 17));
    return lines.join(QLatin1Char('\n'));
}

// QCOMPARE of two record lists could not show their contents, so this compares with == and prints
// both lists through dump on failure. Each argument appears twice, so an expression such as a
// parse call is evaluated a second time when the message is built.
#define COMPARE_RECORDS(actual, expected)                                                          \
    QVERIFY2(                                                                                      \
        (actual) == (expected),                                                                    \
        qPrintable(QStringLiteral("read:\n%1\nexpected:\n%2").arg(dump(actual), dump(expected))))

// The same seed always gives the same bytes, so a failing row can be repeated. Callers vary the
// seed between rows, such as size + 11 in convertToWorkingCopy.
QByteArray randomBytes(qsizetype n, quint32 seed) {
    // The bytes are left uninitialized because the loop below overwrites every one of them.
    QByteArray data(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char& c : data)
        c = char(gen.bounded(256));
    return data;
}

// Record index of the list at path, read as the commands read it; throws
// ListError when the list has no such record.
QuestionRecord readUpTo(const ScratchDir& scratch, const QString& path, qsizetype index) {
    const QList<QuestionRecord> records = ListFile::read(scratch, path);
    // The index counts from 0 but the message counts from 1. Asking for index 40 of a 40-record
    // list reports "no record 41".
    if (index >= records.size())
        throw ListError(QStringLiteral("no record %1").arg(index + 1));
    return records.at(index);
}

QByteArray encodeCp1252(const QString& text) {
    // One output byte for each UTF-16 unit of the text. Every character that encodes is a single
    // unit and a single byte, and the tests expect encodeInto to throw ListError for anything
    // else.
    QByteArray out(text.size(), Qt::Uninitialized);
    Cp1252::encodeInto(out.data(), text);
    return out;
}

// The data is taken by value and enciphered in place, so the caller's array stays as it was.
// emptyKeyContinuesKeystream expects an empty key to continue the keystream of the last keyed call
// rather than start a new one.
QByteArray ourRc4(QByteArrayView key, QByteArray data) {
    modCrypt::CryptBytes(data, key);
    return data;
}

// lstat reports a symbolic link's own mode, not its target's. The result keeps only the permission
// bits, so it compares directly with 0600 or 0700, and a missing path gives -1, which matches
// neither.
int fileMode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// A device that hands out its text a few bytes at a time, so that the
// streaming reader meets every field, quote and line end split across reads.
class ChunkedDevice : public QIODevice {
public:
    // Opening the device unbuffered stops QIODevice from reading ahead in larger blocks. Each
    // readData call then hands out at most m_chunk bytes, so a chunk of 1 splits every quote and
    // line end.
    ChunkedDevice(QByteArray text, qint64 chunk) : m_text(std::move(text)), m_chunk(chunk) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // As a sequential device the reader can neither seek nor ask for the size, and it must learn
    // of the end from a read that returns 0.
    bool isSequential() const override { return true; }
    int reads() const { return m_reads; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Takes the least of the request, the chunk and what remains. A 10-byte text with chunk 3
        // is handed out as 3, 3, 3 and 1 bytes, then 0.
        const qint64 n = std::min({maxSize, m_chunk, qint64(m_text.size()) - m_pos});
        if (n <= 0)
            return 0;
        memcpy(data, m_text.constData() + m_pos, size_t(n));
        m_pos += n;
        // Only reads that returned data are counted, so the final read of 0 at the end is not.
        ++m_reads;
        return n;
    }
    // The device is read-only, so any write is refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_text;
    qint64 m_chunk;
    qint64 m_pos = 0;
    int m_reads = 0;
};

// Drives a RecordReader over the device until it reports the end. A ListError at any point becomes
// nullopt, so the broken-list checks can tell a refusal from a shorter list.
std::optional<QList<QuestionRecord>> readStreaming(QIODevice* device) {
    QList<QuestionRecord> records;
    try {
        RecordReader reader(device);
        while (!reader.atEnd())
            records.append(reader.next());
    } catch (const ListError&) {
        return std::nullopt;
    }
    return records;
}

// Lowers a resource limit for the life of a scope.
class LimitOverride {
public:
    // Saves the current limits and lowers only the soft limit; the hard limit stays. ok() is false
    // when setrlimit refuses, for instance for a soft value above the hard one, and the tests
    // verify it before relying on the limit.
    LimitOverride(int resource, rlim_t soft) : m_resource(resource) {
        getrlimit(m_resource, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_ok = setrlimit(m_resource, &lowered) == 0;
    }
    // Puts back the saved limits. The tests reset the optional holding this before they check
    // files, so those checks run without the lowered limit.
    ~LimitOverride() { setrlimit(m_resource, &m_saved); }
    bool ok() const { return m_ok; }

private:
    int m_resource;
    rlimit m_saved{};
    bool m_ok = false;
};

// A directory of plain-text lists, each of which must be refused. Its path is the string macro
// joined at compile time with the subdirectory name.
const QString BrokenListsDir = QStringLiteral(QUORVO_TEST_DATA "/broken-lists");

} // namespace

// QtTest runs the private slots in declaration order and feeds each one the rows of the slot of
// the same name ending in _data. All files live under m_tmp, which is removed when the object is
// destroyed.
class ListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. A failure here ends the whole run, since every freshDir
    // path depends on m_tmp.
    void initTestCase();

    // The cipher.
    void rc4PublishedVectors_data();
    void rc4PublishedVectors();
    void emptyKeyContinuesKeystream_data();
    void emptyKeyContinuesKeystream();
    void listKeyMatchesOpenSsl_data();
    void listKeyMatchesOpenSsl();

    // Windows-1252.
    void codePagePinned_data();
    void codePagePinned();
    void codePageRoundTripsEveryByte();
    void codePageDecodeMatchesByteByByte();
    void unencodableCharacterIsNamed_data();
    void unencodableCharacterIsNamed();

    // The list text.
    void writeRecord_data();
    void writeRecord();
    void writerRefuses_data();
    void writerRefuses();
    void readList_data();
    void readList();
    void brokenListRefused_data();
    void brokenListRefused();
    void streamingReaderMatchesWholeText_data();
    void streamingReaderMatchesWholeText();
    void encipheredReaderAcrossBlocks();
    void encipheredWriterMatchesWholeText();
    void recordTextsAreSeparateStrings();
    void fieldValue_data();
    void fieldValue();

    // List files and the working copy.
    void listFileInteroperatesWithStandardRc4();
    void convertToWorkingCopy_data();
    void convertToWorkingCopy();
    void convertInPlace_data();
    void convertInPlace();
    void convertMissingInputFails();
    void convertReplacesEarlierWorkingCopy();

    // Changing a list: atomic, and failing cleanly at every step.
    void readAndWriteFailAtEveryStep();
    void replaceAtomicallyFailsCleanly_data();
    void replaceAtomicallyFailsCleanly();

    // Scratch directories and files.
    void acquireTwiceGivesSeparateDirectories();
    void scratchFilesAreOwnerOnly();
    void renameAcrossFileSystems();
    void renameAcrossFileSystemsFails_data();
    void renameAcrossFileSystemsFails();
    void plantedSymlinkIsNotFollowed();

    // The memory of large lists between commands.

private:
    QTemporaryDir m_tmp;
    // Counts the directories handed out, so that each freshDir name is new.
    int m_dirs = 0;
    QString freshDir();
};

// Each call makes a new subdirectory d1, d2 and so on, so no test or data row ever sees the files
// of an earlier one.
QString ListsTest::freshDir() {
    const QString path = m_tmp.filePath(QStringLiteral("d%1").arg(++m_dirs));
    QDir().mkpath(path);
    return path;
}

void ListsTest::initTestCase() {
    QVERIFY(m_tmp.isValid());
}

// ---------------------------------------------------------------- cipher

void ListsTest::rc4PublishedVectors_data() {
    // The offset is where the 16 expected keystream bytes start within the stream.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("keystream");

    const QByteArray key40 = QByteArray::fromHex("0102030405");
    QByteArray key256;
    // Appends the values 1 to 32, which gives the 32-byte key of the second set of rows.
    for (int b = 1; b <= 32; ++b)
        key256.append(char(b));

    // RFC 6229, test vectors without key derivation.
    QTest::newRow("40-bit key, offset 0")
        << key40 << 0 << QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a8");
    QTest::newRow("40-bit key, offset 16")
        << key40 << 16 << QByteArray::fromHex("6982944f18fc82d589c403a47a0d0919");
    QTest::newRow("40-bit key, offset 4096")
        << key40 << 4096 << QByteArray::fromHex("ff25b58995996707e51fbdf08b34d875");
    QTest::newRow("256-bit key, offset 0")
        << key256 << 0 << QByteArray::fromHex("eaa6bd25880bf93d3f5d1e4ca2611d91");
    QTest::newRow("256-bit key, offset 16")
        << key256 << 16 << QByteArray::fromHex("cfa45c9f7e714b54bdfa80027cb14380");
    QTest::newRow("256-bit key, offset 4096")
        << key256 << 4096 << QByteArray::fromHex("f3e4c0a2e02d1d01f7f0a74618af2b48");
}

// Checks the keystream at offsets 0, 16 and 4096, so a schedule that drifts only after thousands
// of bytes still shows.
void ListsTest::rc4PublishedVectors() {
    QFETCH(QByteArray, key);
    QFETCH(int, offset);
    QFETCH(QByteArray, keystream);

    // Zeros enciphered are the keystream itself.
    const QByteArray stream = ourRc4(key, QByteArray(offset + 16, '\0'));
    // Comparing as hex makes a failure print readable bytes.
    QCOMPARE(stream.mid(offset).toHex(), keystream.toHex());

    // A fresh key schedule starts over, and enciphering twice restores the data.
    const QByteArray plain = randomBytes(offset + 16, 7);
    // Each call with a non-empty key starts a fresh key schedule. If the second call continued the
    // first one's keystream, the result would not be the plain data.
    QCOMPARE(ourRc4(key, ourRc4(key, plain)), plain);
}

// The first piece is enciphered with the key and the rest with an empty key. A zero-length piece
// must neither advance nor reset the stream.
void ListsTest::emptyKeyContinuesKeystream_data() {
    QTest::addColumn<QList<int>>("pieces");

    QTest::newRow("empty keyed call, then all") << QList<int>{0, 300};
    QTest::newRow("one byte, then the rest") << QList<int>{1, 299};
    // 255 + 1 + 44 bytes carry the cipher's index i past 255 in the middle of a run of calls.
    QTest::newRow("across i wrapping at 256") << QList<int>{255, 1, 44};
    QTest::newRow("many small pieces") << QList<int>{7, 0, 13, 100, 180};
    QTest::newRow("around 16-byte blocks") << QList<int>{17, 33, 15, 16, 1000, 5, 4096};
}

// The pieces joined must equal a single reference pass over their total length. A reset, or a byte
// skipped between calls, would shift everything after it.
void ListsTest::emptyKeyContinuesKeystream() {
    QFETCH(QList<int>, pieces);
    const QByteArray key = QByteArray::fromHex("0102030405");

    QByteArray joined;
    for (qsizetype k = 0; k < pieces.size(); ++k)
        joined +=
            ourRc4(k == 0 ? QByteArrayView(key) : QByteArrayView(), QByteArray(pieces[k], '\0'));

    const QByteArray reference = opensslRc4(key, QByteArray(joined.size(), '\0'));
    QCOMPARE(joined.toHex(), reference.toHex());
}

// 19 is one key length, matching the size pinned below. 257 passes the 256-entry state, and 1 MiB
// + 3 is a large length that is no power of two.
void ListsTest::listKeyMatchesOpenSsl_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("2 bytes") << 2;
    QTest::newRow("one key length") << 19;
    QTest::newRow("257 bytes") << 257;
    QTest::newRow("1 MiB + 3") << (1 << 20) + 3;
}

void ListsTest::listKeyMatchesOpenSsl() {
    QFETCH(int, length);
    // Pins the list key at 19 bytes, so a change to the key is caught here first.
    QCOMPARE(modCrypt::ListKey.size(), 19);
    // Seeding with the length gives each row data of its own.
    const QByteArray plain = randomBytes(length, quint32(length));
    const QByteArray reference = opensslRc4(modCrypt::ListKey, plain);
    QVERIFY(ourRc4(modCrypt::ListKey, plain) == reference);
    QVERIFY(TestLists::encipher(plain) == reference);

    // A cipher of its own, in pieces: the keystream alone (over zeros), then data.
    modCrypt::Cipher cipher(modCrypt::ListKey);
    const qsizetype streamed = std::min(length, 37);
    QByteArray out(length, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // The same pointer is passed as input and output, so this call runs in place.
    cipher.crypt(dst, dst, size_t(streamed));
    for (qsizetype k = 0; k < streamed; ++k)
        out[k] = char(out[k] ^ plain[k]);
    // Here the input comes from plain and the output goes to out, so crypt is also checked with
    // separate buffers.
    cipher.crypt(reinterpret_cast<const unsigned char*>(plain.constData()) + streamed,
                 dst + streamed, size_t(length - streamed));
    QVERIFY(out == reference);
    QByteArray stream(length, '\0');
    auto* streamBytes = reinterpret_cast<unsigned char*>(stream.data());
    // A temporary Cipher over the whole length in one call must give the same keystream as the
    // reference.
    modCrypt::Cipher(modCrypt::ListKey).crypt(streamBytes, streamBytes, size_t(length));
    QVERIFY(stream == opensslRc4(modCrypt::ListKey, QByteArray(length, '\0')));
}

// ------------------------------------------------------------ Windows-1252

void ListsTest::codePagePinned_data() {
    // Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1. The last rows are Latin-1
    // letters common in Italian text.
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("character");

    QTest::newRow("0x80 euro") << 0x80 << QStringLiteral("\u20ac");
    QTest::newRow("0x85 ellipsis") << 0x85 << QStringLiteral("\u2026");
    QTest::newRow("0x8A S caron") << 0x8A << QStringLiteral("\u0160");
    QTest::newRow("0x91 left single quote") << 0x91 << QStringLiteral("\u2018");
    QTest::newRow("0x92 right single quote") << 0x92 << QStringLiteral("\u2019");
    QTest::newRow("0x93 left double quote") << 0x93 << QStringLiteral("\u201c");
    QTest::newRow("0x94 right double quote") << 0x94 << QStringLiteral("\u201d");
    QTest::newRow("0x96 en dash") << 0x96 << QStringLiteral("\u2013");
    QTest::newRow("0x9C oe") << 0x9C << QStringLiteral("\u0153");
    QTest::newRow("0x9F Y diaeresis") << 0x9F << QStringLiteral("\u0178");
    QTest::newRow("0xA0 no-break space") << 0xA0 << QStringLiteral("\u00a0");
    QTest::newRow("0xE0 a grave") << 0xE0 << QStringLiteral("\u00e0");
    QTest::newRow("0xE8 e grave") << 0xE8 << QStringLiteral("\u00e8");
    QTest::newRow("0xF9 u grave") << 0xF9 << QStringLiteral("\u00f9");
}

void ListsTest::codePagePinned() {
    QFETCH(int, byte);
    QFETCH(QString, character);
    const QByteArray bytes(1, char(byte));
    // Each byte is checked three ways: it decodes to the character, the character encodes back to
    // the byte, and firstUnencodable finds nothing, which it reports as an empty string.
    QCOMPARE(Cp1252::decode(bytes), character);
    QCOMPARE(encodeCp1252(character), bytes);
    QVERIFY(Cp1252::firstUnencodable(character).isEmpty());
}

void ListsTest::codePageRoundTripsEveryByte() {
    // Every byte is a character (the five that Windows leaves unassigned are
    // the C1 controls of the same value, as the system's converter gives
    // them), so any list text decodes, and every byte encodes back to itself.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1252::decode(all);
    // The sizes match, one character for each of the 256 bytes.
    QCOMPARE(text.size(), all.size());
    // The same characters as the system's converter gives.
    QStringDecoder system("windows-1252", QStringConverter::Flag::Stateless);
    // Where the system has no windows-1252 converter, this comparison is skipped rather than
    // failed.
    if (system.isValid())
        QCOMPARE(text, QString(system.decode(all)));
    QCOMPARE(encodeCp1252(text), all);
    QVERIFY(Cp1252::firstUnencodable(text).isEmpty());
}

// Decoding looks at eight bytes at once for the ones with the top bit set,
// encoding at four characters for the ones past ASCII: random texts, mostly
// ASCII, against the characters of their bytes one by one.
void ListsTest::codePageDecodeMatchesByteByByte() {
    // Reference characters, one byte decoded at a time. The fast paths that look at several bytes
    // at once are checked against this single-byte path.
    QString single[256];
    for (int b = 0; b < 256; ++b)
        single[b] = Cp1252::decode(QByteArray(1, char(b)));
    QRandomGenerator random(1252);
    // Every tenth text, where i % 10 is 0, is up to 299 bytes long and the others up to 39, as
    // bounded excludes its upper end.
    for (int i = 0; i < 5000; ++i) {
        const int size = int(random.bounded(i % 10 ? 40 : 300));
        // A share of 1 to 39 percent of bytes have the top bit set, so most texts hold runs of
        // eight ASCII bytes with the odd high byte between them.
        const int highShare = int(random.bounded(1, 40));
        QByteArray bytes;
        QString expected;
        for (int k = 0; k < size; ++k) {
            // bounded(0x80, 0x100) gives a byte from 128 to 255, and bounded(0x80) one from 0 to
            // 127.
            const int b = int(random.bounded(100)) < highShare ? int(random.bounded(0x80, 0x100))
                                                               : int(random.bounded(0x80));
            bytes.append(char(b));
            expected += single[b];
        }
        // From every offset, so a run of eight bytes starts anywhere.
        const qsizetype from = std::min(qsizetype(random.bounded(8)), bytes.size());
        const QString text = Cp1252::decode(QByteArrayView(bytes).sliced(from));
        QCOMPARE(text, expected.sliced(from));
        // and back, four characters at a time
        QCOMPARE(encodeCp1252(text), bytes.sliced(from));
    }
}

void ListsTest::unencodableCharacterIsNamed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("character");

    // firstUnencodable returns the first character without a Windows-1252 byte.
    QTest::newRow("Greek omega") << QStringLiteral("Ohm: \u03a9") << QStringLiteral("\u03a9");
    QTest::newRow("Polish l stroke")
        << QStringLiteral("\u0142\u00f3d\u017a") << QStringLiteral("\u0142");
    // The emoji is two UTF-16 units and is expected back whole, not as half of a pair.
    QTest::newRow("emoji outside the BMP")
        << QStringLiteral("Bravo \U0001F600!") << QStringLiteral("\U0001F600");
    QTest::newRow("after a long ASCII run")
        << QStringLiteral("Una domanda lunga in ASCII, e poi \u03a9 alla fine")
        << QStringLiteral("\u03a9");
    // A C1 control or a character just past U+00FF among accented letters is
    // not theirs.
    QTest::newRow("C1 control among accented letters")
        << QStringLiteral("\u00e0\u00e8\u00ec\u00f2\u00f9\u00ff\u00e9\u00c0\u0080\u00e0\u00e8")
        << QStringLiteral("\u0080");
    QTest::newRow("U+0100 among accented letters")
        << QStringLiteral("\u00e0\u00e8\u00ec\u00f2\u00f9\u00ff\u00e9\u0100\u00e0")
        << QStringLiteral("\u0100");
}

// The offending character must be named both by firstUnencodable and in the message of the
// ListError thrown by encoding. QFAIL catches an encoding that does not throw.
void ListsTest::unencodableCharacterIsNamed() {
    QFETCH(QString, text);
    QFETCH(QString, character);

    QCOMPARE(Cp1252::firstUnencodable(text), character);
    try {
        encodeCp1252(text);
        QFAIL("an unencodable character was encoded");
    } catch (const ListError& e) {
        QVERIFY2(e.message().contains(character), qPrintable(e.message()));
    }
}

// ---------------------------------------------------------------- list text

void ListsTest::writeRecord_data() {
    // Every text field is written in double quotes and the numbers bare, and each record ends in
    // CR LF.
    QTest::addColumn<QuestionRecord>("record");
    QTest::addColumn<QByteArray>("bytes");

    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"),
                  d = QStringLiteral("d");

    QTest::newRow("plain") << makeRecord(QStringLiteral("Quanto fa 2+2?"), QStringLiteral("3"),
                                         QStringLiteral("4"), QStringLiteral("5"),
                                         QStringLiteral("22"), 2, 3)
                           << QByteArray("\"Quanto fa 2+2?\",\"3\",\"4\",\"5\",\"22\",2,3\r\n");
    // Spaces at either end of a field and commas inside it are written as they are, since the
    // quotes delimit the field.
    QTest::newRow("commas and outer spaces kept")
        << makeRecord(QStringLiteral(" Roma, Milano o Napoli? "), QStringLiteral("  Roma"),
                      QStringLiteral("Milano  "), QStringLiteral(","), QStringLiteral(" , "), 1, 15)
        << QByteArray(
               "\" Roma, Milano o Napoli? \",\"  Roma\",\"Milano  \",\",\",\" , \",1,15\r\n");
    // An empty answer is written as two quotes with nothing between them.
    QTest::newRow("empty answer") << makeRecord(QStringLiteral("Q"), a, QString(), c, d, 4, 1)
                                  << QByteArray("\"Q\",\"a\",\"\",\"c\",\"d\",4,1\r\n");
    QTest::newRow("a grave is byte 224")
        << makeRecord(QStringLiteral("Citt\u00e0"), a, b, c, d, 1, 1)
        << QByteArray("\"Citt\xe0\",\"a\",\"b\",\"c\",\"d\",1,1\r\n");
    QTest::newRow("euro and typographic quotes")
        << makeRecord(QStringLiteral("5 \u20ac"), QStringLiteral("\u201cs\u00ec\u201d"),
                      QStringLiteral("\u2018no\u2019"), QStringLiteral("\u2026"), d, 3, 10)
        << QByteArray("\"5 \x80\",\"\x93s\xec\x94\",\"\x91no\x92\",\"\x85\",\"d\",3,10\r\n");
    // Whole numbers are written without a decimal point, and 0.5 as "0.5".
    QTest::newRow("negative and fractional numbers")
        << makeRecord(QStringLiteral("Q"), a, b, c, d, -2, 0.5)
        << QByteArray("\"Q\",\"a\",\"b\",\"c\",\"d\",-2,0.5\r\n");
}

// Checks the exact bytes first. Parsing two copies then proves the second record starts right
// after the first one's CR LF.
void ListsTest::writeRecord() {
    QFETCH(QuestionRecord, record);
    QFETCH(QByteArray, bytes);

    QCOMPARE(TestLists::formatRecord(record), bytes);
    // What is written reads back as the same record, also as the second of two.
    const QList<QuestionRecord> two{record, record};
    COMPARE_RECORDS(ListText::parseList(TestLists::formatList(two)), two);
}

// Field 0 is the question and 1 to 4 are the answers. named is the character the error message
// must contain.
void ListsTest::writerRefuses_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");

    QTest::newRow("double quote in the question")
        << 0 << QStringLiteral("Il \"nome\"") << QStringLiteral("\"");
    QTest::newRow("double quote in answer 4") << 4 << QStringLiteral("\"") << QStringLiteral("\"");
    QTest::newRow("omega in answer 2") << 2 << QStringLiteral("\u03a9") << QStringLiteral("\u03a9");
    // The omega comes before the quote in the text, yet the quote is named, so the quote check
    // runs before the encodability check.
    QTest::newRow("quote named before an omega")
        << 1 << QStringLiteral("\u03a9 e \"x\"") << QStringLiteral("\"");
    QTest::newRow("emoji in the question")
        << 0 << QStringLiteral("\U0001F914?") << QStringLiteral("\U0001F914");
}

void ListsTest::writerRefuses() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, named);

    QuestionRecord r = TestLists::record(QStringLiteral("Domanda"));
    (field == 0 ? r.question : r.answers[field - 1]) = text;

    // A refused record leaves nothing of itself behind in the text.
    const QByteArray before = TestLists::formatRecord(TestLists::record(QStringLiteral("Prima")));
    // out already holds a formatted record. After a refused append it must be byte for byte the
    // same, so whatever appendRecord wrote before refusing has to be taken back.
    QByteArray out = before;
    try {
        ListText::appendRecord(out, r);
        QFAIL("the record was written");
    } catch (const ListError& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
    QCOMPARE(out, before);
    // A refused record anywhere in a list makes the whole formatList throw, here as the second
    // record.
    QVERIFY_THROWS_EXCEPTION(ListError,
                             TestLists::formatList({TestLists::record(QStringLiteral("x")), r}));
}

void ListsTest::readList_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QuestionRecord>>("records");

    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"),
                  d = QStringLiteral("d"), q = QStringLiteral("q");

    // An empty text is an empty list, not an error.
    QTest::newRow("empty text") << QByteArray() << QList<QuestionRecord>{};
    QTest::newRow("only line ends and spaces")
        << QByteArray("\r\n  \r\n") << QList<QuestionRecord>{};
    QTest::newRow("last record without line end")
        << QByteArray(
               "\"q\",\"a\",\"b\",\"c\",\"d\",1,1\r\n\"Ultima\",\"a\",\"b\",\"c\",\"d\",4,15")
        << QList<QuestionRecord>{makeRecord(q, a, b, c, d, 1, 1),
                                 makeRecord(QStringLiteral("Ultima"), a, b, c, d, 4, 15)};
    QTest::newRow("spaces before fields skipped")
        << QByteArray("  \"q\",   \"a\",\"b\", \"c\",\"d\",  3 ,   15  \r\n")
        << QList<QuestionRecord>{makeRecord(q, a, b, c, d, 3, 15)};
    // Anything between a closing quote and the next comma is skipped.
    QTest::newRow("junk after a closing quote skipped")
        << QByteArray("\"q\" junk,\"a\"x,\"b\"  ,\"c\"!!,\"d\"?,2,2\r\n")
        << QList<QuestionRecord>{makeRecord(q, a, b, c, d, 2, 2)};
    // A record is seven fields whatever lines they fall on. Line ends between fields count as
    // separators.
    QTest::newRow("line ends do not end a record")
        << QByteArray("\"q\"\r\n\"a\",\"b\"\r\n\"c\",\"d\",1\r\n5\r\n")
        << QList<QuestionRecord>{makeRecord(q, a, b, c, d, 1, 5)};
    QTest::newRow("leading zeros and plus read as plain numbers")
        << QByteArray("\"q\",\"a\",\"b\",\"c\",\"d\",03,+007\r\n")
        << QList<QuestionRecord>{makeRecord(q, a, b, c, d, 3, 7)};
    QTest::newRow("commas and spaces inside a text")
        << QByteArray("\" S\xec, no, forse \",\"a, b\",\" \",\"\",\"d\",1,1\r\n")
        << QList<QuestionRecord>{makeRecord(QStringLiteral(" S\u00ec, no, forse "),
                                            QStringLiteral("a, b"), QStringLiteral(" "), QString(),
                                            d, 1, 1)};
    // A field without quotes loses its outer spaces, unlike a quoted one.
    QTest::newRow("bare text field trimmed")
        << QByteArray("  Domanda semplice  ,\"a\",\"b\",\"c\",\"d\",1,1\r\n")
        << QList<QuestionRecord>{makeRecord(QStringLiteral("Domanda semplice"), a, b, c, d, 1, 1)};
    QTest::newRow("Windows-1252 bytes")
        << QByteArray(
               "\"\x80 "
               "\xe0\xe8\xec\xf2\xf9\",\"\x85\",\"\x91\x92\",\"\x93\x94\",\"\x96\x97\",1,1\r\n")
        << QList<QuestionRecord>{
               makeRecord(QStringLiteral("\u20ac \u00e0\u00e8\u00ec\u00f2\u00f9"),
                          QStringLiteral("\u2026"), QStringLiteral("\u2018\u2019"),
                          QStringLiteral("\u201c\u201d"), QStringLiteral("\u2013\u2014"), 1, 1)};
}

// The same rows are read twice: the whole text at once, and through a device three bytes at a
// time. Both reads must give the same records.
void ListsTest::readList() {
    QFETCH(QByteArray, text);
    QFETCH(QList<QuestionRecord>, records);

    COMPARE_RECORDS(ListText::parseList(text), records);
    // Through a device a few bytes at a time, as the commands read the working copy.
    ChunkedDevice device(text, 3);
    const auto streamed = readStreaming(&device);
    QVERIFY(streamed.has_value());
    COMPARE_RECORDS(*streamed, records);
}

void ListsTest::brokenListRefused_data() {
    QTest::addColumn<QString>("path");
    // One row for each *.txt file, in name order.
    const QFileInfoList files =
        QDir(BrokenListsDir).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // A missing or empty directory would leave no rows and so pass unnoticed; this makes it fail
    // and print the path.
    QVERIFY2(!files.isEmpty(), qPrintable(BrokenListsDir));
    for (const QFileInfo& f : files)
        QTest::newRow(qPrintable(f.fileName())) << f.absoluteFilePath();
}

void ListsTest::brokenListRefused() {
    QFETCH(QString, path);
    const QByteArray text = TestLists::bytes(path);
    // readList shows an empty text reads as an empty list, so a broken file has to hold something
    // to be refused.
    QVERIFY(!text.isEmpty());

    QVERIFY_THROWS_EXCEPTION(ListError, ListText::parseList(text));
    // Chunks of 1 and 4 bytes split the fault across reads. 1 MiB usually hands over a whole test
    // file in one read.
    for (qint64 chunk : {qint64(1), qint64(4), qint64(1) << 20}) {
        ChunkedDevice device(text, chunk);
        QVERIFY2(!readStreaming(&device).has_value(), qPrintable(QString::number(chunk)));
    }

    // As a list file: refused with a message, the file untouched, no plain
    // text left behind.
    const QString dir = freshDir();
    const ScratchDir scratch(dir + QStringLiteral("/scratch"));
    const QString list = dir + QStringLiteral("/broken.dom");
    // Enciphered with the reference cipher, so only the reader of the list file is under test.
    const QByteArray enciphered = opensslRc4(modCrypt::ListKey, text);
    TestLists::writeBytes(list, enciphered);
    try {
        ListFile::read(scratch, list);
        QFAIL("a broken list was read");
    } catch (const ListError& e) {
        QVERIFY(!e.message().isEmpty());
    }
    // The list file must keep its enciphered bytes, and the scratch directory must hold no
    // deciphered text.
    QCOMPARE(TestLists::bytes(list), enciphered);
    QCOMPARE(TestLists::files(scratch.path()), QStringList());
}

void ListsTest::streamingReaderMatchesWholeText_data() {
    QTest::addColumn<qint64>("chunk");
    QTest::newRow("1 byte") << qint64(1);
    QTest::newRow("2 bytes") << qint64(2);
    QTest::newRow("7 bytes") << qint64(7);
    QTest::newRow("4 KiB") << qint64(4096);
}

// Index 17 holds non-ASCII characters, 42 an empty answer and 99 an answer of only spaces, which
// survives because quoted fields keep their spaces.
void ListsTest::streamingReaderMatchesWholeText() {
    QFETCH(qint64, chunk);
    QList<QuestionRecord> records = TestLists::records(300);
    records[17].question = QStringLiteral("Perch\u00e9 il \u20ac, e non la lira?");
    records[42].answers[2] = QString();
    records[99].answers[0] = QStringLiteral("   ");
    const QByteArray text = TestLists::formatList(records);

    ChunkedDevice device(text, chunk);
    const auto streamed = readStreaming(&device);
    QVERIFY(streamed.has_value());
    COMPARE_RECORDS(*streamed, records);
    // The device gives at most chunk bytes a read, so at least size / chunk reads show the reader
    // took in all the text or nearly all of it. A 7000-byte text read with chunk 7 needs 1000
    // reads.
    QVERIFY(device.reads() >= text.size() / chunk);
}

// The list file is deciphered and read one 64 KiB block at a time: records,
// a long record and a fault all fall across block boundaries.
void ListsTest::encipheredWriterMatchesWholeText() {
    // Blocks of the writer: none, part of one, many, and a record longer
    // than a block; checked against an independent cipher. A list of some
    // megabytes is written in many pieces.
    QList<QuestionRecord> many = TestLists::records(2000);
    // 150000 characters is longer than a 64 KiB block, and the closing U+2019 encodes to a byte
    // above 0x7F right at the record's end.
    many[900].answers[1] = QString(150000, QLatin1Char('x')) + QStringLiteral("\u2019");
    many[901].answers[2] = QString();
    // 60000 records take the text to some megabytes. Record 30000 holds a 200000-character answer.
    QList<QuestionRecord> large = TestLists::records(60000);
    large[30000].answers[3] = QString(200000, QLatin1Char('y'));
    // ListFile::write hands the file over in pieces that it does not keep.
    const QString list = freshDir() + QStringLiteral("/lista.dom");
    // The lists run from none at all, through one and many, to the large one, each checked against
    // the reference cipher.
    for (const QList<QuestionRecord>& records :
         {QList<QuestionRecord>(), TestLists::records(1), many, large}) {
        const QByteArray expected = opensslRc4(modCrypt::ListKey, TestLists::formatList(records));
        ListFingerprint fingerprint;
        // encipherList also fills the fingerprint, which must equal the fingerprint of the
        // complete enciphered bytes.
        QCOMPARE(ListFile::encipherList(records, &fingerprint), expected);
        QCOMPARE(fingerprint, ListFingerprint::of(expected));
        ListFile::write(list, records);
        QFile written(list);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll() == expected);
    }
    // U+4E2D has no Windows-1252 byte, so record 1500 of 2000 must make encipherList throw rather
    // than return the records before it.
    many[1500].question = QStringLiteral("\u4e2d");
    QVERIFY_THROWS_EXCEPTION(ListError, ListFile::encipherList(many));
    // Refused halfway through the large list.
    large[45000].question = QStringLiteral("\u4e2d");
    QVERIFY_THROWS_EXCEPTION(ListError, ListFile::encipherList(large));
}

// 64 KiB blocks are the unit the reader deciphers at a time.
void ListsTest::encipheredReaderAcrossBlocks() {
    QList<QuestionRecord> records = TestLists::records(2000);
    records[700].question = QStringLiteral("Perch\u00e9 il \u20ac \u2013 e non la lira?");
    records[900].answers[1] = QString(150000, QLatin1Char('x')) + QStringLiteral("\u2019");
    records[901].answers[2] = QString();
    const QByteArray text = TestLists::formatList(records);
    // More than 192 KiB guarantees at least three block boundaries inside the text.
    QVERIFY(text.size() > 3 * 64 * 1024);
    const QByteArray enciphered = opensslRc4(modCrypt::ListKey, text);

    COMPARE_RECORDS(ListFile::parse(enciphered), records);

    const QString dir = freshDir();
    const ScratchDir scratch(dir + QStringLiteral("/scratch"));
    const QString list = dir + QStringLiteral("/lista.dom");
    TestLists::writeBytes(list, enciphered);
    COMPARE_RECORDS(ListFile::read(scratch, list), records);
    QCOMPARE(readUpTo(scratch, list, 1999), records.last());

    // Large enough for many chunks of the file, and for readUpTo to give back
    // the enciphered bytes it has read.
    const QList<QuestionRecord> many = TestLists::records(150000);
    const QByteArray large = TestLists::formatList(many);
    QVERIFY(large.size() > 12 << 20);
    TestLists::writeBytes(list, opensslRc4(modCrypt::ListKey, large));
    const QList<QuestionRecord> readBack = ListFile::read(scratch, list);
    // A plain QVERIFY is used because dumping 150000 records on failure would swamp the log.
    QVERIFY(readBack == many);
    QCOMPARE(readUpTo(scratch, list, many.size() - 1), many.last());

    // Cut inside the long record, and a number that is none in the last
    // block: refused, never a shorter list.
    const QByteArray cut = opensslRc4(modCrypt::ListKey, text.left(text.indexOf("xxxx") + 100000));
    QVERIFY_THROWS_EXCEPTION(ListError, ListFile::parse(cut));
    QByteArray notANumber = text;
    // The text ends with the last number and CR LF. The byte three from the end is that number's
    // last digit, and making it 'z' leaves a field that is no number.
    notANumber[notANumber.size() - 3] = 'z';
    QVERIFY_THROWS_EXCEPTION(ListError, ListFile::parse(opensslRc4(modCrypt::ListKey, notANumber)));
}

// The texts of a record are read into one allocation; each must still behave
// as a string of its own: null-terminated, and changed without touching the
// others, also once the others are gone.
void ListsTest::recordTextsAreSeparateStrings() {
    // One record with an empty second answer, the case of a text of length 0 within the shared
    // allocation.
    QList<QuestionRecord> list =
        ListText::parseList("\"Qual \xe8?\",\"uno\",\"\",\"tre\",\"quattro\",1,2\r\n");
    QCOMPARE(list.size(), 1);
    QuestionRecord r = list.takeFirst();
    // The list is dropped, so the record's texts must survive on their own.
    list.clear();
    // Each text must have a terminating zero right after its last character. The empty answer is
    // left out of this loop.
    for (const QString* text : {&r.question, &r.answers[0], &r.answers[1], &r.answers[3]})
        QCOMPARE(text->utf16()[text->size()], u'\0');

    // Changing r must leave copy alone, and changing one text must not reach its neighbours:
    // answers[2] is still "tre".
    QuestionRecord copy = r;
    r.answers[0].append(QStringLiteral(" e mezzo"));
    r.question[0] = QLatin1Char('q');
    QCOMPARE(r.answers[0], QStringLiteral("uno e mezzo"));
    QCOMPARE(r.answers[2], QStringLiteral("tre"));
    QCOMPARE(copy.question, QStringLiteral("Qual \u00e8?"));
    QCOMPARE(copy.answers[0], QStringLiteral("uno"));

    QString last = copy.answers[3];
    // Both records are dropped while last still holds its text. Growing it at both ends must then
    // give ">quattro" followed by 100 '!'.
    r = QuestionRecord();
    copy = QuestionRecord();
    last.append(QString(100, QLatin1Char('!')));
    last.prepend(QStringLiteral(">"));
    QCOMPARE(last, QStringLiteral(">quattro") + QString(100, QLatin1Char('!')));
}

// A number as typed in a field.
void ListsTest::fieldValue_data() {
    // Val reads a leading number: leading spaces are skipped and reading stops at the first
    // character that cannot continue the number. A text with no number at the start, or an empty
    // one, gives 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("number") << QStringLiteral("27") << 27.0;
    QTest::newRow("leading spaces") << QStringLiteral("  12") << 12.0;
    QTest::newRow("number then text") << QStringLiteral("15abc") << 15.0;
    QTest::newRow("decimal") << QStringLiteral("2.5") << 2.5;
    QTest::newRow("negative") << QStringLiteral("-3") << -3.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("text") << QStringLiteral("abc") << 0.0;
}

void ListsTest::fieldValue() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(ListFields::Val(text), value);
}

// ------------------------------------------------------ list files, working copy

void ListsTest::listFileInteroperatesWithStandardRc4() {
    const QString dir = freshDir();
    const ScratchDir scratch(dir + QStringLiteral("/scratch"));
    QList<QuestionRecord> records = TestLists::records(40);
    records[3].question = QStringLiteral("Qual \u00e8 la citt\u00e0 pi\u00f9 \u201cantica\u201d?");
    const QByteArray plain = TestLists::formatList(records);

    // Ours, read by a standard RC4.
    const QString ours = dir + QStringLiteral("/ours.dom");
    ListFile::write(ours, records);
    // Deciphering our file with the reference cipher must give exactly the formatted text.
    QCOMPARE(opensslRc4(modCrypt::ListKey, TestLists::bytes(ours)), plain);

    // A standard RC4's, read by us, whole and up to a record.
    const QString theirs = dir + QStringLiteral("/theirs.dom");
    TestLists::writeBytes(theirs, opensslRc4(modCrypt::ListKey, plain));
    COMPARE_RECORDS(ListFile::read(scratch, theirs), records);
    QCOMPARE(readUpTo(scratch, theirs, 3), records[3]);
    QCOMPARE(readUpTo(scratch, theirs, 39), records.last());
    // Index 40 is one past the last of 40 records, so it throws.
    QVERIFY_THROWS_EXCEPTION(ListError, readUpTo(scratch, theirs, 40));

    // No plain text stays on disk.
    QCOMPARE(TestLists::files(scratch.path()), QStringList());
}

// A single-byte file converts to an empty working copy. 2 and 3 bytes convert whole, and 65537
// bytes go one past a 64 KiB block.
void ListsTest::convertToWorkingCopy_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expectedSize");
    QTest::newRow("0 bytes") << 0 << 0;
    QTest::newRow("1 byte is dropped") << 1 << 0;
    QTest::newRow("2 bytes") << 2 << 2;
    QTest::newRow("3 bytes") << 3 << 3;
    QTest::newRow("64 KiB + 1") << 65537 << 65537;
}

void ListsTest::convertToWorkingCopy() {
    QFETCH(int, size);
    QFETCH(int, expectedSize);

    const QString dir = freshDir();
    const ScratchDir scratch(dir + QStringLiteral("/scratch"));
    const QString input = dir + QStringLiteral("/input.dom");
    const QByteArray data = randomBytes(size, quint32(size) + 11);
    TestLists::writeBytes(input, data);

    ConvertToWorkingCopy(scratch, input);

    const QByteArray converted = TestLists::bytes(scratch.workingCopy());
    QCOMPARE(converted.size(), expectedSize);
    // The same RC4 pass both enciphers and deciphers, so the working copy must equal the reference
    // cipher applied to the input.
    if (expectedSize > 0)
        QVERIFY(converted == opensslRc4(modCrypt::ListKey, data));
    // The input file stays as it was.
    QVERIFY(TestLists::bytes(input) == data);
    QCOMPARE(fileMode(scratch.workingCopy()), 0600);
}

void ListsTest::convertInPlace_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("2 bytes") << 2;
    QTest::newRow("1000 bytes") << 1000;
}

// Converts the working copy onto itself.
void ListsTest::convertInPlace() {
    QFETCH(int, size);
    const ScratchDir scratch(freshDir());
    const QByteArray data = randomBytes(size, 5);
    TestLists::writeBytes(scratch.workingCopy(), data);

    ConvertToWorkingCopy(scratch, scratch.workingCopy());
    const QByteArray once = TestLists::bytes(scratch.workingCopy());
    // Fewer than 2 bytes leave an empty working copy that still exists.
    if (size < 2) {
        QVERIFY(QFileInfo::exists(scratch.workingCopy()));
        QCOMPARE(once.size(), 0);
        return;
    }
    QVERIFY(once == opensslRc4(modCrypt::ListKey, data));

    // A second pass with a fresh key schedule undoes the first, giving the original bytes back.
    ConvertToWorkingCopy(scratch, scratch.workingCopy());
    QVERIFY(TestLists::bytes(scratch.workingCopy()) == data);
}

void ListsTest::convertMissingInputFails() {
    const QString dir = freshDir();
    const ScratchDir scratch(dir + QStringLiteral("/scratch"));
    const QString missing = dir + QStringLiteral("/assente.dom");
    try {
        ConvertToWorkingCopy(scratch, missing);
        QFAIL("a missing file was converted");
    } catch (const ListError& e) {
        // The message names the missing file.
        QVERIFY2(e.message().contains(QStringLiteral("assente.dom")), qPrintable(e.message()));
    }
    // A failed conversion creates nothing at the input path.
    QVERIFY(!QFileInfo::exists(missing));
}

void ListsTest::convertReplacesEarlierWorkingCopy() {
    // A working copy left by an interrupted run is replaced outright, never
    // written over in part.
    const QString dir = freshDir();
    const ScratchDir scratch(dir + QStringLiteral("/scratch"));
    const QString input = dir + QStringLiteral("/input.dom");

    // A 10000-byte leftover is replaced first by 2 bytes and then by none. Writing over it without
    // truncating would leave trailing x's after the new content.
    for (const QByteArray& data : {QByteArray("ab"), QByteArray()}) {
        TestLists::writeBytes(scratch.workingCopy(), QByteArray(10000, 'x'));
        TestLists::writeBytes(input, data);
        ConvertToWorkingCopy(scratch, input);
        QVERIFY(TestLists::bytes(scratch.workingCopy()) == opensslRc4(modCrypt::ListKey, data));
    }
}

// ------------------------------------------------------ atomic replacement

void ListsTest::readAndWriteFailAtEveryStep() {
    // A change reads the list and writes the new one. Whichever file step
    // fails, the list is the old one or the complete new one, and no scratch
    // file remains.
    const QList<QuestionRecord> oldRecords = TestLists::records(5, QStringLiteral("Vecchia"));
    const QByteArray oldBytes = TestLists::encipher(TestLists::formatList(oldRecords));

    // The change reads the list, adds a record and writes the list again; its file steps are what
    // the loop below makes fail one by one.
    auto change = [](const ScratchDir& scratch, const QString& list) {
        QList<QuestionRecord> records = ListFile::read(scratch, list);
        records.append(TestLists::record(QStringLiteral("Nuova")));
        ListFile::write(list, records);
    };

    int steps = 0;
    QByteArray newBytes;
    {
        const QString dir = freshDir();
        const ScratchDir scratch(dir + QStringLiteral("/scratch"));
        const QString list = dir + QStringLiteral("/lista.dom");
        TestLists::writeBytes(list, oldBytes);
        // Installed for this scope only. Nothing here catches an exception, so the change must
        // complete; the run is there to count its file steps.
        FailingFileOps counter;
        FileOpsOverride use(&counter);
        change(scratch, list);
        steps = counter.steps();
        newBytes = TestLists::bytes(list);
    }
    // At least one read step and one write step.
    QVERIFY(steps >= 2);
    QVERIFY(newBytes != oldBytes);

    // Step k fails in a fresh directory each time, so no leftover of an earlier step can hide one
    // of this one.
    for (int k = 1; k <= steps; ++k) {
        const QString dir = freshDir();
        const ScratchDir scratch(dir + QStringLiteral("/scratch"));
        const QString list = dir + QStringLiteral("/lista.dom");
        TestLists::writeBytes(list, oldBytes);

        FailingFileOps failing(k);
        bool refused = false;
        {
            FileOpsOverride use(&failing);
            try {
                change(scratch, list);
            } catch (const ListError&) {
                refused = true;
            }
        }
        // A step whose failure can be recovered from (the scratch guard
        // removes its files again by hand) lets the change complete.
        const QString where = failing.log().join(QLatin1Char('\n'));
        // Proves step k was actually reached and failed.
        QVERIFY2(failing.failed(), qPrintable(where));
        QVERIFY2(TestLists::bytes(list) == (refused ? oldBytes : newBytes), qPrintable(where));
        QVERIFY2(TestLists::files(scratch.path()).isEmpty(), qPrintable(where));
        // Besides the list, the directory must hold no temporary file.
        QCOMPARE(TestLists::files(dir), QStringList{QStringLiteral("lista.dom")});
    }
}

void ListsTest::replaceAtomicallyFailsCleanly_data() {
    // Real failures inside the replacement: the temporary file cannot be
    // created, or the data cannot be written (buffered and written on
    // commit, or written at once).
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("newSize");
    QTest::newRow("temporary file not created") << QStringLiteral("open") << 4096;
    QTest::newRow("write fails on commit") << QStringLiteral("size") << 3000;
    QTest::newRow("write fails at once") << QStringLiteral("size") << (1 << 20);
}

// Real limits of the process make the replacement fail, rather than a substitute for FileOps.
void ListsTest::replaceAtomicallyFailsCleanly() {
    QFETCH(QString, fault);
    QFETCH(int, newSize);

    const QString dir = freshDir();
    const QString list = dir + QStringLiteral("/lista.dom");
    const QByteArray oldBytes = randomBytes(100, 1);
    const QByteArray newBytes = randomBytes(newSize, 2);
    TestLists::writeBytes(list, oldBytes);

    bool threw = false;
    {
        std::optional<LimitOverride> limit;
        // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of
        // ending the process. The previous handler is put back below.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (fault == QLatin1String("open")) {
            // Every descriptor below the limit is taken: the next open fails.
            const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            QVERIFY(lowestFree >= 0);
            ::close(lowestFree);
            limit.emplace(RLIMIT_NOFILE, rlim_t(lowestFree));
        } else {
            // 1024 bytes is below both 3000 and 1 MiB, so writing the new data fails either way.
            limit.emplace(RLIMIT_FSIZE, rlim_t(1024));
        }
        QVERIFY(limit->ok());
        try {
            FileOps::current().replaceAtomically(list, newBytes);
        } catch (const ListError&) {
            threw = true;
        }
        // The limit is lifted before the checks, so reading the files and the call below run
        // without it.
        limit.reset();
        std::signal(SIGXFSZ, previous);
    }
    // The old bytes are still in place, and no temporary file is left beside the list.
    QVERIFY(threw);
    QVERIFY(TestLists::bytes(list) == oldBytes);
    QCOMPARE(TestLists::files(dir), QStringList{QStringLiteral("lista.dom")});

    // Without the fault the same call puts the complete new list in place.
    FileOps::current().replaceAtomically(list, newBytes);
    QVERIFY(TestLists::bytes(list) == newBytes);
    QCOMPARE(TestLists::files(dir), QStringList{QStringLiteral("lista.dom")});
}

// ------------------------------------------------------ scratch directories

void ListsTest::acquireTwiceGivesSeparateDirectories() {
    const QString base = freshDir() + QStringLiteral("/base");
    // Held in an optional so it can be destroyed in the middle of the test.
    std::optional<ScratchDir> first(ScratchDir::acquire(base));
    const ScratchDir second = ScratchDir::acquire(base);

    // Every editor has a fresh directory of its own, never base itself.
    QCOMPARE(fileMode(base), 0700);
    // Each directory starts with editor-, lies directly inside base and is owner-only, with
    // exactly one lock file in it, mode 0600. QDir::Hidden also counts a lock whose name begins
    // with a dot.
    for (const ScratchDir* s : {static_cast<const ScratchDir*>(&*first), &second}) {
        QVERIFY(s->path() != base);
        QVERIFY(QFileInfo(s->path()).fileName().startsWith(QStringLiteral("editor-")));
        QCOMPARE(QFileInfo(s->path()).absolutePath(), QFileInfo(base).absoluteFilePath());
        QCOMPARE(fileMode(s->path()), 0700);
        const QStringList locks =
            QDir(s->path()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden);
        QCOMPARE(locks.size(), 1);
        QCOMPARE(fileMode(s->file(locks[0])), 0600);
    }
    QVERIFY(second.workingCopy() != first->workingCopy());

    // The directory goes with the editor that made it; a running editor's
    // directory survives the start of another.
    const QString firstPath = first->path();
    // Destroying the first ScratchDir removes its directory. The third must neither reuse nor
    // remove the second's.
    first.reset();
    QVERIFY(!QFileInfo::exists(firstPath));
    const ScratchDir third = ScratchDir::acquire(base);
    QVERIFY(QFileInfo(second.path()).isDir());
    QVERIFY(third.path() != second.path());
}

void ListsTest::renameAcrossFileSystems() {
    // The working copy may have to move to a directory on another file
    // system (the tool directory); rename(2) cannot do that by itself.
    QTemporaryDir shm(QStringLiteral("/dev/shm/quorvo-test-XXXXXX"));
    // Skipped where /dev/shm cannot be made, or lies on the same file system as the other
    // directory.
    if (!shm.isValid() || QStorageInfo(shm.path()) == QStorageInfo(freshDir()))
        QSKIP("no second file system to move across");
    const QString from = freshDir() + QStringLiteral("/da.tmp");
    const QString to = shm.filePath(QStringLiteral("a.s"));
    TestLists::writeBytes(from, QByteArray("contenuto\r\n"));
    // The existing target is replaced whole, and the moved file ends up with mode 0600.
    TestLists::writeBytes(to, QByteArray(100, 'x')); // replaced outright
    FileOps::current().rename(from, to);
    QVERIFY(!QFileInfo::exists(from));
    QCOMPARE(TestLists::bytes(to), QByteArray("contenuto\r\n"));
    QCOMPARE(fileMode(to), 0600);
}

// The file system answers a read with less than the file holds.
class ShortReadOps : public FileOps {
public:
    // Gives back one byte less than the file holds, so rename has to notice that its copy came out
    // short.
    QByteArray readAll(const QString& path) override { return FileOps::readAll(path).chopped(1); }
};

void ListsTest::renameAcrossFileSystemsFails_data() {
    QTest::addColumn<bool>("shortRead"); // else the write fails
    QTest::newRow("source read in part") << true;
    QTest::newRow("target write beyond the size limit") << false;
}

void ListsTest::renameAcrossFileSystemsFails() {
    // Either way the source stays whole and the target as it was: no
    // partial copy, and nothing lost.
    QFETCH(bool, shortRead);
    QTemporaryDir shm(QStringLiteral("/dev/shm/quorvo-test-XXXXXX"));
    if (!shm.isValid() || QStorageInfo(shm.path()) == QStorageInfo(freshDir()))
        QSKIP("no second file system to move across");
    const QString from = freshDir() + QStringLiteral("/da.tmp");
    const QString to = shm.filePath(QStringLiteral("a.s"));
    const QByteArray content(4096, 'c');
    TestLists::writeBytes(from, content);
    TestLists::writeBytes(to, "vecchio");

    ShortReadOps shortReads;
    FileOps realOps;
    // Either the short-reading operations, or the plain ones under a 1024-byte file-size limit
    // that the 4096-byte content goes past.
    FileOps& ops = shortRead ? static_cast<FileOps&>(shortReads) : realOps;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    std::optional<LimitOverride> limit;
    if (!shortRead) {
        limit.emplace(RLIMIT_FSIZE, rlim_t(1024));
        QVERIFY(limit->ok());
    }
    QVERIFY_THROWS_EXCEPTION(ListError, ops.rename(from, to));
    limit.reset();
    std::signal(SIGXFSZ, previous);

    QCOMPARE(TestLists::bytes(from), content);
    QCOMPARE(TestLists::bytes(to), QByteArray("vecchio"));
    // Only the old target is left in the target directory, with no partial copy beside it.
    QCOMPARE(TestLists::files(shm.path()), QStringList{QStringLiteral("a.s")});
}

void ListsTest::scratchFilesAreOwnerOnly() {
    // Modes are set explicitly, not left to the umask.
    const mode_t savedMask = ::umask(0);
    const QString dir = freshDir();
    // The nested directory does not exist yet, so ScratchDir has to create it.
    const ScratchDir scratch(dir + QStringLiteral("/nuova/cartella"));
    FileOps& fs = FileOps::current();

    fs.writeAll(scratch.file(QStringLiteral("w.tmp")), "dati");
    fs.openForWriting(scratch.file(QStringLiteral("o.tmp")));
    TestLists::writeBytes(dir + QStringLiteral("/in.dom"), "abc");
    ConvertToWorkingCopy(scratch, dir + QStringLiteral("/in.dom"));
    ::umask(savedMask);

    QCOMPARE(fileMode(scratch.path()), 0700);
    const QStringList names = TestLists::files(scratch.path());
    // Three files: w.tmp, o.tmp and the working copy.
    QCOMPARE(names.size(), 3);
    for (const QString& name : names)
        QVERIFY2(fileMode(scratch.file(name)) == 0600, qPrintable(name));

    // A command's guard removes its scratch files on the way out.
    {
        // When the guard goes out of scope it removes every file added to it.
        ScratchGuard guard;
        for (const QString& name : names)
            guard.add(scratch.file(name));
    }
    QCOMPARE(TestLists::files(scratch.path()), QStringList());
}

void ListsTest::plantedSymlinkIsNotFollowed() {
    const QString dir = freshDir();
    const ScratchDir scratch(dir + QStringLiteral("/scratch"));
    const QString victim = dir + QStringLiteral("/altrui.txt");
    TestLists::writeBytes(victim, "da non toccare");
    // A symbolic link stands at the working copy's path and points to a file outside the scratch
    // directory.
    QVERIFY(QFile::link(victim, scratch.workingCopy()));
    TestLists::writeBytes(dir + QStringLiteral("/in.dom"), "abcdef");

    // The conversion must replace the link, not write through it: the other file keeps its bytes
    // and the working copy is a real file.
    ConvertToWorkingCopy(scratch, dir + QStringLiteral("/in.dom"));

    QCOMPARE(TestLists::bytes(victim), QByteArray("da non toccare"));
    QVERIFY(!QFileInfo(scratch.workingCopy()).isSymLink());
    QCOMPARE(TestLists::bytes(scratch.workingCopy()), opensslRc4(modCrypt::ListKey, "abcdef"));
}

// main runs the tests with a QCoreApplication, without GUI.
QTEST_GUILESS_MAIN(ListsTest)

#include "test_lists.moc"
