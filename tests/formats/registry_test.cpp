/*
 * Checks the data format registry from outside: keywords are looked up to codes, and codes are
 * turned into names, capabilities, dialog lists and delimiters. Some expectations are literal
 * tables, while others walk the records themselves, so a new record is tested without a new row
 * here. Refusals are checked twice, by the error number that Raised returns and by the message
 * text collected in the fixture's captured string. That string is shared within a test, so it is
 * cleared before a call whose message is searched.
 */
#include <cctype>
#include <string>
#include <vector>

#include "fixture.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/tableread.h"
#include "formats/writer.h"

namespace formatstest {
namespace {

using Registry = Workspace;

TEST_F(Registry, KeywordsAndExtensionsGiveTheirCodes) {
    const struct {
        const char* text;
        DataFormatCode code;
    } cases[] = {
        {"fred", 108}, {"Fred ", 108}, {"FRED", 108}, {"free", 141}, {"FREE", 141}, {"FRE", 141},
        {"wk1", 127},  {"WK3", 127},   {"WRK", 127},  {"exc", 125},  {"EXCEL", 125}, {"(F10.2)", 143},
        {"   ", 143},  {"XLSX", 126},  {"XLSM", 125}, {"PORTABLE", 102}, {"csv\t", 100}, {"CDF", 122},
        {"tsd", 123},  {"prn", 121},   {"binary", 142}, {"HTML", 129},
    };
    for (const auto& c : cases) {
        // In this table 100 marks a text that must be refused, here "csv\t"; it is never compared
        // with a returned code.
        if (c.code == 100) {
            EXPECT_EQ(Raised([&] { FormatFromExtension(c.text); }), 1843) << c.text;
        } else {
            EXPECT_EQ(FormatFromExtension(c.text), c.code) << c.text;
        }
    }
    captured.clear();
    EXPECT_EQ(Raised([] { FormatFromExtension("ABC"); }), 1843);
    EXPECT_NE(captured.find("ABC"), std::string::npos) << captured;
}

TEST_F(Registry, CapabilitiesAndRejection) {
    for (DataFormatCode c : {124, 102, 121, 142, 101, 125})
        EXPECT_EQ(FormatNeedsOwnFile(c), 1) << c;
    // 999 has no record, and the answer for it must be 0, not an error.
    for (DataFormatCode c : {122, 123, 141, 143, 999})
        EXPECT_EQ(FormatNeedsOwnFile(c), 0) << c;
    EXPECT_EQ(FormatIsBinary(142), 1);
    EXPECT_EQ(FormatIsBinary(121), 0);
    captured.clear();
    // The caller passes only the number 126, so the name in the message has to come from the
    // code's record.
    EXPECT_EQ(Raised([] { RejectFormatCode(126); }), 1843);
    EXPECT_NE(captured.find("EXCEL 2007"), std::string::npos) << captured;
}

// Each record's keywords lead back to it, in any case and with trailing blanks, and its
// name is the one error 1843 gives; the instructions take what the records say.
TEST_F(Registry, EveryKeywordOfARecordGivesItsCode) {
    // A keyword listed by two records would fail here for one of them, since a lookup gives a
    // single code.
    for (const DataFormatRecord& f : DataFormats()) {
        std::string list = f.keywords;
        // The step is inside the body: for "AB|C" the first pass takes 0 to 2 and sets start to 3,
        // the second finds no bar, takes "C" and sets start to 5, past the size of 4.
        for (std::size_t start = 0; start < list.size();) {
            std::size_t end = list.find('|', start);
            if (end == std::string::npos) end = list.size();
            std::string keyword = list.substr(start, end - start);
            start = end + 1;
            EXPECT_EQ(FormatFromExtension(keyword.c_str()), f.code) << keyword;
            // This changes the keyword in place, so the lookup of its original spelling has to
            // come first. The inner cast matters because tolower is undefined for negative char
            // values other than EOF.
            for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(FormatFromExtension((keyword + " ").c_str()), f.code) << keyword;
        }
        EXPECT_STREQ(FormatDisplayName(f.code), f.name);
    }
    const struct {
        const char* format;
        std::uint32_t instruction;
        DataFormatCode code;  // kFormatUnknown: refused
    } taken[] = {
        {"HTM", kTakenByCopy, kFormatHtml},   {"TEX", kTakenByCopy, kFormatTex},
        {"HTML", kTakenByWrite, kFormatHtml}, {"TEX", kTakenByWrite, kFormatUnknown},
        {"", kTakenByCopy, kFormatFree},      {"XLSX", kTakenByCopy, kFormatUnknown},
        {"DBF", kTakenByRead, kFormatUnknown}, {"MAT", kTakenByStore, kFormatMatlab},
        {"FREE", kTakenByStore, kFormatUnknown},
    };
    // The answer depends on the instruction as well as the name: TEX is taken by copy but refused
    // by write.
    for (const auto& t : taken) {
        if (t.code == kFormatUnknown)
            EXPECT_EQ(Raised([&] { FormatTakenBy(t.format, kFormatFree, t.instruction); }), 1843) << t.format;
        else
            EXPECT_EQ(FormatTakenBy(t.format, kFormatFree, t.instruction), t.code) << t.format;
    }
    // The loop above has already raised refusals, whose messages must not satisfy the search
    // below.
    captured.clear();
    EXPECT_EQ(Raised([] { FormatTakenBy("MAT", kFormatFree, kTakenByCopy); }), 1843);
    EXPECT_NE(captured.find("MATLAB is not"), std::string::npos) << captured;
}

}  // namespace
}  // namespace formatstest

namespace formatstest {
namespace {

// The lists of the window side, as they were when each was kept by hand; the records give
// the same codes in the same order.
TEST_F(Registry, TheDialogListsComeFromTheRecords) {
    const struct {
        FormatList list;
        // Vector comparison makes order count, and the closing 0 is part of the expected list.
        std::vector<int> codes;
    } lists[] = {
        {FormatList::kImport,
         {142, 101, 102, 127, 122, 123, 125, 126, 128, 124, 129, 121, 133, 134, 130, 131, 132, 107, 103, 144, 0}},
        {FormatList::kExportTo, {125, 101, 127, 122, 123, 121, 130, 102, 129, 128, 124, 0}},
        {FormatList::kDataWizard, {2, 125, 126, 127, 121, 122, 133, 134, 144, 128, 124, 0}},
        {FormatList::kReportImport, {122, 123, 125, 126, 127, 133, 134, 128, 0}},
    };
    for (const auto& l : lists) EXPECT_EQ(FormatsOffered(l.list), l.codes) << static_cast<int>(l.list);
    // What a list offers, the format can do.
    for (const int code : FormatsOffered(FormatList::kExportTo))
        if (code) EXPECT_NE(CreateWriterForFormat(code), nullptr) << code;
    // A reader of another type fails as a null one does, because dynamic_cast gives null for both.
    // The temporary that owns the reader lives until the comparison is done.
    for (const FormatList list : {FormatList::kDataWizard, FormatList::kReportImport})
        for (const int code : FormatsOffered(list))
            if (code) EXPECT_NE(dynamic_cast<ETableRead*>(CreateReaderForFormat(code).get()), nullptr) << code;
}

// The delimited texts take their delimiter and quote from their records; the other formats
// have none, and a code without a record is no delimited text.
TEST_F(Registry, DelimitersComeFromTheRecords) {
    const struct {
        DataFormatCode code;
        char delimiter, quote;
        // Kept apart from the quote character: kFormatTsd has a quote but expects false here.
        bool quotedTexts;
    } cases[] = {
        {kFormatCdf, ',', '"', true}, {kFormatTsd, '\t', '"', false}, {kFormatPrn, 0, 0, false},
        {kFormatPrnDirect, 0, 0, false}, {kFormatXls, 0, 0, false}, {999, 0, 0, false},
    };
    for (const auto& c : cases) {
        const DelimitedText t = FormatFields(c.code);
        EXPECT_EQ(t.delimiter, c.delimiter) << c.code;
        EXPECT_EQ(t.quote, c.quote) << c.code;
        EXPECT_EQ(t.quotedTexts, c.quotedTexts) << c.code;
    }
}

}  // namespace
}  // namespace formatstest
