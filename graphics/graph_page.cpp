/*
 * Holds the one graph page a session is composing and turns it into a finished picture.
 * NewGraphPage installs a recorder that the graph instructions write to through CurrentGraphPage.
 * FinishGraph closes the recording, copies it into a picture and passes that on in turn to the
 * plot unit, the automatic save and the GraphFinished hook. ExportGraph does the writing for the
 * automatic save, choosing a player by format code.
 */
#include "graphics/graph_page.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/messages_18xx.h"
#include "core/state.h"
#include "graphics/dev_emf.h"
#include "graphics/dev_metafile.h"
#include "graphics/dev_plotter.h"
#include "graphics/dev_postscript.h"
#include "graphics/output.h"
#include "graphics/picture_code.h"
#include "graphics/transform.h"
#include "instructions/series_io_instructions.h"
#include "language/interp.h"

GraphFinishedFn GraphFinished = nullptr;

namespace {
// The page being composed and its title, the session's.
struct GraphPage {
    std::unique_ptr<GraphRecorder> recorder;
    std::string title;
};
GraphPage& Page() {
    return TheSession().stores.Get<GraphPage>();
}
}  // namespace

GraphAutoSaveSettings& GraphAutoSave() {
    return TheSession().stores.Get<GraphAutoSaveSettings>();
}

GraphRecorder* CurrentGraphPage() { return Page().recorder.get(); }

// A recorder still in place is replaced without being finished, so its graph is neither saved nor
// handed to GraphFinished.
GraphRecorder& NewGraphPage(double width, double height, int rotation, const std::string& title) {
    GraphPage& page = Page();
    page.recorder = CreateGraphRecorder(width, height);
    page.title = title;
    {
        // The lock covers only the change of view; the inner block releases it before recording
        // begins.
        auto hold = LockGraphState();
        GraphSetView(rotation);
    }
    page.recorder->EmitByte(kOpRotation);
    page.recorder->EmitShort(rotation ? 1 : 0);
    return *page.recorder;
}

void AbandonGraphPage() { Page().recorder.reset(); }

std::string AutoSaveName(const std::string& pattern, int n) {
    std::string name;
    for (char c : pattern) {
        // Every star is replaced, so "g*.eps" with 3 gives "g3.eps". A pattern without a star
        // gives the same name for each graph.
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
        // The counter moves on with each try: starting from 0 with 1.eps and 2.eps present, the
        // name is 3.eps and the counter stays at 3.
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
    // From here on an empty failure text means that the file was opened but not written whole;
    // FinishGraph picks its message by this.
    if (failure) failure->clear();
    bool ok = true;
    picture.ReadHeader();
    switch (code) {
        case kExportVKG: ok = VKGWriteFile(picture, file); break;
        case kExportLandscape:
        case kExportPortrait: ok = PlayToPostScript(picture, file, code == kExportPortrait, playFlags); break;
        case kExportHPGL:
        // The plotter and PIC players give no result here, so ok stays true and only closing the
        // file can report a failure.
        case kExportHPGLPlotter: PlayToPlotter(picture, file, code == kExportHPGLPlotter); break;
        case kExportPIC: PlayToPicFile(picture, file); break;
        case kExportEnhancedMetafile: ok = PlayToEnhancedMetafile(picture, file, playFlags); break;
        case kExportWindowsMetafile: ok = PlayToMetafile(picture, file, playFlags); break;
        default: ok = false; break;
    }
    // A graph not played whole leaves the file that was there.
    if (!ok) {
        DiscardFile(file);
        return false;
    }
    return CloseFile(file);
}

void FinishGraph() {
    GraphPage& page = Page();
    if (!page.recorder) return;
    page.recorder->EmitGraphEnd();
    auto picture = std::make_unique<PictureMem>(*page.recorder);
    // The picture has to be built before this, since it is made from the recorder. Afterwards
    // CurrentGraphPage is null, also while GraphFinished runs.
    page.recorder.reset();
    // A PLOT unit bound to a file collects the pictures one after the other.
    FlushPlotUnit(reinterpret_cast<const char*>(picture->Code().data()), picture->Code().size());
    std::string name, failure;
    bool saved = true;
    GraphAutoSaveSettings& autoSave = GraphAutoSave();
    if (autoSave.format != 0) {
        name = NextAutoSaveName(autoSave);
        saved = ExportGraph(*picture, autoSave.format, name, autoSave.playFlags, &failure);
    }
    // The picture is given away here, so the plot unit and the export must come first. A failed
    // save does not keep it from the hook.
    if (GraphFinished) GraphFinished(std::move(picture), page.title);
    if (saved) return;
    // A graph that could not be saved is a warning; a batch run, where a graph is only its
    // file, then ends with the failure's status.
    if (failure.empty())
        ReportUndoneWork(Msg::WritingToFileFailed);
    else
        ReportUndoneWork(Msg::FileCannotBeOpenedBecause, name.c_str(), failure.c_str());
}
