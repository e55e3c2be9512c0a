#include "eval/fn_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/messages_18xx.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/units.h"
#include "eval/fn_support.h"
#include "sources/himemory/memhandle.h"

using namespace builtin;

namespace {

// A LABEL argument as text: up to its first NUL (16 characters at most), trailing blanks
// removed.
std::string LabelText(const ValueStackEntry& e) {
    const char* field = e.LabelChars();
    std::size_t n = 0;
    while (n < kUnitNameChars && field[n]) ++n;
    while (n > 0 && field[n - 1] == ' ') --n;
    return std::string(field, n);
}

const char* TextOf(const ValueStackEntry& e) {
    const char* t = e.Pointer<const char>();
    return t ? t : "";
}

// A new temporary STRING holding the text (at most 255 characters) in the result entry.
void ReturnText(int n, const std::string& text) {
    char* out = static_cast<char*>(MemAllocTemp(kStringCapacity + 1, 1));
    const std::size_t length = std::min<std::size_t>(text.size(), kStringCapacity);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    ValueStackEntry* e = n == 0 ? &PushValue() : Arguments(n);
    ReturnString(e, out);
}

// The file name of the unit named by the LABEL argument; 1804 when there is no such unit.
std::string UnitFileName() {
    const UNIT* unit = FindUnit(LabelText(Arg(1, 0)).c_str(), kFindOrRaise);
    return unit ? unit->FileName() : "";
}

// The file-name part and the directory part (with its final separator) of a path.
void Split(const std::string& path, std::string& directory, std::string& name) {
    char file[kUnitFileChars + 1], folder[kUnitFileChars + 1];
    std::snprintf(file, sizeof file, "%s", path.c_str());
    folder[0] = '\0';
    SplitPath(file, folder);
    directory = folder;
    name = file;
}

// Whether a name may be bound to the %FILE unit: a file name, not a device, another
// machine's share or the system's process and device trees, and without control
// characters (a name built from data must not reach those).
bool AcceptableFileName(const char* name) {
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    const std::string n = NativePath(name);
    if (n.rfind("//", 0) == 0) return false;  // \\server\share, \\.\device
    for (const char* tree : {"/dev/", "/proc/", "/sys/"})
        if (n.rfind(tree, 0) == 0) return false;
    return true;
}

// The series numbers of row or column k (from 1) of an array of series.
void ReturnSeriesLine(const BuiltinRecord& self, bool row) {
    MATRIX* array = Arg(2, 0).Pointer<MATRIX>();
    const std::int64_t k = IntArg(2, 1);
    ValueDescriptor view;
    if (!ReadValueDescriptor(array, view)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    if (view.elementType != kTypeSeriesReal) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    const std::int64_t limit = row ? view.rows : view.columns;
    if (k < 1 || k > limit)
        RaiseErrorHere(Msg::OutsideBounds, (std::string(self.name) + (row ? " row" : " column")).c_str(), static_cast<long>(k), 1L,
                       static_cast<long>(limit));
    const std::int64_t count = row ? view.columns : view.rows;
    std::vector<std::int64_t> numbers;
    for (std::int64_t t = 0; t < count; ++t) {
        void* e = row ? ViewElementChecked(view, k - 1, t) : ViewElementChecked(view, t, k - 1);
        numbers.push_back(e ? SeriesNumberOf(*static_cast<SERIES**>(e)) : 0);
    }
    ReturnIntegerVector(2, numbers);
}

}  // namespace

void BuiltinUnitFn(const BuiltinRecord&) {
    ReturnText(1, UnitFileName());
}

void BuiltinUnitFnPath(const BuiltinRecord&) {
    std::string directory, name;
    Split(UnitFileName(), directory, name);
    ReturnText(1, directory);
}

void BuiltinUnitFnRoot(const BuiltinRecord&) {
    char root[kUnitFileChars + 1];
    PathBaseName(UnitFileName().c_str(), root);
    ReturnText(1, root);
}

void BuiltinUnitFnExt(const BuiltinRecord&) {
    std::string directory, name;
    Split(UnitFileName(), directory, name);
    ReturnText(1, PathExtension(name.c_str()));
}

// Binds the name to the unit %FILE, which instructions then open as the program says. A
// name longer than a unit holds is refused rather than cut (a cut name is another
// file), and so is a name that is not a plain file's.
void BuiltinFile(const BuiltinRecord& self) {
    const char* name = TextOf(Arg(1, 0));
    if (std::strlen(name) > kUnitFileChars)
        RaiseErrorHere(Msg::TextOfCharactersLongerThanAllowed, self.name, static_cast<long>(std::strlen(name)), static_cast<long>(kUnitFileChars));
    if (!AcceptableFileName(name)) RaiseErrorHere(Msg::TextGivenToCannotBeBound, self.name);
    CreateNamedUnit("%FILE", name, 0);
    ReturnText(1, "%FILE");
}

// The value of an environment variable; empty when it is not set. A value longer than a
// STRING holds is refused (without showing it: values may be secrets).
void BuiltinGetEnv(const BuiltinRecord& self) {
    const std::string variable = TextOf(Arg(1, 0));
    const char* value = variable.empty() ? nullptr : std::getenv(variable.c_str());
    if (value && std::strlen(value) > static_cast<std::size_t>(kStringCapacity))
        RaiseErrorHere(Msg::TextOfCharactersLongerThanAllowed, self.name, static_cast<long>(std::strlen(value)), static_cast<long>(kStringCapacity));
    ReturnText(1, value ? value : "");
}

void BuiltinExecPath(const BuiltinRecord&) {
    ReturnText(0, ProgramDirectory());
}

void BuiltinSLike(const BuiltinRecord&) {
    const ValueStackEntry& a = Arg(1, 0);
    const char* field = a.LabelChars();
    std::size_t n = 0;
    while (n < kUnitNameChars && field[n]) ++n;
    const std::string picture(field, n);
    EMemoryHandle* matches = SeriesMatchingPicture(picture.c_str());
    const std::int64_t count = matches ? matches->Count() : 0;
    const auto* numbers = count > 0 ? static_cast<const std::int64_t*>(matches->Data()) : nullptr;
    ReturnIntegerVector(1, std::vector<std::int64_t>(numbers, numbers + count));
}

void BuiltinSRow(const BuiltinRecord& self) {
    ReturnSeriesLine(self, true);
}

void BuiltinSCol(const BuiltinRecord& self) {
    ReturnSeriesLine(self, false);
}
