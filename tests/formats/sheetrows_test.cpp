// The worksheet row scanner against the DOM parser that reads the workbook's other parts:
// on well-formed rows both give the same rows, cells, attributes and texts; damaged markup
// stops the scanner, in time linear in its size.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>

#include "formats/sheetrows.h"

namespace {

std::string CellLine(bool hasRef, const std::string& ref, bool hasType, const std::string& type, bool hasStyle,
                     const std::string& style, bool hasValue, const std::string& value, bool hasInline,
                     const std::string& text) {
    auto field = [](bool has, const std::string& s) { return has ? "[" + s + "]" : std::string("-"); };
    return " c" + field(hasRef, ref) + field(hasType, type) + field(hasStyle, style) + " v" + field(hasValue, value) +
           " is" + field(hasInline, text) + "\n";
}

// Rows and cells as the reader took them from the document of the whole sheetData.
std::string DomRows(const std::string& content) {
    TiXmlDocument doc;
    const std::string text = "<sheetData>" + content + "</sheetData>";
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) return "damaged";
    std::string out;
    for (const TiXmlElement* row = doc.RootElement()->FirstChildElement("row"); row; row = row->NextSiblingElement("row")) {
        int r = 0;
        out += row->QueryIntAttribute("r", &r) == TIXML_SUCCESS ? "row " + std::to_string(r) + "\n" : "row -\n";
        for (const TiXmlElement* c = row->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
            const TiXmlElement* v = c->FirstChildElement("v");
            const TiXmlElement* is = c->FirstChildElement("is");
            std::string inlineText;
            for (const TiXmlElement* e = is ? is->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
                if (std::strcmp(e->Value(), "t") == 0 && e->GetText()) inlineText += e->GetText();
                if (std::strcmp(e->Value(), "r") == 0)
                    if (const TiXmlElement* t = e->FirstChildElement("t"))
                        if (t->GetText()) inlineText += t->GetText();
            }
            auto attribute = [&](const char* name) { return c->Attribute(name) ? std::string(c->Attribute(name)) : ""; };
            out += CellLine(c->Attribute("r"), attribute("r"), c->Attribute("t"), attribute("t"), c->Attribute("s"),
                            attribute("s"), v != nullptr, v && v->GetText() ? v->GetText() : "", is != nullptr, inlineText);
        }
    }
    return out;
}

std::string ScannedRows(const std::string& content) {
    SheetRowScanner scanner(content.data(), content.data() + content.size());
    std::string out;
    bool hasNumber = false;
    int number = 0;
    while (scanner.NextRow(hasNumber, number)) {
        out += hasNumber ? "row " + std::to_string(number) + "\n" : "row -\n";
        SheetCell c;
        while (scanner.NextCell(c))
            out += CellLine(c.hasReference, c.reference, c.hasType, c.type, c.hasStyle, c.style, c.hasValue, c.value,
                            c.hasInline, c.inlineText);
    }
    return scanner.Damaged() ? "damaged" : out;
}

TEST(SheetRows, WellFormedRowsReadAsTheDocumentHasThem) {
    const char* const cases[] = {
        "<row r=\"1\"><c r=\"A1\" t=\"n\" s=\"2\"><v>1.5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>-3e2</v></c></row>",
        // White space in values: dropped at the ends, inner runs made one blank.
        "<row><c><v> 1.5 </v></c><c><v>\n 2 \t\n 3 </v></c><c><v>   </v></c></row>",
        // Entities, known and unknown, in texts and attribute values.
        "<row r='7'><c r=\"A&#55;\" t=\"inlineStr\"><is><t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &x; &#233;&#x20AC;</t>"
        "</is></c><c><v>&#49;&#x32;</v></c></row>",
        // Rich text: the first t of each run, phonetic runs left out; an empty t.
        "<row><c t=\"inlineStr\"><is><r><rPr><b/></rPr><t>Rich</t></r><r><t> Text</t><t>no</t></r><rPh><t>ph</t></rPh>"
        "<t/><t>end</t></is></c></row>",
        // A value whose first child is no text, a CDATA value, a second value.
        "<row><c><v><!--x-->5</v></c><c><v><![CDATA[ 7 ]]></v></c><c><v>1</v><v>2</v></c><c><v/></c></row>",
        // Quoted '>', a value without quotes, attributes the reader does not take.
        "<row r=\"3\" spans=\"1:2\"><c r=\"A3\" x=\"a>b\" s='3'><v>4</v></c><c r=B3 t=n><v>6</v></c></row>",
        // Elements that are no cells or rows, cells that are not a row's own, text between.
        "<row r=\"1\"><ext><c r=\"Z9\"><v>9</v></c></ext>text<c r=\"A1\"><f>SUM(A2)</f><v>3</v></c> more </row>"
        "<foo><row r=\"9\"/></foo><?pi x?><!-- <row r=\"8\"/> --><row r=\"5\"/><row r=\"6\"><c r=\"C6\" s=\"1\"/></row>",
        // Names with punctuation, blanks inside tags.
        "<row  r = \"4\" ><c r=\"A4\" ><x:y.z-w a=\"1\"/><v >8</v ></c ></row >",
    };
    for (const char* c : cases) {
        const std::string dom = DomRows(c);
        ASSERT_NE(dom, "damaged") << c;
        EXPECT_EQ(ScannedRows(c), dom) << c;
    }
}

TEST(SheetRows, DamagedMarkupStopsTheScanner) {
    std::string unclosed = "<row r=\"1\">";
    for (int i = 0; i < 100000; ++i) unclosed += "<a>";
    const std::string cases[] = {
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c>",          // the row never closes
        "<row><c><v>1</v></row>",                         // nor the cell
        "<row><c><v>1</w></c></row>",                     // a mismatched end tag
        "<row><c><v>&#xZZ;</v></c></row>",                // a reference that is no number
        "<row><c r=\"A1\" r=\"A2\"><v>1</v></c></row>",   // a repeated attribute
        "<row><c r><v>1</v></c></row>",                   // an attribute without a value
        "<row><c r=\"A1><v>1</v></c></row>",              // an unclosed quote
        "<row><!-- <c/></row>",                           // an unclosed comment
        unclosed,                                         // nesting past the bound
    };
    for (const std::string& c : cases) EXPECT_EQ(ScannedRows(c), "damaged") << c.substr(0, 60);
    // The rows before the damage were read.
    SheetRowScanner scanner(unclosed.data(), unclosed.data() + unclosed.size());
    bool hasNumber = false;
    int number = 0;
    EXPECT_TRUE(scanner.NextRow(hasNumber, number));
    SheetCell cell;
    EXPECT_FALSE(scanner.NextCell(cell));
    EXPECT_TRUE(scanner.Damaged());
}

TEST(SheetRows, NestingIsBoundedBeforeAnyParse) {
    auto nested = [](int depth, const char* inner) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a x=\"1>2\">";
        s += inner;
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    EXPECT_TRUE(XmlNestingWithinBounds(nested(kMostXmlNesting, "<b/>").c_str(), nested(kMostXmlNesting, "<b/>").size()));
    const std::string tooDeep = nested(kMostXmlNesting + 1, "");
    EXPECT_FALSE(XmlNestingWithinBounds(tooDeep.c_str(), tooDeep.size()));
    // Tags in comments, CDATA sections and declarations, and closed tags, do not nest.
    std::string flat = "<?xml version=\"1.0\"?><root>";
    for (int i = 0; i < 1000; ++i) flat += "<e/><!-- <a> --><![CDATA[<a>]]><!DOCTYPE x><b></b>";
    flat += "</root>";
    EXPECT_TRUE(XmlNestingWithinBounds(flat.c_str(), flat.size()));
    std::string unclosed;
    for (int i = 0; i < 100000; ++i) unclosed += "<a>";
    EXPECT_FALSE(XmlNestingWithinBounds(unclosed.c_str(), unclosed.size()));
}

}  // namespace
