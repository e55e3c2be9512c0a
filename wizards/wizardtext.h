// The common tail of every wizard: its choices written as instruction text of the command
// language into the input window, the lines selected as one undo step, and run at once
// when "Paste AND Execute" is on.
//
// An OK handler writes each instruction's options through an InstructionText (the
// instruction's record) and its parameters into WizardParameters, then, inside one
// WizardInsertion, one ComposeInstruction per instruction line. All of this runs on the GUI
// thread; running only records the selected lines for the interpreter thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/uicallbacks.h"
#include "language/instruction_text.h"

// The text window a wizard writes into (the input window, or a fake of it in the tests).
class InsertionTarget {
public:
    virtual ~InsertionTarget() = default;
    // Writes any buffered interpreter output into the text and leaves output mode.
    virtual void FlushOutput() = 0;
    virtual void BeginUndoGroup(const char* name) = 0;
    virtual void EndUndoGroup(const char* name) = 0;
    virtual bool HasSelection() = 0;
    virtual std::int64_t SelectionEnd() = 0;
    // The caret (the end of the selection).
    virtual std::int64_t Caret() = 0;
    virtual std::int64_t TextLength() = 0;
    // The column of a position within its line.
    virtual std::int64_t ColumnOf(std::int64_t pos) = 0;
    // The start of the line after the line of pos, or -1 when that is the last line.
    virtual std::int64_t NextLineStart(std::int64_t pos) = 0;
    virtual void SetCaret(std::int64_t pos) = 0;
    virtual void SelectRange(std::int64_t from, std::int64_t to) = 0;
    // Inserts at the caret; the caret follows the text.
    virtual void InsertText(const std::string& text) = 0;
    // The BUFFEROUT preference.
    virtual short BufferOut() = 0;
    virtual void SetBufferOut(short value) = 0;
    // Runs the selected lines as the Run command would; false when refused (the
    // interpreter busy, a run pending, local mode).
    virtual bool RunSelectedLines() = 0;
};

// Where wizards write: the program installs a source giving the input window (null while
// there is none); the tests install their fake.
void SetInsertionTargetSource(std::function<InsertionTarget*()> source);
InsertionTarget* CurrentInsertionTarget();

// "Paste AND Execute": 1 at program start; the Window menu's item inverts it.
extern std::atomic<int> PasteAndExecute;

// The parameters of the instruction being composed, made anew by every OK handler.
extern std::unique_ptr<StringArray> WizardParameters;
// Makes the array anew (empty).
void NewWizardArrays();

// A physical line is cut at this many characters before its line end.
inline constexpr std::size_t kWizardLineLimit = 255;

class WizardText {
public:
    // One instruction, NAME(opt1,opt2,...) par1 par2 ..., with its continuation lines:
    // once the running count passes 100 a line ends in "$" and the next starts with one
    // blank; a parameter "/" is dropped when last or just before "="; every line is cut
    // at 255 characters. Null arrays give no option field or no parameters.
    void ComposeInstruction(const char* name, const StringArray* options, const StringArray* parameters);
    // The same for the name and the options of the text.
    void ComposeInstruction(const InstructionText& text, const StringArray* parameters);

    std::int64_t startPosition = 0;
    std::int64_t endPosition = 0;
    // The inserted text runs only while this is set. A line cut at 255 characters clears
    // it: the cut line would be a different instruction, so it is shown but never run.
    int runFlag = 0;
    short keptBufferOut = 0;
    // The target of the insertion open (null: none, nothing is written).
    InsertionTarget* target = nullptr;

private:
    friend class WizardInsertion;
    // Prepares the target for an insertion and records where it starts: with a selection
    // the text goes in at the start of the line after the selection's end (the selection
    // stays in the text), without one at the caret when that is a line start, else at the
    // start of the line after the caret's.
    void BeginInsertion();
    // Selects what was inserted, closes the undo group, puts BUFFEROUT back and, with
    // "Paste AND Execute" on and run set, runs the selected lines.
    void EndInsertion(bool run);
};

// One insertion into the input window as one undo step, for as long as the scope lives:
// made, it opens the undo group where the text goes in; however the scope is left it
// selects the text, closes the group and puts BUFFEROUT back. The text runs ("Paste AND
// Execute") only when the scope ends normally, not when an exception leaves it.
class WizardInsertion {
public:
    explicit WizardInsertion(WizardText& text);
    ~WizardInsertion();
    WizardInsertion(const WizardInsertion&) = delete;
    WizardInsertion& operator=(const WizardInsertion&) = delete;

private:
    WizardText& text_;
    int exceptions_;
};
