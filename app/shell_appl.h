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
    void EnableDocumentMenus(int anyOpen) override;
    void UpdateApplicationMenus() override;
    bool OpenRecentFile(const std::string& path, std::int64_t kind) override;
    // Writes the recent lists and the second settings table to the preferences file.
    void Shutdown() override;
    // Reads the recent lists of the preferences into their menus.
    void ReadRecentFiles();

    plat::WorkerThread& Interpreter() { return interpreter_; }

    // The mode loop: ready periods and batch periods until the program ends.
    void ModeLoop();

private:
    plat::WorkerThread interpreter_;
};
