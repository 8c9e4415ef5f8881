#include "QuestionListModel.h"

void QuestionListModel::setTexts(const QStringList& texts)
{
    beginResetModel();
    m_texts = texts;
    endResetModel();
}

int QuestionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant QuestionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_texts.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_texts.at(index.row());
}

Qt::ItemFlags QuestionListModel::flags(const QModelIndex& index) const
{
    // Selectable, never edited in place: the fields below edit a question.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
