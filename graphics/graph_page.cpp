#include "graphics/graph_page.h"

#include "core/files.h"
#include "graphics/dev_metafile.h"
#include "graphics/dev_plotter.h"
#include "graphics/dev_postscript.h"
#include "graphics/output.h"
#include "graphics/picture_code.h"
#include "graphics/transform.h"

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

bool ExportGraph(VKGPicture& picture, int code, const std::string& path, int playFlags) {
    const bool binary = code == kExportVKG || code == kExportPIC || code == kExportMetafile;
    std::FILE* file = nullptr;
    if (OpenOutputFile(file, path.c_str(), CurrentDataDirectory().c_str(), kFileWrite | (binary ? kFileBinary : 0)) < 1)
        return false;
    bool ok = true;
    picture.ReadHeader();
    switch (code) {
        case kExportVKG: ok = VKGWriteFile(picture, file); break;
        case kExportLandscape:
        case kExportPortrait: ok = PlayToPostScript(picture, file, code == kExportPortrait, playFlags); break;
        case kExportHPGL:
        case kExportHPGLPlotter: PlayToPlotter(picture, file, code == kExportHPGLPlotter); break;
        case kExportPIC: PlayToPicFile(picture, file); break;
        case kExportMetafile: ok = PlayToMetafile(picture, file, playFlags); break;
        default: ok = false; break;
    }
    if (std::fflush(file) != 0) ok = false;
    CloseFile(file);
    return ok;
}

void FinishGraph() {
    if (!gPage) return;
    gPage->EmitGraphEnd();
    auto picture = std::make_unique<PictureMem>(*gPage);
    gPage.reset();
    if (GraphAutoSave.format != 0) {
        const std::string name = AutoSaveName(GraphAutoSave.pattern, ++GraphAutoSave.counter);
        ExportGraph(*picture, GraphAutoSave.format, name, GraphAutoSave.playFlags);
    }
    if (GraphFinished) GraphFinished(std::move(picture), gTitle);
}
