/*
 * Keeps a ListReplace::Preview beside a parallel vector of check flags, one char per match.
 * m_checkedCount always equals the number of set flags, so the dialog tests it without a scan.
 * setPreview, setAllChecked and setData each keep the count in step and emit checkedCountChanged.
 * takeChecked moves the checked matches out and resets the model to an empty preview.
 */
#include "ReplacePreviewModel.h"

#include <QColor>

void ReplacePreviewModel::setPreview(ListReplace::Preview preview) {
    beginResetModel();
    m_preview = std::move(preview);
    // Every allowed match starts checked and every refused one unchecked. For example, 5 matches
    // with 1 refused start with a count of 4.
    m_checked.assign(std::size_t(m_preview.matches.size()), 0);
    m_checkedCount = 0;
    for (qsizetype k = 0; k < m_preview.matches.size(); ++k)
        if (m_preview.matches[k].allowed()) {
            m_checked[std::size_t(k)] = 1;
            ++m_checkedCount;
        }
    endResetModel();
    Q_EMIT checkedCountChanged();
}

void ReplacePreviewModel::setAllChecked(bool checked) {
    m_checkedCount = 0;
    for (qsizetype k = 0; k < m_preview.matches.size(); ++k) {
        // Refused rows stay unchecked even for Seleziona tutte, so the count afterwards is the
        // number of allowed rows.
        const bool on = checked && m_preview.matches[k].allowed();
        m_checked[std::size_t(k)] = on ? 1 : 0;
        m_checkedCount += on ? 1 : 0;
    }
    // Only the number column carries the check box, so only that column is reported changed. An
    // empty preview reports no range at all.
    if (!m_preview.matches.isEmpty())
        Q_EMIT dataChanged(index(0, NumberColumn), index(rowCount() - 1, NumberColumn),
                           {Qt::CheckStateRole});
    Q_EMIT checkedCountChanged();
}

QList<ListReplace::Match> ReplacePreviewModel::takeChecked() {
    QList<ListReplace::Match> out;
    // When every row is checked, the whole list is moved out with no loop over the rows. The
    // moved-from list is then replaced by setPreview below.
    if (m_checkedCount == m_preview.matches.size()) {
        out = std::move(m_preview.matches);
    } else {
        out.reserve(m_checkedCount);
        for (qsizetype k = 0; k < m_preview.matches.size(); ++k)
            if (m_checked[std::size_t(k)])
                out.append(std::move(m_preview.matches[k]));
    }
    // The reset leaves zero rows and zero checked and emits checkedCountChanged, so the dialog
    // disables its replace buttons.
    setPreview({});
    return out;
}

int ReplacePreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_preview.matches.size());
}

int ReplacePreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant ReplacePreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ListReplace::Match& m = m_preview.matches[index.row()];
    if (role == Qt::CheckStateRole && index.column() == NumberColumn)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole && index.column() == NoteColumn && !m.allowed())
        return QColor(0xb0, 0x00, 0x00);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case NumberColumn:
        // m.index counts questions from 0, while the reader sees them numbered from 1.
        return QString::number(m.index + 1);
    case FieldColumn:
        return QuestionCheck::fieldName(m.field);
    case BeforeColumn:
        return m.before;
    case AfterColumn:
        return m.after;
    case NoteColumn:
        if (!m.allowed())
            return QStringLiteral("Non sostituibile: %1").arg(m.refusal);
        return m.occurrences == 1 ? QStringLiteral("1 occorrenza")
                                  : QStringLiteral("%1 occorrenze").arg(m.occurrences);
    default:
        return {};
    }
}

bool ReplacePreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Refused rows cannot be ticked even by a direct setData call. flags already hides their box
    // in the view.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != NumberColumn ||
        !m_preview.matches[index.row()].allowed())
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    // Setting a state the row already has succeeds with no signal and no change, so the count
    // cannot drift.
    if (on == isChecked(index.row()))
        return true;
    m_checked[std::size_t(index.row())] = on ? 1 : 0;
    m_checkedCount += on ? 1 : -1;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT checkedCountChanged();
    return true;
}

Qt::ItemFlags ReplacePreviewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == NumberColumn) {
        // A refused row shows its box greyed: nothing to tick.
        if (m_preview.matches[index.row()].allowed())
            f |= Qt::ItemIsUserCheckable;
        else
            f &= ~Qt::ItemIsEnabled;
    }
    return f;
}

QVariant ReplacePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberColumn:
        return QStringLiteral("Domanda n.");
    case FieldColumn:
        return QStringLiteral("Campo");
    case BeforeColumn:
        return QStringLiteral("Prima");
    case AfterColumn:
        return QStringLiteral("Dopo");
    case NoteColumn:
        return QStringLiteral("Note");
    default:
        return {};
    }
}
