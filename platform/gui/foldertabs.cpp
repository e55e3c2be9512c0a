/*
 * Paints a row of folder tabs over a page body and turns left clicks on the tabs into page
 * choices. SetPages and SetCurrent store the state and ask for a repaint. TabRects works out the
 * layout afresh from the titles, the hidden flags and the font, and both the painting and the hit
 * test in PageAt use it. A click only calls onSelect; the raised tab changes when SetCurrent is
 * called. Apart from the tabs, PaintAsGroupFrame gives another widget a frame look by taking over
 * its paint events with an event filter.
 */
#include "platform/gui/foldertabs.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "platform/gui/qtext.h"

namespace plat {

namespace {

// A ridge (raised outer line, sunken inner line) along the chosen sides of a rectangle.
void DrawBump(QPainter& p, const QRect& r, const QPalette& palette, bool left, bool top, bool right, bool bottom) {
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    // A side that is switched off is skipped in both passes, which leaves the ridge open there;
    // paintEvent opens the bottom of the current tab this way.
    auto edge = [&](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
        if (left) {
            p.setPen(topLeft);
            p.drawLine(box.left(), box.top(), box.left(), box.bottom());
        }
        if (top) {
            p.setPen(topLeft);
            p.drawLine(box.left(), box.top(), box.right(), box.top());
        }
        if (right) {
            p.setPen(bottomRight);
            p.drawLine(box.right(), box.top(), box.right(), box.bottom());
        }
        if (bottom) {
            p.setPen(bottomRight);
            p.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
        }
    };
    edge(r, light, dark);
    // The second pass runs one pixel further in with the colours swapped, so the ridge is two
    // pixels wide.
    edge(r.adjusted(1, 1, -1, -1), dark, light);
}

// A sunken edge along the left, top and right of a rectangle.
void DrawSunken(QPainter& p, const QRect& r, const QPalette& palette) {
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// Event filter that stands in for the paintEvent of the widget it watches. Answering true for a
// paint event keeps the widget from drawing itself; other events get false and reach it as usual.
class GroupFramePainter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || e->type() != QEvent::Paint) return false;
        QPainter p(w);
        const QFontMetrics m(w->font());
        const int cx = m.horizontalAdvance('M');
        const int cy = m.height();
        // Only the ridge and the title are drawn: the items inside the frame show through.
        QRect r = w->rect();
        // The ridge starts half a line down so that the title sits across it: with a line height
        // of 16 the ridge begins at 8 and the title box at 0.
        r.setTop(r.top() + cy / 2);
        DrawBump(p, r, w->palette(), true, true, true, true);
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
        else text = w->windowTitle();
        text = text.left(255);
        if (!text.isEmpty()) {
            const QRect box(r.left() + cx, r.top() - cy / 2, m.horizontalAdvance(text), cy);
            // Blanks the ridge behind the title, which would otherwise run through the letters.
            p.fillRect(box, w->palette().color(QPalette::Button));
            p.setPen(w->palette().color(QPalette::ButtonText));
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        }
        return true;
    }
};

}  // namespace

FolderTabs::FolderTabs(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void FolderTabs::SetPages(std::vector<std::string> titles, std::vector<int> hidden) {
    titles_ = std::move(titles);
    hidden_ = std::move(hidden);
    // Keeps one flag for each title, since the loops index both vectors with the same number.
    // Missing flags count as shown and extra ones are dropped: three titles with {1} give {1, 0,
    // 0}.
    hidden_.resize(titles_.size(), 0);
    update();
}

void FolderTabs::SetCurrent(int page) {
    current_ = page;
    update();
}

int FolderTabs::LineHeight() const {
    return QFontMetrics(font()).height();
}

int FolderTabs::BodyTop() const {
    // Two pixels above the tabs, then the line of text with 7 pixels over and under it: a line
    // height of 16 puts the body at 32.
    return 2 + LineHeight() + 14;
}

std::vector<QRect> FolderTabs::TabRects() const {
    std::vector<QRect> rects(titles_.size());
    const QFontMetrics m(font());
    int x = 7;
    for (size_t i = 0; i < titles_.size(); ++i) {
        // A hidden page keeps its empty rectangle, so an index into the result is still the page
        // number, and x does not move, so the next tab closes the gap.
        if (hidden_[i]) continue;
        // The 14 pixels are 7 on each side of the text, matching the offset in paintEvent. Titles
        // 30 and 40 pixels wide give tabs from 7 to 50 and from 51 to 104.
        const int w = m.horizontalAdvance(ToQt(titles_[i])) + 14;
        rects[i] = QRect(QPoint(x, 2), QPoint(x + w - 1, BodyTop() + 2 - 1));
        x += w;
    }
    return rects;
}

int FolderTabs::PageAt(QPoint point) const {
    const std::vector<QRect> rects = TabRects();
    for (size_t i = 0; i < rects.size(); ++i)
        if (!hidden_[i] && rects[i].contains(point)) return static_cast<int>(i);
    return -1;
}

void FolderTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& palette = this->palette();
    const QColor face = palette.color(QPalette::Button);
    p.fillRect(rect(), palette.color(QPalette::Window));
    QRect body = rect();
    body.setTop(BodyTop());
    // Must come before the tabs, which paint over the top edge of this ridge.
    DrawBump(p, body, palette, true, true, true, true);
    const std::vector<QRect> rects = TabRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (hidden_[i]) continue;
        const bool current = static_cast<int>(i) == current_;
        QRect tab = rects[i];
        // The current tab covers the body's top edge beneath it and stands 2 pixels higher.
        p.fillRect(QRect(QPoint(tab.left(), tab.top() - 2), QPoint(tab.right(), tab.bottom() + (current ? 2 : -1))), face);
        if (current) {
            tab.translate(0, -2);
            // The tab has moved up by 2, so it is made 2 pixels longer to let its sides still
            // reach the body's ridge. The bottom stays open to join tab and page.
            DrawBump(p, tab.adjusted(0, 0, 0, 2), palette, true, true, true, false);
        } else {
            DrawSunken(p, tab, palette);
        }
        p.setPen(palette.color(QPalette::ButtonText));
        p.drawText(tab.left() + 7, tab.top() + 7, tab.width() - 7, LineHeight(), Qt::AlignLeft | Qt::AlignTop,
                   ToQt(titles_[i]));
    }
}

void FolderTabs::mousePressEvent(QMouseEvent* e) {
    // Other buttons, and clicks beside the tabs, go to the base class, which ignores them so that
    // the parent widget can have them.
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const int page = PageAt(e->position().toPoint());
    if (page < 0) return QWidget::mousePressEvent(e);
    if (page != current_ && onSelect) onSelect(page);
}

void PaintAsGroupFrame(QWidget* item) {
    if (!item || item->property("groupFrame").toBool()) return;
    // Marks the item as done: a second call returns early instead of installing a second filter.
    item->setProperty("groupFrame", true);
    // The frame spans the items inside it, so it lets mouse events through and takes no focus.
    item->setAttribute(Qt::WA_TransparentForMouseEvents);
    item->setFocusPolicy(Qt::NoFocus);
    // The filter is a child of the item and is deleted with it.
    item->installEventFilter(new GroupFramePainter(item));
    // Beneath the items it frames.
    item->lower();
    item->update();
}

}  // namespace plat
