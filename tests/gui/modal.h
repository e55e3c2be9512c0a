// Answers the next modal box or dialog with a key, as a user would.
#pragma once
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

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

inline void PressWhenModal(Qt::Key key) {
    WhenModal([key](QWidget* modal) { QTest::keyClick(modal, key); });
}
