#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The rows of the list box: the question texts of the open list, read-only.
// The texts are shared with the list they come from, not copied, so filling
// the box with a million questions costs one reset.
class QuestionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setTexts(const QStringList& texts);
    const QStringList& texts() const { return m_texts; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_texts;
};
