#include "QuestionFormat.h"

#include "AikenFormat.h"
#include "CsvFormat.h"
#include "GiftFormat.h"

#include <QFileInfo>

namespace QuestionFormat {

std::optional<Format> fromName(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("csv"))
        return Format::Csv;
    if (n == QLatin1String("aiken"))
        return Format::Aiken;
    if (n == QLatin1String("gift"))
        return Format::Gift;
    return std::nullopt;
}

std::optional<Format> fromPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("txt"))
        return Format::Aiken;
    if (suffix == QLatin1String("gift"))
        return Format::Gift;
    return std::nullopt;
}

QByteArray write(Format format, const QList<QuestionRecord>& records, char csvDelimiter)
{
    switch (format) {
    case Format::Csv: return CsvFormat::write(records, csvDelimiter);
    case Format::Aiken: return AikenFormat::write(records);
    case Format::Gift: return GiftFormat::write(records);
    }
    return {};
}

ImportReport read(Format format, const QByteArray& bytes, int difficulty)
{
    switch (format) {
    case Format::Csv: return CsvFormat::read(bytes);
    case Format::Aiken: return AikenFormat::read(bytes, difficulty);
    case Format::Gift: return GiftFormat::read(bytes, difficulty);
    }
    return {};
}

} // namespace QuestionFormat
