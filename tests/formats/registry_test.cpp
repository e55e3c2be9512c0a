#include "fixture.h"
#include "formats/registry.h"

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
    for (DataFormatCode c : {122, 123, 141, 143, 999})
        EXPECT_EQ(FormatNeedsOwnFile(c), 0) << c;
    EXPECT_EQ(FormatIsBinary(142), 1);
    EXPECT_EQ(FormatIsBinary(121), 0);
    captured.clear();
    EXPECT_EQ(Raised([] { RejectFormatCode(126); }), 1843);
    EXPECT_NE(captured.find("EXCEL 2007"), std::string::npos) << captured;
}

}  // namespace
}  // namespace formatstest
