#pragma once

#include "ListReplace.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of the preview of "Trova e sostituisci": one per field that would
// change, with a check box, checked when the replacement may be written. A
// refused row has no box to tick and says why. A model rather than a table
// of items: a replacement over a million questions lists a million rows.
class ReplacePreviewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NumberColumn, FieldColumn, BeforeColumn, AfterColumn, NoteColumn, Columns };

    using QAbstractTableModel::QAbstractTableModel;

    void setPreview(ListReplace::Preview preview);
    const ListReplace::Preview& preview() const { return m_preview; }

    bool isChecked(int row) const { return m_checked[std::size_t(row)] != 0; }
    // Every allowed row checked, or none.
    void setAllChecked(bool checked);
    qsizetype checkedCount() const { return m_checkedCount; }
    // The checked matches, in list order, taken out: the preview is left
    // empty. Nothing is copied when every row is checked.
    QList<ListReplace::Match> takeChecked();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void checkedCountChanged();

private:
    ListReplace::Preview m_preview;
    std::vector<char> m_checked;
    qsizetype m_checkedCount = 0;
};
