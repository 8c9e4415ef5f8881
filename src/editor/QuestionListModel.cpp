/*
 * Serves the list box its rows from one of two sources. setTexts gives ready strings. setRecords
 * shows each record's question field directly, and texts() builds the matching string list only
 * when first asked for, then keeps it.
 */
#include "QuestionListModel.h"

#include "ListText.h"

void QuestionListModel::setTexts(const QStringList& texts) {
    beginResetModel();
    m_records.clear();
    m_fromRecords = false;
    m_texts = texts;
    m_textsMade = true;
    endResetModel();
}

// The texts are dropped and marked unmade, so the next texts() call builds them from these
// records.
void QuestionListModel::setRecords(const QList<QuestionRecord>& records) {
    beginResetModel();
    m_records = records;
    m_fromRecords = true;
    m_texts.clear();
    m_textsMade = false;
    endResetModel();
}

const QStringList& QuestionListModel::texts() const {
    if (!m_textsMade) {
        m_texts = ListText::questionTexts(m_records);
        m_textsMade = true;
    }
    return m_texts;
}

qsizetype QuestionListModel::rows() const {
    // Counts from whichever source was set last, because m_texts may still be unmade while the
    // rows come from records.
    return m_fromRecords ? m_records.size() : m_texts.size();
}

int QuestionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows());
}

QVariant QuestionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_fromRecords ? m_records.at(index.row()).question : m_texts.at(index.row());
}

Qt::ItemFlags QuestionListModel::flags(const QModelIndex& index) const {
    // Selectable, never edited in place: the fields below edit a question.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
