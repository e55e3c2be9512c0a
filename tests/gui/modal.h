// Helpers of the window tests: answering modal boxes as a user would, serving the GUI
// thread while another thread works.
#pragma once
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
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

// Answers the next file chooser as a user would: the type of the given index picked (when
// not negative) and the path chosen; an empty path cancels.
inline void ChooseWhenModal(const QString& path, int filter = -1) {
    WhenModal([path, filter](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        if (path.isEmpty()) return static_cast<QDialog*>(dialog)->reject();
        if (filter >= 0)
            if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
                types->setCurrentIndex(filter);
                emit types->activated(filter);
            }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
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
