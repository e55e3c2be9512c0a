// GSAVE (GSA): automatic saving of every finished graph, in a format and under a file-name
// pattern whose "*" becomes the number of the graph.

#include "core/errors.h"
#include "core/files.h"
#include "core/lexical.h"
#include "core/messages_4xx.h"
#include "core/messages_18xx.h"
#include "graphics/graph_page.h"
#include "graphics/registration.h"
#include "language/view.h"

namespace {

// Sets the shared state that GraphAutoSave returns: play flags, file pattern and format code. An
// empty pattern turns saving off; otherwise the format comes from FORMAT or, without it, from the
// extension of the pattern. The pattern and format are stored last, after the format has been
// settled.
constexpr OptionDescriptor kGsaOptions[] = {
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
    {"FOOTER", OptionKind::Switch, 0, nullptr, 1},
    {"HEADER", OptionKind::Switch, 0, nullptr, 1},
};
constexpr auto kOptFormat = OptionIndex(kGsaOptions, "FORMAT");
constexpr auto kOptFooter = OptionIndex(kGsaOptions, "FOOTER");
constexpr auto kOptHeader = OptionIndex(kGsaOptions, "HEADER");

// The format a file name's extension asks for: 0 for an extension no graph format has.
int FormatOfExtension(const std::string& pattern) {
    std::string extension;
    // Upper-cased because the table is in capitals, so .eps and .EPS mean the same. The whole
    // extension must match, unlike FORMAT, where three letters are enough.
    for (const char* c = PathExtension(pattern.c_str()); *c; ++c) extension += lexical::UpperChar(*c);
    static const struct {
        const char* extension;
        int code;
    } kExtensions[] = {{"VKG", kExportVKG},
                       {"EPS", kExportPortrait},
                       {"HPG", kExportHPGLPlotter},
                       {"PLT", kExportHPGLPlotter},
                       {"WMF", kExportWindowsMetafile},
                       {"EMF", kExportEnhancedMetafile},
                       {"PIC", kExportPIC}};
    for (const auto& e : kExtensions)
        if (extension == e.extension) return e.code;
    return 0;
}

void InstrGsa() {
    const InstructionView p;
    // Bit 1 is set when HEADER is off and bit 2 when FOOTER is off, so the defaults give 0 and
    // both off give 3. The flags are stored even when the pattern is empty.
    GraphAutoSave().playFlags = (p.Switch(kOptHeader) ? 0 : 1) | (p.Switch(kOptFooter) ? 0 : 2);
    const std::string pattern = GraphTextParameter(p, 1);
    if (pattern.empty()) {
        // Format 0 means no saving; the stored pattern is left as it was.
        GraphAutoSave().format = 0;
        return;
    }
    const char* format = p.OptionText(kOptFormat);
    int code = kExportVKG;
    if (!format) {
        // Without FORMAT the extension of the pattern says which format is wanted.
        code = FormatOfExtension(pattern);
        // An extension that is not in the table gives a warning rather than an error, and VKG is
        // used under the name as given.
        if (code == 0) {
            code = kExportVKG;
            ReportWarning(Msg::GsaveNoGraphExtension, pattern.c_str());
        }
    } else {
        std::string key;
        // Only the first three letters count, in either case, so LANDSCAPE and lan both select
        // LAN.
        for (const char* c = format; *c && key.size() < 3; ++c) key += lexical::UpperChar(*c);
        static const struct {
            const char* key;
            int code;
        } kFormats[] = {{"NON", 0},
                        {"VKG", kExportVKG},
                        {"LAN", kExportLandscape},
                        {"POR", kExportPortrait},
                        {"HPG", kExportHPGLPlotter},
                        {"WMF", kExportWindowsMetafile},
                        {"EMF", kExportEnhancedMetafile},
                        {"PIC", kExportPIC}};
        // Not found is -1, because 0 is the valid code of NONE.
        code = -1;
        for (const auto& f : kFormats)
            if (key == f.key) code = f.code;
        // The error shows the word as the user typed it, and comes before the pattern and format
        // are replaced.
        if (code < 0) RaiseError(Msg::NotOneOfAllowedWords, format, "VKG,LAN(PS Landscape),POR(PS Portrait),HPGL,WMF,EMF,PIC");
    }
    // The pattern is cut to 255 characters. With FORMAT=NONE it is still stored, while the format
    // 0 below keeps saving off.
    GraphAutoSave().pattern = pattern.substr(0, 255);
    // Records that the pattern now comes from the user.
    GraphAutoSave().defaultPattern = false;
    GraphAutoSave().format = code;
}

}  // namespace

std::span<const InstructionRecord> GraphSavingInstructionRecords() {
    // The table is static, so the returned span stays valid after the call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GSAVE", kGsaOptions, "GSAVE(FORMAT=format) pattern", InstrGsa),
    };
    return kRecords;
}
