// "Verifica lista" with the spelling of every question and answer against
// the same check without it, measured in the same run, at 100,000 and
// 1,000,000 questions. The lists are written from the words of the Italian
// dictionary itself, stems and inflected forms, common words far more often
// than rare ones, with misspelt forms, acronyms and numbers among them.
#include "ListHealth.h"
#include "Speller.h"
#include "SpellingCheck.h"

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

const QString DictionaryFolder = QStringLiteral("/usr/share/hunspell");

// Words as texts use them: the dictionary's stems and, about as often, a
// form made by one of the suffix rules of its .aff (plurals, verb forms),
// which the speller can only confirm through the dictionary's affixes.
QStringList dictionaryWords(std::mt19937& rng) {
    struct Rule {
        QString strip, add;
        QRegularExpression condition;
    };
    QHash<QChar, QList<Rule>> suffixes;
    QFile aff(DictionaryFolder + QStringLiteral("/it_IT.aff"));
    QFile dic(DictionaryFolder + QStringLiteral("/it_IT.dic"));
    if (!aff.open(QIODevice::ReadOnly) || !dic.open(QIODevice::ReadOnly))
        throw std::runtime_error("no Italian dictionary: run scripts/install-deps");
    while (!aff.atEnd()) {
        const QStringList p =
            QString::fromUtf8(aff.readLine()).simplified().split(QLatin1Char(' '));
        if (p.size() >= 5 && p[0] == QLatin1String("SFX") && p[1].size() == 1) {
            const QString strip = p[2] == QLatin1String("0") ? QString() : p[2];
            QString add = p[3].section(QLatin1Char('/'), 0, 0);
            if (add == QLatin1String("0"))
                add.clear();
            suffixes[p[1][0]].append(
                {strip, add, QRegularExpression(QStringLiteral("(?:%1)$").arg(p[4]))});
        }
    }
    QStringList words;
    dic.readLine(); // the count
    while (!dic.atEnd()) {
        const QString line = QString::fromUtf8(dic.readLine()).trimmed();
        const QString stem = line.section(QLatin1Char('/'), 0, 0);
        const QString flags = line.section(QLatin1Char('/'), 1);
        if (stem.size() < 2 || stem.contains(QLatin1Char(' ')) || stem.contains(QLatin1Char('.')))
            continue;
        words.append(stem);
        QList<const Rule*> fitting;
        for (const QChar f : flags) {
            const auto rules = suffixes.constFind(f);
            if (rules == suffixes.constEnd())
                continue;
            for (const Rule& r : *rules)
                if (stem.endsWith(r.strip) && r.condition.match(stem).hasMatch())
                    fitting.append(&r);
        }
        if (!fitting.isEmpty()) {
            const Rule& r = *fitting[std::size_t(rng() % std::size_t(fitting.size()))];
            words.append(stem.chopped(r.strip.size()) + r.add);
        }
    }
    return words;
}

// A misspelling as authors make them: a grave accent for an acute one, a
// doubled or a lost letter, two letters swapped.
QString misspell(const QString& word, std::mt19937& rng) {
    QString w = word;
    if (w.endsWith(QChar(0xE9))) // é -> è
        return w.chopped(1) + QChar(0xE8);
    const int at = std::uniform_int_distribution<int>(1, int(w.size()) - 1)(rng);
    switch (rng() % 3) {
    case 0:
        return w.insert(at, w[at]);
    case 1:
        return w.remove(at, 1);
    default:
        std::swap(w[at - 1], w[at]);
        return w;
    }
}

struct Vocabulary {
    QStringList common; // short words of every sentence
    QStringList words;  // by rank: the first the most used
    QStringList wrong;  // misspelt forms, also by rank
    std::discrete_distribution<int> rank;
    std::discrete_distribution<int> wrongRank;
};

Vocabulary makeVocabulary(int distinct, int misspelt, unsigned seed) {
    std::mt19937 rng(seed);
    QStringList stems = dictionaryWords(rng);
    std::shuffle(stems.begin(), stems.end(), rng);
    Vocabulary v;
    v.common =
        QString::fromUtf8("il la di che è in un una per con non del della al alla le dei delle "
                          "quale chi come quando dove perché quanti si da dal nel nella")
            .split(QLatin1Char(' '));
    v.words = stems.mid(0, distinct);
    for (int k = 0; k < misspelt; ++k)
        v.wrong.append(misspell(v.words[k % v.words.size()], rng));
    // Zipf: the word of rank r is used in proportion to 1 / r.
    std::vector<double> weights(std::size_t(v.words.size()));
    for (std::size_t r = 0; r < weights.size(); ++r)
        weights[r] = 1.0 / double(r + 1);
    v.rank = std::discrete_distribution<int>(weights.begin(), weights.end());
    weights.resize(std::size_t(v.wrong.size()));
    v.wrongRank = std::discrete_distribution<int>(weights.begin(), weights.end());
    return v;
}

QString sentence(Vocabulary& v, std::mt19937& rng, int words) {
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    QStringList out;
    for (int k = 0; k < words; ++k) {
        const double c = coin(rng);
        if (c < 0.35)
            out.append(v.common[std::size_t(rng() % std::size_t(v.common.size()))]);
        else if (c < 0.37)
            out.append(v.wrong[v.wrongRank(rng)]);
        else if (c < 0.38)
            out.append(QString::number(1800 + rng() % 220));
        else if (c < 0.385)
            out.append(QStringLiteral("ONU"));
        else
            out.append(v.words[v.rank(rng)]);
    }
    if (!out.isEmpty())
        out[0][0] = out[0][0].toUpper();
    return out.join(QLatin1Char(' '));
}

QList<QuestionRecord> makeList(int n, Vocabulary& v, unsigned seed) {
    std::mt19937 rng(seed);
    QList<QuestionRecord> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        r.question = sentence(v, rng, 8 + int(rng() % 7)) + QLatin1Char('?');
        for (int a = 0; a < 4; ++a)
            r.answers[std::size_t(a)] = sentence(v, rng, 1 + int(rng() % 3));
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        records.append(r);
    }
    return records;
}

std::map<int, QList<QuestionRecord>>* lists = nullptr;
QString ownWords;
QString scratch;

void BM_Check(benchmark::State& state) {
    const QList<QuestionRecord>& records = lists->at(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ListHealth::examine(records));
}

// A speller as the editor has it once started: its dictionary loaded, no
// word asked yet. With the answers kept at answers by an earlier session
// (later), or none (first: the first check on this computer).
std::unique_ptr<Speller> startedSpeller(const QString& answers, bool first) {
    if (first)
        QFile::remove(answers);
    auto speller = std::make_unique<Speller>(QStringList{DictionaryFolder}, ownWords, answers);
    if (!speller->available())
        throw std::runtime_error("no Italian dictionary");
    return speller;
}

// "Verifica lista": the check, and the spelling when there is a speller.
ListHealth::Report verify(const QList<QuestionRecord>& records, Speller* speller) {
    ListHealth::Report report = ListHealth::examine(records);
    if (speller)
        report.spelling = SpellingCheck::run(records, *speller);
    return report;
}

void checkWithSpelling(benchmark::State& state, bool later) {
    const QList<QuestionRecord>& records = lists->at(int(state.range(0)));
    const QString answers = QDir(scratch).filePath(
        QStringLiteral("ortografia-%1-%2.txt").arg(state.range(0)).arg(later ? 1 : 0));
    if (later)
        verify(records, startedSpeller(answers, true).get());
    qsizetype lookups = 0;
    qsizetype unknown = 0;
    std::unique_ptr<Speller> speller;
    for (auto _ : state) {
        state.PauseTiming();
        speller = startedSpeller(answers, !later);
        state.ResumeTiming();
        const ListHealth::Report report = verify(records, speller.get());
        benchmark::DoNotOptimize(report);
        lookups = speller->lookups();
        unknown = report.spelling.words.size();
    }
    state.counters["lookups"] = double(lookups);
    state.counters["unknown"] = double(unknown);
}

// One "Verifica lista" of records, timed in seconds: without spelling
// (variant 0), with it on the first check (1) or later (2).
double timeOnce(const QList<QuestionRecord>& records, int variant, const QString& answers) {
    const std::unique_ptr<Speller> speller =
        variant == 0 ? nullptr : startedSpeller(answers, variant == 1);
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(verify(records, speller.get()));
    return double(clock.nsecsElapsed()) / 1e9;
}

// The three in turn, round after round and in every order, each round's
// ratios taken on their own: a machine that slows for a while slows a whole
// round, not one column. The medians of the rounds' ratios.
std::pair<double, double> pairedRatios(const QList<QuestionRecord>& records, int rounds) {
    const QString first = QDir(scratch).filePath(QStringLiteral("ortografia-paired-first.txt"));
    const QString later = QDir(scratch).filePath(QStringLiteral("ortografia-paired-later.txt"));
    timeOnce(records, 1, later); // the answers a later session finds
    std::vector<double> firstRatios, laterRatios;
    for (int round = 0; round < rounds; ++round) {
        double t[3] = {};
        static const int Orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                         {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int k = 0; k < 3; ++k) {
            const int variant = Orders[round % 6][k];
            t[variant] = timeOnce(records, variant, variant == 1 ? first : later);
        }
        firstRatios.push_back(t[1] / t[0]);
        laterRatios.push_back(t[2] / t[0]);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(firstRatios), median(laterRatios)};
}

void BM_CheckWithSpelling(benchmark::State& state) {
    checkWithSpelling(state, false);
}

void BM_CheckWithSpellingLater(benchmark::State& state) {
    checkWithSpelling(state, true);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    ownWords = dir.filePath(QStringLiteral("parole.txt"));
    scratch = dir.path();

    Vocabulary vocabulary = makeVocabulary(40000, 2000, 1);
    std::map<int, QList<QuestionRecord>> made;
    lists = &made;
    constexpr int Sizes[] = {100000, 1000000};
    for (int n : Sizes)
        made[n] = makeList(n, vocabulary, unsigned(n));
    {
        Speller speller({DictionaryFolder}, ownWords);
        const SpellingReport report = SpellingCheck::run(made.at(100000), speller);
        if (report.words.isEmpty())
            throw std::runtime_error("no unknown word: the list or the dictionary is wrong");
        std::printf("%lld distinct words checked, %lld unknown\n",
                    static_cast<long long>(speller.lookups()),
                    static_cast<long long>(report.words.size()));
    }

    for (int n : Sizes) {
        const int repetitions = n >= 1000000 ? 2 : 4;
        struct Variant {
            const char* name;
            void (*run)(benchmark::State&);
        };
        for (const Variant& v :
             {Variant{"check", BM_Check}, Variant{"check_spelling", BM_CheckWithSpelling},
              Variant{"check_spelling_later", BM_CheckWithSpellingLater}})
            benchmark::RegisterBenchmark(v.name, v.run)
                ->Arg(n)
                ->Iterations(1)
                ->Repetitions(repetitions)
                ->ComputeStatistics("min", BenchReport::fastest)
                ->Unit(benchmark::kMillisecond);
    }
    BenchReport::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto t = [&](const char* name, int n) {
        return reporter.seconds[std::string(name) + "/" + std::to_string(n)];
    };
    std::printf("\n\"Verifica lista\" with spelling against without it, same run (target <= 2)\n"
                "first: no answers kept yet; later: the answers an earlier session kept\n");
    std::printf("%9s %10s %10s %7s %10s %7s\n", "questions", "check ms", "first ms", "ratio",
                "later ms", "ratio");
    for (int n : Sizes) {
        const double check = t("check", n);
        const double first = t("check_spelling", n);
        const double later = t("check_spelling_later", n);
        std::printf("%9d %10.1f %10.1f %6.2fx %10.1f %6.2fx\n", n, check * 1e3, first * 1e3,
                    check > 0 ? first / check : 0.0, later * 1e3, check > 0 ? later / check : 0.0);
    }
    std::printf("\nThe same, round by round (check, first, later in turn), median of the "
                "rounds' ratios\n%9s %7s %7s\n",
                "questions", "first", "later");
    for (int n : Sizes) {
        const auto [first, later] = pairedRatios(made.at(n), n >= 1000000 ? 3 : 7);
        std::printf("%9d %6.2fx %6.2fx\n", n, first, later);
    }
    return 0;
}
