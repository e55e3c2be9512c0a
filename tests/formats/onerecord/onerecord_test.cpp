// A data format added with one record and nothing else: a semicolon-delimited text whose
// record (onerecord/formats/formats.def) this test's registry alone holds. COPY writes it,
// DATA reads it, and the lists of the dialogs and the file dialogs' type list offer it.
#include <algorithm>
#include <string>
#include <vector>

#include "../fixture.h"
#include "formats/registry.h"
#include "framework/filedialogs.h"
#include "framework/uicallbacks.h"

namespace formatstest {
namespace {

using OneFormatRecord = Workspace;

bool Offers(FormatList list, int code) {
    const std::vector<int> codes = FormatsOffered(list);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// COPY writes the comma-delimited layout with semicolons, and DATA reads it back.
TEST_F(OneFormatRecord, CopyWritesItAndDataReadsItBack) {
    ASSERT_EQ(FormatFromExtension("ssv"), kFormatSemicolon);
    SetCalendar(kCalPeriodsPerYear, 4, 1990, 1);
    SERIES* x = MakeSeries("X", 1, {1.5, NA, 3.25, -4e20});
    SERIES* y = MakeSeries("Y", 1, {2, 4, 6, 8});
    const std::string semicolons = TempPath("one.ssv"), commas = TempPath("one.csv");
    EXPECT_EQ(Raised([&] { Copy(semicolons, CopyOf("SSV", {x, y})); }), 0) << captured;
    Copy(commas, CopyOf("CDF", {x, y}));
    std::string expected = FileText(commas);
    std::replace(expected.begin(), expected.end(), ',', ';');
    EXPECT_EQ(FileText(semicolons), expected);
    EXPECT_EQ(expected.rfind("\"\";\"X\";\"Y\"\n\"1990:01\";1.5;2\n", 0), 0u) << expected;

    MakeSeries("X", 1, {0, 0, 0, 0});
    MakeSeries("Y", 1, {0, 0, 0, 0});
    EXPECT_EQ(Raised([&] { Data(semicolons, ColumnsOf("SSV", 1, 4)); }), 0) << captured;
    ExpectValues(Values("X", 1, 4), {1.5, NA, 3.25, -4e20});
    ExpectValues(Values("Y", 1, 4), {2, 4, 6, 8});

    std::remove(semicolons.c_str());
    std::remove(commas.c_str());
}

// The lists of the window side and the file dialogs offer it, with its own row.
TEST_F(OneFormatRecord, TheDialogsOfferIt) {
    for (const FormatList list :
         {FormatList::kImport, FormatList::kExportTo, FormatList::kDataWizard, FormatList::kReportImport})
        EXPECT_TRUE(Offers(list, kFormatSemicolon)) << static_cast<int>(list);
    const FileTypeRow* row = FindFileType(kFormatSemicolon);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->description, "Semicolon Delimited(*.*)");
    EXPECT_EQ(row->pattern, nullptr);
    EXPECT_STREQ(row->extension, "TXT");
    const std::vector<int> imported = FormatsOffered(FormatList::kImport);
    const FileTypeList types = BuildFileTypeList(imported.data(), kFormatSemicolon);
    ASSERT_FALSE(types.codes.empty());
    EXPECT_EQ(types.codes.back(), kFormatSemicolon);
    EXPECT_EQ(types.filters.back().description, "Semicolon Delimited(*.*)");
    EXPECT_EQ(types.start, static_cast<int>(types.codes.size()));
    EXPECT_EQ(FileQuestionFilterKinds(kFormatSemicolon), (std::vector<int>{kFormatSemicolon, 1}));
}

}  // namespace
}  // namespace formatstest
