// Text windows with files in a scratch folder, the alerts and questions they show recorded
// or answered, and the items of the dialogs reached as a user reaches them.
#pragma once
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/uicallbacks.h"
#include "modal.h"
#include "platform/gui/editor.h"
#include "shell_fixture.h"

inline std::vector<std::string>& RecordedAlerts() {
    static std::vector<std::string> alerts;
    return alerts;
}
// The answer the yes/no questions get, and the questions asked.
inline int& YesNoAnswer() {
    static int answer = 1;
    return answer;
}
inline std::vector<std::string>& RecordedQuestions() {
    static std::vector<std::string> questions;
    return questions;
}

class EditorTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A quit asked for by an earlier test would end every dialog's loop at once: the
        // application's loop, entered once, forgets it.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        RecordedAlerts().clear();
        RecordedQuestions().clear();
        YesNoAnswer() = 1;
        UICallbacks().Alert = [](const char* text) { RecordedAlerts().push_back(text); };
        // Closing a changed window does not save it unless a test says otherwise.
        UICallbacks().AskYesNoCancel = [](const char*) { return 0; };
        UICallbacks().AskYesNo = [](const char* text, int) {
            RecordedQuestions().push_back(text);
            return YesNoAnswer();
        };
        dir = std::filesystem::temp_directory_path() / ("vosk_editor_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        appl->SetCurrentDirectory(dir.string());
    }
    void TearDown() override {
        appl.reset();
        ResetUICallbacks();
        std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A new window holding the text, the caret at its start.
    VoskTextDocument* Holding(const std::string& text) {
        VoskTextDocument* w = NewTextWindow();
        w->ReplaceSelection(text);
        w->SetCaret(0);
        return w;
    }
    static QWidget* Editor(VoskTextDocument* w) { return w->Control()->Widget(); }
    static std::string UndoName(VoskTextDocument* w) {
        std::string name;
        return w->GetUndoText(name) ? name : "(none)";
    }
    std::filesystem::path dir;
};

// An item of a dialog made from a template, by its control number (n for 1 and 2, else
// n + 1000).
template <typename T = QWidget>
T* DialogItem(QWidget* dialog, int item) {
    return dialog->findChild<T*>(QString("item%1").arg(item <= 2 ? item : item + 1000));
}
inline void SetItemText(QWidget* dialog, int item, const QString& text) {
    if (auto* combo = DialogItem<QComboBox>(dialog, item)) combo->setEditText(text);
    else if (auto* edit = DialogItem<QLineEdit>(dialog, item)) edit->setText(text);
}
inline void Click(QWidget* dialog, int item) {
    DialogItem<QAbstractButton>(dialog, item)->click();
}
