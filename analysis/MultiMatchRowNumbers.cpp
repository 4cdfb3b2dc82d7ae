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
    // The table rows' links are numbered on the worker threads; a link to a
    // row outside the table is left as kOutside and numbered afterwards, in
    // row and slot order on one thread, so that the rows outside get the
    // numbers of their first sight in that order whatever the threads did.
    const std::size_t n = Index(n_);
    byRow_.resize(tableRows_ * n);
    constexpr std::size_t kRowsPerBlock = 1024;
    const std::size_t blocks = (tableRows_ + kRowsPerBlock - 1) / kRowsPerBlock;
    std::vector<std::vector<std::size_t>> outsideAt(blocks);
    ForEachBlockParallel(tableRows_, kRowsPerBlock, [&](std::size_t first, std::size_t end) {
        std::vector<std::size_t>& outside = outsideAt[first / kRowsPerBlock];
        for (std::size_t r = first; r < end; ++r) {
            const MultiMatchRow* row = rows_[r];
            for (int s = 0; s < n_; ++s) {
                const MultiMatchRow* link = row->LinkAt(s);
                const int32_t number = link != nullptr ? TableNumberOf(link, s) : kNone;
                byRow_[r * n + Index(s)] = number;
                if (number == kOutside)
                    outside.push_back(r * n + Index(s));
            }
        }
    });
    for (const std::vector<std::size_t>& outside : outsideAt) {
        for (const std::size_t at : outside)
            byRow_[at] = OutsideNumberOf(rows_[at / n]->LinkAt(static_cast<int>(at % n)));
    }
    // rows_ may grow inside the loop: the rows outside found so far are
    // numbered and their own links read in turn.
    for (std::size_t r = tableRows_; r < rows_.size(); ++r) {
        const MultiMatchRow* row = rows_[r];
        for (int s = 0; s < n_; ++s) {
            MultiMatchRow* link = row->LinkAt(s);
            int32_t number = link != nullptr ? TableNumberOf(link, s) : kNone;
            if (number == kOutside)
                number = OutsideNumberOf(link);
            byRow_.push_back(number);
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

int32_t MultiMatchRowNumbers::TableNumberOf(const MultiMatchRow* row, int slot) const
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
    return kOutside;
}

int32_t MultiMatchRowNumbers::OutsideNumberOf(MultiMatchRow* row)
{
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
