#pragma once

#include "QuestionRecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The rows of the list box: the question texts of the open list, read-only.
// The texts are shared with the list they come from, not copied: filling the
// box with the records of a million questions costs one reset, and the list
// of texts is made only when texts() is asked for.
class QuestionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setTexts(const QStringList& texts);
    void setRecords(const QList<QuestionRecord>& records);
    const QStringList& texts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    qsizetype rows() const;

    QList<QuestionRecord> m_records; // the rows, when set from records
    bool m_fromRecords = false;
    mutable QStringList m_texts; // the rows; made from m_records when first asked for
    mutable bool m_textsMade = true;
};
