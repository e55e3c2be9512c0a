// REPORT tables exported by a program: the HTML, TeX and XML spreadsheet files equal
// golden files that Python's html.parser and xml.etree and LibreOffice read back
// (fixtures/check_user_report.py, its verdict beside it); the delimited text and the text
// form go to units of their own; a format with no table writer is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine.h"
#include "../common/golden.h"
#include "../common/tempfile.h"

namespace {

using instructionstest::Fixture;
using instructionstest::output;

using testsupport::FileText;

class UserReport : public instructionstest::Engine {};

// The table of the golden files: headers with markup characters, labels, an integer,
// reals under a picture, a missing value, a decorated value and a note spanning the row.
constexpr const char* kBuild = R"(declare vect[string] h(3)
compute h(1)="Variable", h(2)="Model 1", h(3)="Model <2>"
report(action=define,hlabels=h)
report(atrow=1,atcol=1) "Constant" 1.5 -2.25
report(atrow=2,atcol=1) "A & B" 12 %na
report(atrow=3,atcol=2,special=parens) 0.25
report(atrow=3,atcol=3,special=threestars) 4.125
report(row=new,atcol=1,span) "Note: t > 2 & <b>"
report(action=format,picture="*.##",atcol=2)
)";

TEST_F(UserReport, ExportsEqualTheGoldenFiles) {
    struct Case {
        const char* format;
        const char* golden;
    } cases[] = {{"html", "user_report.html"}, {"tex", "user_report.tex"}, {"xml", "user_report.xml"}};
    std::string program = kBuild;
    for (const Case& k : cases) {
        const std::string path = testsupport::TempFilePath(k.golden);
        std::remove(path.c_str());
        program += "open copy " + path + "\nreport(action=show,format=" + k.format + ")\nclose copy\n";
    }
    ASSERT_EQ(Run(program), 0) << output;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.golden);
        testsupport::ExpectGoldenFile(Fixture(k.golden), FileText(testsupport::TempFilePath(k.golden)));
        std::remove(testsupport::TempFilePath(k.golden).c_str());
    }
}

// The other units and formats: a named unit with its own file, the text form on a unit,
// a format with no table writer, an unknown format word.
TEST_F(UserReport, UnitsAndRefusedFormats) {
    const std::string csv = testsupport::TempFilePath("user_report.csv");
    const std::string text = testsupport::TempFilePath("user_report.txt");
    ASSERT_EQ(Run(std::string(kBuild) + "open tables " + csv + "\nreport(action=show,format=cdf,unit=tables)\nclose tables\n" +
                  "open listing " + text + "\nreport(action=show,unit=listing)\nclose listing\n"),
              0)
        << output;
    // The delimited text takes the values themselves, whole, not their pictures.
    EXPECT_EQ(FileText(csv), "\"Variable\",\"Model 1\",\"Model <2>\"\n\"Constant\",1.5,-2.25\n"
                             "\"A & B\",12,NA\n\"\",0.25,4.125\n\"Note: t > 2 & <b>\",\"\",\"\"\n");
    EXPECT_EQ(FileText(text), "Variable Model 1 Model <2> \nConstant    1.50     -2.25 \nA & B         12        NA \n"
                              "          (0.25)   4.12*** \nNote: t > 2 & <b>          \n");
    std::remove(csv.c_str());
    std::remove(text.c_str());

    struct Refused {
        const char* format;
        int error;
    } refused[] = {{"vkd", 1843}, {"nosuch", 1843}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.format);
        output.clear();
        EXPECT_EQ(Run(std::string("report 1\nreport(action=show,format=") + r.format + ")\n"), r.error) << output;
    }
}

}  // namespace
