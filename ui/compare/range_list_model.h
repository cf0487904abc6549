// The compare window's list of difference ranges, a row per range the
// survey has kept, taken in as the survey finds them: its first and last
// offset, its length, its differing bytes and its kind.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <cstdint>

class CompareSurvey;

class RangeListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kStart, kLast, kLength, kDiffering, kKind, kColumns };

    explicit RangeListModel(QObject* parent = nullptr);

    // Lists what `survey` (not owned) keeps; null lists nothing.
    void SetSurvey(const CompareSurvey* survey);
    // Takes in the ranges kept since it last looked; called on a timer while
    // the survey runs, and once more when it ends.
    void Refresh();
    // Starts over, empty, for a new pass of the survey.
    void Reset();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    const CompareSurvey* m_survey = nullptr;
    std::size_t m_rows = 0;
};
