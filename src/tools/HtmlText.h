#pragma once

#include <QString>
#include <QStringView>

// HTML written by other quiz tools, read as the plain text a browser shows.
namespace HtmlText {

// Tags and comments are removed; a line break, paragraph, list item, cell
// or other block tag stands for a space; entities, named and numeric, are
// decoded (an unknown one stays as written); every run of spaces, tabs and
// line breaks of the source is one space, none at either end. A "<" that
// starts no tag is text.
QString toPlainText(QStringView html);

} // namespace HtmlText
