// The graph being recorded, finishing it, the automatic saving of finished graphs and the
// export of a picture to a file format.
//
// Without windows (a batch run) a finished graph lives only as long as it is saved; a
// window layer installs GraphFinished to keep the picture in a graph window.
#pragma once
#include <memory>
#include <string>

#include "graphics/picture.h"
#include "graphics/recorder.h"

// Export format codes.
inline constexpr int kExportVKG = 201;
inline constexpr int kExportLandscape = 202;
inline constexpr int kExportPortrait = 203;
inline constexpr int kExportHPGL = 204;
inline constexpr int kExportHPGLPlotter = 205;
inline constexpr int kExportEnhancedMetafile = 206;  // EMF
inline constexpr int kExportPIC = 207;
inline constexpr int kExportWindowsMetafile = 209;  // placeable WMF

struct GraphAutoSaveSettings {
    std::string pattern = "*.vkg";  // each "*" becomes the number of the saved graph
    // No pattern was given: the files take the format's extension (1.eps for PostScript),
    // and a number whose file is there already is passed over, so that no earlier graph
    // is written over. A pattern the program gives names the files it wants, and a later
    // run replaces them as it replaces its output file.
    bool defaultPattern = true;
    int format = 0;                 // 0 off, else an export code
    int playFlags = 0;              // leave out headers (bit 0) and the footer (bit 1)
    int counter = 0;                // graphs saved so far
};
// The session's (core/state.h).
GraphAutoSaveSettings& GraphAutoSave();

// The recorder of the graph page being composed, the session's (null when none).
GraphRecorder* CurrentGraphPage();
// Starts a graph page of the given size (0 and 0: free size) and page rotation.
GraphRecorder& NewGraphPage(double width, double height, int rotation, const std::string& title);
// Ends the current page: the end codes, the picture appended to the file of the PLOT unit
// when it has one, the automatic save.
void FinishGraph();
// Drops the page being composed (after an error, or a workspace reset).
void AbandonGraphPage();

// Receives each finished picture with its title (default: nothing keeps it).
using GraphFinishedFn = void (*)(std::unique_ptr<PictureMem> picture, const std::string& title);
extern GraphFinishedFn GraphFinished;

// Writes the picture to the path in the format of the code; false after an alert, or when
// failure is given, with the reason the file could not be opened there (empty when writing
// it failed).
bool ExportGraph(VKGPicture& picture, int code, const std::string& path, int playFlags, std::string* failure = nullptr);
// The file name of the n-th automatically saved graph.
std::string AutoSaveName(const std::string& pattern, int n);
// The extension of the files of an export format, with its point.
const char* GraphFileExtension(int code);
// The name of the next automatically saved graph (counted in the settings).
std::string NextAutoSaveName(GraphAutoSaveSettings& settings);
