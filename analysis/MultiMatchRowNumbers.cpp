#include "analysis/MultiMatchRowNumbers.h"

#include <algorithm>
#include <functional>

MultiMatchRowNumbers::MultiMatchRowNumbers(MultiMatchTable& table) : n_(table.ColumnCount())
{
    for (int c = 0; c < n_; ++c) {
        columnStart_.push_back(static_cast<int32_t>(rows_.size()));
        for (MultiMatchRow& row : table.Column(c).rows)
            rows_.push_back(&row);
    }
    columnStart_.push_back(static_cast<int32_t>(rows_.size()));
    tableRows_ = rows_.size();
    // rows_ may grow inside the loop: rows outside the table are appended.
    const std::size_t n = Index(n_);
    byRow_.reserve(tableRows_ * n);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const MultiMatchRow* row = rows_[r];
        for (int s = 0; s < n_; ++s) {
            MultiMatchRow* link = row->LinkAt(s);
            byRow_.push_back(link != nullptr ? NumberOf(link, s) : kNone);
        }
    }
    const std::size_t rowCount = rows_.size();
    bySlot_.resize(byRow_.size());
    ForEachBlockParallel(rowCount, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t s = 0; s < n; ++s) {
            for (std::size_t r = first; r < end; ++r)
                bySlot_[s * rowCount + r] = byRow_[r * n + s];
        }
    });
}

int32_t MultiMatchRowNumbers::NumberOf(MultiMatchRow* row, int slot)
{
    const std::less<const MultiMatchRow*> before;
    const auto within = [&](int column) {
        const int32_t first = columnStart_[Index(column)];
        const int32_t end = columnStart_[Index(column) + 1];
        return first < end && !before(row, rows_[Index(first)]) && !before(rows_[Index(end - 1)], row);
    };
    // Nearly always a row of the slot's own column.
    int column = slot;
    if (!within(column)) {
        column = 0;
        while (column < n_ && !within(column))
            ++column;
    }
    if (column < n_)
        return columnStart_[Index(column)] + static_cast<int32_t>(row - rows_[Index(columnStart_[Index(column)])]);
    const auto [found, added] = outside_.emplace(row, static_cast<int32_t>(rows_.size()));
    if (added)
        rows_.push_back(row);
    return found->second;
}

int MultiMatchRowNumbers::ColumnOf(int32_t row) const
{
    return static_cast<int>(std::upper_bound(columnStart_.begin(), columnStart_.end(), row) - columnStart_.begin()) -
           1;
}
