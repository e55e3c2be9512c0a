// Helpers of the window tests: answering modal boxes as a user would, serving the GUI
// thread while another thread works.
#pragma once
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Waits (on the GUI thread) for a modal widget to appear, then gives it to act.
inline void WhenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Waits for the modal widget with this title (a box opened over another one, say).
inline void WhenModalTitled(const QString& title, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, title, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->windowTitle() != title) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Gives a file chooser its answer: the folder, and the name typed into its name field.
inline void Answer(QFileDialog* dialog, const QString& path) {
    dialog->selectFile(path);
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(QFileInfo(path).fileName());
}

// Answers the next file chooser as a user would: the type of the given index picked (when
// not negative) and the path chosen; an empty path cancels. It waits for a shown file
// dialog not answered before (the last one may still be the active modal widget for a
// moment after it was accepted). A chooser still listing its folder in the background may
// drop a selection when the listing arrives, and the chooser leaves its name field alone
// while that field has the focus, returning its folder instead: so the name is also typed
// into the field, the answer is accepted only once the dialog would return the path asked
// for (or a name with the default suffix added to it), and it is given again while not.
// `look` sees the dialog before it is answered.
inline void ChooseWhenModal(const QString& path, int filter = -1, std::function<void(QFileDialog*)> look = {}) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto target = std::make_shared<QPointer<QFileDialog>>();
    auto ticks = std::make_shared<int>(0);
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QObject::connect(timer, &QTimer::timeout, [timer, path, wanted, filter, look, target, ticks] {
        if (!*target) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) return;
            dialog->setProperty("answered", true);
            *target = dialog;
            timer->setParent(dialog);  // it goes with the dialog
            if (look) look(dialog);
            if (path.isEmpty()) return static_cast<QDialog*>(dialog)->reject();
            if (filter >= 0)
                if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
                    types->setCurrentIndex(filter);
                    emit types->activated(filter);
                }
            Answer(dialog, path);
            return;
        }
        QFileDialog* dialog = *target;
        if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog) {
            timer->stop();
            return;
        }
        const QStringList selected = dialog->selectedFiles();
        const QString got = selected.isEmpty() ? QString() : QDir::cleanPath(selected.front());
        if (got == wanted || got.startsWith(wanted + '.')) return static_cast<QDialog*>(dialog)->accept();
        // After half a minute it is cancelled: the test then fails instead of waiting for ever.
        if (++*ticks > 3000) return static_cast<QDialog*>(dialog)->reject();
        if (*ticks % 25 == 0) Answer(dialog, path);  // the answer was dropped: again
    });
    timer->start();
}

inline void PressWhenModal(Qt::Key key) {
    WhenModal([key](QWidget* modal) { QTest::keyClick(modal, key); });
}

// Runs the GUI thread's events until done is set (or a generous time has passed).
inline void ServeUntil(const std::atomic<bool>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done.load()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves the GUI thread until the condition holds; false after a generous time. (Events
// are handled by hand: an event loop would end at once after an earlier test quit one.)
inline bool Until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
