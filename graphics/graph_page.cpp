#include "graphics/graph_page.h"

#include "core/errors.h"
#include "core/files.h"
#include "graphics/dev_emf.h"
#include "graphics/dev_metafile.h"
#include "graphics/dev_plotter.h"
#include "graphics/dev_postscript.h"
#include "graphics/output.h"
#include "graphics/picture_code.h"
#include "graphics/transform.h"
#include "instructions/series_io_instructions.h"
#include "language/interp.h"

GraphAutoSaveSettings GraphAutoSave;
GraphFinishedFn GraphFinished = nullptr;

namespace {
std::unique_ptr<GraphRecorder> gPage;
std::string gTitle;
}  // namespace

GraphRecorder* CurrentGraphPage() { return gPage.get(); }

GraphRecorder& NewGraphPage(double width, double height, int rotation, const std::string& title) {
    gPage = CreateGraphRecorder(width, height);
    gTitle = title;
    {
        auto hold = LockGraphState();
        GraphSetView(rotation);
    }
    gPage->EmitByte(kOpRotation);
    gPage->EmitShort(rotation ? 1 : 0);
    return *gPage;
}

void AbandonGraphPage() { gPage.reset(); }

std::string AutoSaveName(const std::string& pattern, int n) {
    std::string name;
    for (char c : pattern) {
        if (c == '*')
            name += std::to_string(n);
        else
            name += c;
    }
    return name;
}

const char* GraphFileExtension(int code) {
    switch (code) {
        case kExportLandscape:
        case kExportPortrait: return ".eps";
        case kExportHPGL:
        case kExportHPGLPlotter: return ".hpg";
        case kExportEnhancedMetafile: return ".emf";
        case kExportPIC: return ".pic";
        case kExportWindowsMetafile: return ".wmf";
        default: return ".vkg";
    }
}

std::string NextAutoSaveName(GraphAutoSaveSettings& settings) {
    if (!settings.defaultPattern) return AutoSaveName(settings.pattern, ++settings.counter);
    const std::string pattern = std::string("*") + GraphFileExtension(settings.format);
    const std::string folder = CurrentDataDirectory();
    // Files of earlier sessions stay: their numbers are passed over (a bounded search).
    std::string name;
    for (int tries = 0; tries < 100000; ++tries) {
        name = AutoSaveName(pattern, ++settings.counter);
        if (!FileExists(GraphFilePath(name.c_str(), folder.c_str()).c_str())) break;
    }
    return name;
}

bool ExportGraph(VKGPicture& picture, int code, const std::string& path, int playFlags, std::string* failure) {
    const bool binary = code == kExportVKG || code == kExportPIC || code == kExportEnhancedMetafile ||
                        code == kExportWindowsMetafile;
    std::FILE* file = nullptr;
    if (OpenOutputFile(file, path.c_str(), CurrentDataDirectory().c_str(), kFileWrite | (binary ? kFileBinary : 0),
                       failure) < 1)
        return false;
    if (failure) failure->clear();
    bool ok = true;
    picture.ReadHeader();
    switch (code) {
        case kExportVKG: ok = VKGWriteFile(picture, file); break;
        case kExportLandscape:
        case kExportPortrait: ok = PlayToPostScript(picture, file, code == kExportPortrait, playFlags); break;
        case kExportHPGL:
        case kExportHPGLPlotter: PlayToPlotter(picture, file, code == kExportHPGLPlotter); break;
        case kExportPIC: PlayToPicFile(picture, file); break;
        case kExportEnhancedMetafile: ok = PlayToEnhancedMetafile(picture, file, playFlags); break;
        case kExportWindowsMetafile: ok = PlayToMetafile(picture, file, playFlags); break;
        default: ok = false; break;
    }
    if (std::fflush(file) != 0) ok = false;
    CloseFile(file);
    return ok;
}

namespace {
// A graph that could not be saved is a warning in the output; the program goes on. A batch
// run, where a graph is only its file, then ends with the failure's status.
template <class... A>
void ReportUnsavedGraph(int number, const A&... args) {
    ReportWarning(number, args...);
    if (BatchMode.load()) RunErrorNumber.store(number);
}
}  // namespace

void FinishGraph() {
    if (!gPage) return;
    gPage->EmitGraphEnd();
    auto picture = std::make_unique<PictureMem>(*gPage);
    gPage.reset();
    // A PLOT unit bound to a file collects the pictures one after the other.
    FlushPlotUnit(reinterpret_cast<const char*>(picture->Code().data()), picture->Code().size());
    std::string name, failure;
    bool saved = true;
    if (GraphAutoSave.format != 0) {
        name = NextAutoSaveName(GraphAutoSave);
        saved = ExportGraph(*picture, GraphAutoSave.format, name, GraphAutoSave.playFlags, &failure);
    }
    if (GraphFinished) GraphFinished(std::move(picture), gTitle);
    if (saved) return;
    if (failure.empty())
        ReportUnsavedGraph(1808);
    else
        ReportUnsavedGraph(1803, name.c_str(), failure.c_str());
}
