#include "textwindows/editcmds.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "app/preferences.h"
#include "framework/commands.h"
#include "textwindows/textdoc.h"
#include "textwindows/textwin.h"
#include "core/lexical.h"

namespace {

constexpr int kMostIndent = 19;

// Calls line(text) for each line of the text with its line feed (carriage returns
// dropped); a last line without one comes without it, and an empty piece after the
// final line feed is no line.
void ForEachLine(const std::string& text, const std::function<void(std::string&)>& line) {
    std::string current;
    for (const char c : text) {
        if (c == '\r') continue;
        current += c;
        if (c == '\n') {
            line(current);
            current.clear();
        }
    }
    if (!current.empty()) line(current);
}

// The whole lines a command rewrites: from the start of the selection's first line to
// the start of the line after its last (a selection ending at a line start stops
// there); without a selection the caret's line without its line end.
std::pair<std::int64_t, std::int64_t> RangeA(ETextDocument* w) {
    const std::int64_t start = w->SelectionStart(), end = w->SelectionEnd();
    if (end > start) {
        const std::int64_t to = w->ColumnOf(end) != 0 ? w->NextLineStart(end) : end;
        return {w->LineStartOf(start), std::min(to, w->TextLength())};
    }
    const std::int64_t first = w->LineStartOf(end);
    return {first, first + static_cast<std::int64_t>(w->LineText(w->LineFromPosition(end)).size())};
}

// The frame of the rewriting commands: the range's text goes and its rewritten form comes
// at its place, as one undo action. A rewrite that changes nothing leaves no action.
void RewriteLines(ETextDocument* w, const char* name, bool selectResult,
                  const std::function<std::string(const std::string&)>& rewrite) {
    if (!w) return;
    const auto [from, to] = RangeA(w);
    const std::string text = w->TextRange(from, to);
    const std::string rewritten = rewrite(text);
    const std::int64_t end = from + static_cast<std::int64_t>(rewritten.size());
    if (rewritten != text) {
        w->BeginAction(name);
        w->SelectRange(from, to);
        w->DeleteSelection();
        w->BeginUndoGroup(nullptr);
        w->InsertText(rewritten);
        w->EndUndoGroup(nullptr);
        w->EndAction();
    }
    if (selectResult) w->SelectRange(from, end);
    else w->SetCaret(end);
    w->RefreshCaret(1);
}

int IndentSetting() {
    return static_cast<std::int16_t>(ThePreferences().indent);
}

}  // namespace

std::string CommentOutText(const std::string& text) {
    std::string out;
    ForEachLine(text, [&](std::string& line) { out += "*" + line; });
    return out;
}

std::string UncommentText(const std::string& text) {
    std::string out;
    ForEachLine(text, [&](std::string& line) { out += line[0] == '*' ? line.substr(1) : line; });
    return out;
}

std::string IndentText(const std::string& text, int indent) {
    const std::string blanks(static_cast<size_t>(std::clamp(indent, 0, kMostIndent)), ' ');
    std::string out;
    ForEachLine(text, [&](std::string& line) { out += blanks + line; });
    return out;
}

std::string UnindentText(const std::string& text, int indent) {
    std::string out;
    ForEachLine(text, [&](std::string& line) {
        int dropped = 0;
        bool stepDone = false;
        size_t i = 0;
        for (; i < line.size(); ++i) {
            if (line[i] == '\t') stepDone = true;
            else if (line[i] != ' ' || stepDone || dropped >= indent) break;
            else ++dropped;
        }
        out += line.substr(i);
    });
    return out;
}

std::string FormatCommentText(const std::string& text, int width) {
    std::string out, words, prefix;
    int indentation = 0;
    bool lineStart = true, firstLine = true;
    size_t i = 0;
    while (i < text.size()) {
        if (lineStart) {
            // The line's blanks, tabs and asterisks go; the first line's blanks before its
            // first asterisk are the indentation of every comment line.
            size_t j = i;
            int blanks = 0;
            bool asterisk = false;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '*')) {
                if (text[j] == '*') asterisk = true;
                else if (!asterisk) ++blanks;
                ++j;
            }
            if (firstLine) {
                indentation = asterisk ? blanks : 0;
                prefix = std::string(static_cast<size_t>(indentation), ' ') + "* ";
                firstLine = false;
            }
            if (!words.empty() && j < text.size() && text[j] != '\n' && text[j] != '\r') words += ' ';
            i = j;
            lineStart = false;
            continue;
        }
        const char c = text[i];
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        // The line is full: it ends at the last blank, and the word being written starts
        // the next one. A word without a blank before it stays whole on its line.
        const auto cut = words.find_last_of(' ');
        if (static_cast<int>(words.size()) > width - indentation && cut != std::string::npos && cut > 0) {
            out += prefix + words.substr(0, cut) + "\n";
            words.erase(0, cut + 1);
            continue;
        }
        words += c == '\t' ? ' ' : c;
        ++i;
    }
    if (!words.empty()) out += prefix + words + (lineStart ? "\n" : "");
    return out;
}

std::string LowerCaseLine(const std::string& line) {
    std::string out = line;
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || static_cast<unsigned char>(out.back()) == 0xA0 ||
                            static_cast<unsigned char>(out.back()) == 0xFE))
        out.pop_back();
    for (char& c : out) c = lexical::LowerChar(c);
    return out;
}

void ConvertCase(ETextDocument* w) {
    if (!w) return;
    const auto [from, to] = RangeA(w);
    const std::int64_t first = w->LineFromPosition(from);
    const std::int64_t last = to > from ? w->LineFromPosition(to - 1) : first;
    w->BeginAction("Convert Case");
    for (std::int64_t line = first; line <= last; ++line) {
        // The line without its line feed (a carriage return before it goes too); every
        // character of it is kept, however long the line.
        const std::int64_t start = w->LineStartOf(w->PositionFromLine(line));
        const std::string text = w->LineText(line);
        std::int64_t length = w->LineLengthAt(start);
        if (length > 0 && w->TextRange(start + length - 1, start + length) == "\n") --length;
        const std::string lower = LowerCaseLine(text);
        if (lower == w->TextRange(start, start + length)) continue;
        w->SelectRange(start, start + length);
        w->ReplaceSelection(lower);
    }
    w->EndAction();
    w->RefreshCaret(1);
}

void FormatComments(ETextDocument* w) {
    const int width = static_cast<std::int16_t>(ThePreferences().commentWidth);
    RewriteLines(w, "Format Comments", false, [width](const std::string& t) { return FormatCommentText(t, width); });
}

void CommentOutLines(ETextDocument* w) {
    RewriteLines(w, "Comment Lines", false, CommentOutText);
}

void UncommentLines(ETextDocument* w) {
    RewriteLines(w, "Uncomment Lines", false, UncommentText);
}

void IndentLines(ETextDocument* w) {
    const int indent = IndentSetting();
    RewriteLines(w, "Indent Lines", true, [indent](const std::string& t) { return IndentText(t, indent); });
}

void UnindentLines(ETextDocument* w) {
    const int indent = IndentSetting();
    RewriteLines(w, "Unindent Lines", true, [indent](const std::string& t) { return UnindentText(t, indent); });
}

void RunEditorCommand(int command) {
    VoskTextDocument* w = TheTextWindowsState().activeTextWindow.load();
    if (!w) return;
    switch (command) {
        case Cmd::SelectToTop: w->SelectToTop(); break;
        case Cmd::SelectToMarker: w->SelectToMarker(); break;
        case Cmd::SetMarker: w->SetMarker(); break;
        case Cmd::GotoMarker: w->GotoMarker(); break;
        case Cmd::ToLowerCase: ConvertCase(w); break;
        case Cmd::FormatComments: FormatComments(w); break;
        case Cmd::CommentOutLines: CommentOutLines(w); break;
        case Cmd::UncommentLines: UncommentLines(w); break;
        case Cmd::IndentLines: IndentLines(w); break;
        case Cmd::UnindentLines: UnindentLines(w); break;
        default: return;
    }
    w->menusDirty = 1;
}
