// The labelled covariance table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "regression/covtable.h"
#include "sources/himemory/himemory.h"

namespace {

// Has FillLabelledSymmetricMatrix write a packed symmetric matrix into a report table and checks
// the places, values, flags and pictures of the resulting cells. Labels builds the block of
// fixed-size names the call takes, and its result must be kept alive during the call because only
// a pointer is passed. RealAt and TextAt then read the cells back, and the current row shows how
// far the table was advanced.
std::vector<char> Labels(const std::vector<std::string>& names) {
    // The zero fill and the copy limit of one byte less than the slot leave every name terminated,
    // however long it is.
    std::vector<char> out(names.size() * kCovarianceLabelBytes, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        std::strncpy(out.data() + i * kCovarianceLabelBytes, names[i].c_str(), kCovarianceLabelBytes - 1);
    return out;
}

double RealAt(const SPREADREPORT& t, std::int64_t r, std::int64_t c) {
    ReportCell cell;
    // Only a missing cell is reported; the kind is not checked, so a text cell would not be
    // noticed here.
    EXPECT_TRUE(t.GetCell(r, c, cell)) << r << "," << c;
    return cell.real;
}

std::string TextAt(const SPREADREPORT& t, std::int64_t r, std::int64_t c) {
    ReportCell cell;
    if (!t.GetCell(r, c, cell) || cell.kind != kCellText) return "<none>";
    return cell.text;
}

TEST(CovarianceTable, ValuesCorrelationsAndAZeroVariance) {
    ResetCoreHooks();
    SPREADREPORT* t = NewSpreadReport(kPoolPermanent);
    t->SetCurrentRow(2);
    // [4 2 0; 2 9 0; 0 0 0] packed by rows of the lower triangle.
    const double packed[] = {4.0, 2.0, 9.0, 0.0, 0.0, 0.0};
    const auto labels = Labels({"A", "B", "C"});
    FillLabelledSymmetricMatrix(*t, labels.data(), packed, 3);
    // Headers on row 3, matrix rows 4..6.
    EXPECT_EQ(TextAt(*t, 3, 1), "A");
    EXPECT_EQ(TextAt(*t, 3, 3), "C");
    EXPECT_EQ(TextAt(*t, 4, 0), "A");
    EXPECT_EQ(TextAt(*t, 6, 0), "C");
    EXPECT_EQ(RealAt(*t, 4, 1), 4.0);
    EXPECT_EQ(RealAt(*t, 5, 1), 2.0);
    EXPECT_EQ(RealAt(*t, 5, 2), 9.0);
    // Covariances stand on and below the diagonal, correlations above it: 2 / sqrt(4 * 9) = 2 / 6.
    EXPECT_NEAR(RealAt(*t, 4, 2), 2.0 / 6.0, 1e-15);
    EXPECT_EQ(RealAt(*t, 4, 3), 0.0) << "zero variance: correlation 0";
    EXPECT_EQ(RealAt(*t, 5, 3), 0.0);
    ReportCell cell;
    t->GetCell(4, 2, cell);
    // 2050 is 2048 + 2, so a correlation cell carries the flag value 2 of the covariance cells
    // plus one further bit.
    EXPECT_EQ(cell.flags, 2050);
    EXPECT_STREQ(t->GetPicture(4, 2), "%8.5lf");
    t->GetCell(5, 1, cell);
    EXPECT_EQ(cell.flags, 2);
    EXPECT_STRNE(t->GetPicture(5, 1), "%8.5lf");
    EXPECT_EQ(t->CurrentRow(), 6);
    DeleteSpreadReport(t);
}

TEST(CovarianceTable, LongLabelsStaggerTheHeadersAndEmptyMatrixOnlyAdvances) {
    ResetCoreHooks();
    SPREADREPORT* t = NewSpreadReport(kPoolPermanent);
    const double packed[] = {1.0, 0.5, 1.0, 0.25, 0.5, 1.0};
    const auto labels = Labels({"LONGNAME_001", "B", "C"});
    FillLabelledSymmetricMatrix(*t, labels.data(), packed, 3);
    // With the long name the headers alternate between rows 1 and 2, so neighbouring names do not
    // meet on one row.
    EXPECT_EQ(TextAt(*t, 1, 1), "LONGNAME_001");
    EXPECT_EQ(TextAt(*t, 2, 2), "B");
    EXPECT_EQ(TextAt(*t, 1, 3), "C");
    EXPECT_EQ(TextAt(*t, 3, 0), "LONGNAME_001") << "first matrix row two rows below the first header row";
    EXPECT_EQ(t->CurrentRow(), 5);

    SPREADREPORT* e = NewSpreadReport(kPoolPermanent);
    e->SetCurrentRow(4);
    // With size 0 the null pointers are not read; the current row still moves on by one and no
    // cell is made.
    FillLabelledSymmetricMatrix(*e, nullptr, nullptr, 0);
    EXPECT_EQ(e->CurrentRow(), 5);
    EXPECT_EQ(e->Rows(), 0);
    DeleteSpreadReport(e);
    DeleteSpreadReport(t);
}

}  // namespace
