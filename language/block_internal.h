// Internals of the compiled blocks (language/blocks.h), shared by their parts: the blocks
// themselves and start-up (blocks.cpp), the block compiler (block_compiler.cpp) and the
// block runner (block_runner.cpp). Included only by those files.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "language/blocks.h"
#include "language/state.h"
#include "language/types.h"

namespace blockc {

inline bool IsScalar(TypeCode t) {
    return t >= kTypeInteger && t <= kTypeString;
}

inline TypeCode Reference(TypeCode t) {
    return InternTypeCode(kKindMarker, kMarkerReference, t);
}

inline bool StatementEnd(int c) {
    return c < 0 || c == '\n' || c == ';';
}

std::string BaseName(const char* path);

// Procedures and functions stay defined until the workspace is reset.
std::vector<std::unique_ptr<CompiledBlock>>& DefinedBlocks();

// The block being compiled (the interpreter's compile state).
inline CompilerStatus& Status() {
    return TheInterpreter().compiler;
}
extern MenuHooks menuHooks;

// --- The run stack -----------------------------------------------------------------

struct Run {
    CompiledBlock* block;
    std::size_t pc;
    std::size_t at;  // the operation running (for error locations)
    std::vector<Word> state;
};
constexpr int kMaxRunDepth = 64;

// The lines "The Error Occurred At" / "Called From" of the blocks running.
void PrintErrorLocation();

}  // namespace blockc
