#include "wizards/wizardtext.h"

#include <cstring>
#include <exception>

std::atomic<int> PasteAndExecute{1};
std::unique_ptr<StringArray> WizardParameters;

namespace {

std::function<InsertionTarget*()>& TargetSource() {
    static std::function<InsertionTarget*()> source;
    return source;
}

constexpr const char* kUndoName = "Wizard Insertion";
constexpr int kBreakColumn = 100;

bool IsLineBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0xFE;
}

// One physical line being built: appends stop at the line limit (and say so).
struct Line {
    std::string text;
    bool cut = false;
    void Append(const char* piece) {
        if (!piece) return;
        const std::size_t length = std::strlen(piece);
        const std::size_t room = text.size() < kWizardLineLimit ? kWizardLineLimit - text.size() : 0;
        if (length > room) cut = true;
        text.append(piece, length < room ? length : room);
    }
};

}  // namespace

void SetInsertionTargetSource(std::function<InsertionTarget*()> source) {
    TargetSource() = std::move(source);
}

InsertionTarget* CurrentInsertionTarget() {
    return TargetSource() ? TargetSource()() : nullptr;
}

void NewWizardArrays() {
    WizardParameters = std::make_unique<StringArray>();
}

void WizardText::BeginInsertion() {
    target = CurrentInsertionTarget();
    runFlag = 1;
    if (!target) return;
    keptBufferOut = target->BufferOut();
    target->FlushOutput();
    target->BeginUndoGroup(kUndoName);
    // The text goes in at a line start, so that it never breaks a typed line: the start of
    // the line after the selection (or after the caret, when the caret stands inside a
    // line): the selection's own end, or the caret, when that is a line start, else the
    // next line, made first when there is none.
    {
        const std::int64_t end = target->HasSelection() ? target->SelectionEnd() : target->Caret();
        if (target->ColumnOf(end) == 0) {
            target->SetCaret(end);
        } else {
            std::int64_t next = target->NextLineStart(end);
            if (next < 0) {
                target->SetCaret(target->TextLength());
                target->InsertText("\n");
                next = target->TextLength();
            }
            target->SetCaret(next);
        }
    }
    startPosition = target->Caret();
}

void WizardText::ComposeInstruction(const char* name, const StringArray* options, const StringArray* parameters) {
    if (!target) return;
    Line line;
    line.Append(name);
    int counter = static_cast<int>(std::strlen(name ? name : ""));
    // A line whose count has passed the break column ends in "$"; the next starts with a
    // blank.
    auto breakIfLong = [&] {
        if (counter <= kBreakColumn) return;
        line.Append("$");
        line.text += '\n';
        target->InsertText(line.text);
        line.text = " ";
        counter = 1;
    };
    if (options && options->Count() > 0) {
        for (std::size_t i = 0; i < options->Count(); ++i) {
            line.Append(i == 0 ? "(" : ",");
            breakIfLong();
            const char* option = options->At(i);
            line.Append(option);
            counter += static_cast<int>(std::strlen(option)) + 1;
        }
        line.Append(")");
    }
    if (parameters) {
        const std::size_t count = parameters->Count();
        for (std::size_t i = 0; i < count; ++i) {
            const char* parameter = parameters->At(i);
            if (std::strcmp(parameter, "/") == 0 &&
                (i + 1 == count || std::strcmp(parameters->At(i + 1), "=") == 0))
                continue;
            line.Append(" ");
            breakIfLong();
            // The text joins the line after exactly one blank.
            std::size_t keep = line.text.size();
            while (keep > 0 && IsLineBlank(static_cast<unsigned char>(line.text[keep - 1]))) --keep;
            if (keep < line.text.size()) {
                const bool space = line.text.back() == ' ';
                line.text.resize(keep);
                if (space) line.text += ' ';
            }
            line.Append(parameter);
            counter += static_cast<int>(std::strlen(parameter)) + 1;
        }
    }
    line.text += '\n';
    target->InsertText(line.text);
    if (line.cut) runFlag = 0;
}

void WizardText::ComposeInstruction(const InstructionText& text, const StringArray* parameters) {
    StringArray options;
    for (const std::string& option : text.Options()) options.Add(option.c_str());
    ComposeInstruction(text.Name().c_str(), &options, parameters);
}

void WizardText::EndInsertion(bool run) {
    if (!target) return;
    endPosition = target->Caret();
    target->SetCaret(endPosition);
    target->SelectRange(startPosition, endPosition);
    target->EndUndoGroup(kUndoName);
    target->SetBufferOut(keptBufferOut);
    // Nothing inserted (a read-only window) runs nothing: without a selection the Run
    // command would take the caret's line instead.
    if (run && runFlag && PasteAndExecute.load() && endPosition > startPosition) target->RunSelectedLines();
    target = nullptr;
}

WizardInsertion::WizardInsertion(WizardText& text) : text_(text), exceptions_(std::uncaught_exceptions()) {
    text_.BeginInsertion();
}

WizardInsertion::~WizardInsertion() {
    text_.EndInsertion(std::uncaught_exceptions() == exceptions_);
}
