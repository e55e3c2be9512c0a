// The lines written to the current output while the object lives (the writer in force
// before comes back afterwards).
#pragma once
#include <cstdint>
#include <string>

#include "sources/formatio/printf.h"

namespace testsupport {

class CapturedOutput {
public:
    CapturedOutput() : writer_(CurrentOutputWriter()), handle_(CurrentOutputWriterHandle()) {
        SetOutputWriter(Write, this);
    }
    ~CapturedOutput() {
        FlushOutputLine();
        SetOutputWriter(writer_, handle_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string Text() {
        FlushOutputLine();
        return text_;
    }

private:
    static int Write(int operation, void* handle, const char* text, std::int64_t length) {
        if (operation == kWriteLine) static_cast<CapturedOutput*>(handle)->text_.append(text, length).append("\n");
        return 1;
    }
    OutputWriterFn writer_;
    void* handle_;
    std::string text_;
};

}  // namespace testsupport
