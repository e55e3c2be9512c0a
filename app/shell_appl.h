// The program's application object over the framework's.
#pragma once
#include "framework/application.h"
#include "platform/gui/guicall.h"

class VoskAppl : public EApplication {
public:
    VoskAppl(int& argc, char** argv);
    ~VoskAppl() override;

    bool IsQuitting() const override;
    void StartInterpreterThread() override;
    void KillInterpreterThread() override;
    bool DoCommand(int command) override;
    void About() override;

    plat::WorkerThread& Interpreter() { return interpreter_; }

    // The mode loop: ready periods and batch periods until the program ends.
    void ModeLoop();

private:
    plat::WorkerThread interpreter_;
};
