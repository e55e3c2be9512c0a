/*
 * Turns a dialog template into a modal Qt dialog whose widgets report to one procedure by window
 * messages. The constructor makes a widget for each item and keeps item and widget together in
 * items_; positions come either from the boxes in dialog units or from nested layouts built by
 * LayOut. Signals of the widgets go through Send to the procedure, and the procedure reads and
 * changes the widgets by identifier through the accessors, which all look them up with Control.
 * The procedure has to be in place before the first show, since that is when the initialising
 * message is sent, once.
 */
#include "platform/gui/dialogwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/gui/docwindow.h"
#include "platform/gui/foldertabs.h"
#include "platform/gui/fonts.h"
#include "platform/gui/qtext.h"

namespace plat {

namespace {

// Two arrows of an up-down control: the up arrow steps by +1, the down arrow by -1.
class UpDown : public QWidget {
public:
    // Each arrow keeps its own copy of step. The arrows get their places in resizeEvent, as there
    // is no layout.
    UpDown(QWidget* parent, std::function<void(int)> step) : QWidget(parent) {
        auto* up = new QToolButton(this);
        auto* down = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setObjectName("up");
        down->setObjectName("down");
        connect(up, &QToolButton::clicked, this, [step] { step(1); });
        connect(down, &QToolButton::clicked, this, [step] { step(-1); });
        up_ = up;
        down_ = down;
    }
    // The lower arrow takes the odd pixel: a height of 21 is split into 10 and 11.
    void resizeEvent(QResizeEvent*) override {
        up_->setGeometry(0, 0, width(), height() / 2);
        down_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }

private:
    QToolButton* up_;
    QToolButton* down_;
};

// Return in an editable combo box presses the dialog's default button (item 1), as it
// does in an edit field; the combo box would keep the key for itself.
class ReturnPressesDefault : public QObject {
public:
    // The dialog is also the parent, so the filter is deleted with it and dialog_ does not outlive
    // its target.
    explicit ReturnPressesDefault(TemplateDialog* dialog) : QObject(dialog), dialog_(dialog) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        // Looked up at each key press: the filter is installed while the dialog is still making
        // its items, when the button may not exist yet. Without an enabled button the key goes on
        // to the combo box.
        auto* ok = qobject_cast<QPushButton*>(dialog_->Control(1));
        if (!ok || !ok->isEnabled()) return false;
        ok->click();
        return true;
    }

private:
    TemplateDialog* dialog_;
};

// The arrow keys in the field before an up-down control (its buddy) step it as its arrows
// do, when the control's style asks for that.
class ArrowKeysStep : public QObject {
public:
    // The parent is the watched field, so filter and field go together.
    ArrowKeysStep(QObject* parent, std::function<void(int)> step) : QObject(parent), step_(std::move(step)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
        step_(key == Qt::Key_Up ? 1 : -1);
        // The key is used up here and does not reach the field as well.
        return true;
    }

private:
    std::function<void(int)> step_;
};

constexpr std::uint32_t kStyleUpDownAutoBuddy = 0x10;
constexpr std::uint32_t kStyleUpDownArrowKeys = 0x20;

// Packs a command's wParam: the notification code in the high word, the identifier in the low one.
// Identifier 5 with code 3 gives 0x00030005.
std::uint64_t Command(int id, int code) {
    return (static_cast<std::uint64_t>(code & 0xFFFF) << 16) | static_cast<std::uint64_t>(id & 0xFFFF);
}

}  // namespace

// Items are made in the template's order, which matters twice: it is the order of the Tab key, and
// an up-down control takes the item just before it as its buddy.
TemplateDialog::TemplateDialog(const DialogTemplate& dialog, QWidget* owner) : QDialog(owner) {
    setModal(true);
    setWindowTitle(ToQt(dialog.title));
    // The font must be settled before the loop, because UnitsToPixelsX and UnitsToPixelsY measure
    // it for every box and cell.
    font_ = QFont(SubstituteFace(ToQt(dialog.face.empty() ? "Tahoma" : dialog.face)));
    font_.setPointSize(dialog.pointSize ? dialog.pointSize : 9);
    setFont(font_);
    for (const DialogItemTemplate& item : dialog.items) {
        QWidget* w = nullptr;
        const int id = item.id;
        const QString text = ToQt(item.text);
        if (item.classAtom == kClassButton) {
            // The low four bits of a button's style choose its kind; a kind not tested for below
            // becomes a push button.
            const std::uint32_t kind = item.style & 0xF;
            if (kind == kStyleCheckBox || kind == kStyleAutoCheckBox) {
                auto* box = new QCheckBox(text, this);
                // A plain check box changes only when the program sets it.
                if (kind == kStyleCheckBox) box->setCheckable(true);
                // The clicked signal comes from the user's action and not from setChecked, so
                // neither SetChecked nor the line below sends a command.
                connect(box, &QCheckBox::clicked, this, [this, box, id, kind](bool checked) {
                    // Qt has already flipped the box when the signal arrives. It is flipped back
                    // before the command goes out, so the procedure still reads the old state with
                    // Checked and sets the new one itself.
                    if (kind == kStyleCheckBox) box->setChecked(!checked);
                    Send(kMsgCommand, Command(id, kNotifyClicked));
                });
                w = box;
            } else if (kind == kStyleGroupBox) {
                w = new QGroupBox(text, this);
            } else if (kind == kStyleRadio || kind == kStyleAutoRadio) {
                auto* radio = new QRadioButton(text, this);
                // Qt's exclusion works among radio buttons of one parent widget; plain radio
                // buttons stay out of it and are switched by the program.
                radio->setAutoExclusive(kind == kStyleAutoRadio);
                connect(radio, &QRadioButton::clicked, this, [this, radio, id, kind](bool checked) {
                    // As for the plain check box: the click is taken back before the procedure
                    // hears of it.
                    if (kind == kStyleRadio) radio->setChecked(!checked);
                    Send(kMsgCommand, Command(id, kNotifyClicked));
                });
                w = radio;
            } else {
                auto* button = new QPushButton(text, this);
                // Otherwise Qt would let a focused button take over Return; it stays with the
                // default button, item 1.
                button->setAutoDefault(false);
                if (id == 1) button->setDefault(true);
                connect(button, &QPushButton::clicked, this, [this, id] { Send(kMsgCommand, Command(id, kNotifyClicked)); });
                w = button;
            }
        } else if (item.classAtom == kClassEdit && (item.style & kStyleMultiline)) {
            auto* edit = new QPlainTextEdit(this);
            edit->setPlainText(text);
            // Tab leaves the field instead of typing a tab into it.
            edit->setTabChangesFocus(true);
            // Connected after the text is set, so the initial text sends nothing. Later changes do
            // send the command, even those the program makes through SetItemText.
            connect(edit, &QPlainTextEdit::textChanged, this, [this, id] { Send(kMsgCommand, Command(id, kNotifyEditChange)); });
            w = edit;
        } else if (item.classAtom == kClassEdit) {
            auto* edit = new QLineEdit(this);
            edit->setText(text);
            // A secret is shown as dots, never as its text.
            if (item.style & kStylePassword) edit->setEchoMode(QLineEdit::Password);
            // Unlike the signal of the field of several lines, textEdited reports the user's edits
            // only; SetItemText sends no command here.
            connect(edit, &QLineEdit::textEdited, this, [this, id] { Send(kMsgCommand, Command(id, kNotifyEditChange)); });
            w = edit;
        } else if (item.classAtom == kClassStatic) {
            auto* label = new QLabel(text, this);
            label->setWordWrap(true);
            // The type bits of a static's style: 1 centred, 2 right-aligned.
            const std::uint32_t align = item.style & 0x1F;
            label->setAlignment((align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            w = label;
        } else if (item.classAtom == kClassComboBox) {
            auto* combo = new QComboBox(this);
            // The low two bits give the kind of combo box: 2 is a drop-down with a text field, 3
            // one that only offers its list.
            combo->setEditable((item.style & 3) == 2);
            // Enter in the text presses the dialog's default button, as in an edit field:
            // the entries come from the dialog, not from what is typed.
            if (combo->isEditable()) {
                combo->setInsertPolicy(QComboBox::NoInsert);
                // What is typed stays as typed: a new name that begins like an entry
                // (SA before SALES) must not be completed into that entry.
                combo->setCompleter(nullptr);
                combo->installEventFilter(new ReturnPressesDefault(this));
            }
            // Sent when the user picks an entry, even the one already current, and not when the
            // program changes the selection.
            connect(combo, &QComboBox::activated, this, [this, id] { Send(kMsgCommand, Command(id, kNotifyComboSelect)); });
            w = combo;
        } else if (item.className == "msctls_progress32") {
            auto* bar = new QProgressBar(this);
            bar->setTextVisible(false);
            bar->setRange(0, 100);
            bar->setValue(0);
            w = bar;
        } else if (item.className == kClassDialogList || item.className == kClassDialogTable) {
            w = new DocumentWindow(static_cast<QWidget*>(this), item.className == kClassDialogTable);
        } else if (item.className == "msctls_updown32") {
            // The identifier travels in wParam and the step, +1 or -1, in lParam. Nothing here
            // changes a field's text: that is left to the procedure.
            const auto step = [this, id](int by) { Send(kMsgNotify, static_cast<std::uint64_t>(id), by); };
            w = new UpDown(this, step);
            const std::uint32_t buddy = kStyleUpDownAutoBuddy | kStyleUpDownArrowKeys;
            // The up-down control itself is not in items_ yet, so the last entry is the item
            // before it. Both style bits are needed, and the keys are watched only if that item is
            // a one-line field.
            if ((item.style & buddy) == buddy && !items_.empty())
                if (auto* field = qobject_cast<QLineEdit*>(items_.back().second)) field->installEventFilter(new ArrowKeysStep(field, step));
        } else if (item.className == kClassFolderTabs) {
            w = new FolderTabs(this);
        } else {
            // An unknown class still gets an empty widget, so its identifier can be found and its
            // box is kept.
            w = new QWidget(this);
        }
        w->setObjectName(QString("item%1").arg(id));
        // In a laid-out dialog, an item with neither a column nor a place in the button row still
        // goes by its box.
        if (dialog.laidOut && (item.cell.column >= 0 || item.cell.buttonRow)) {
            FitToCell(item, w);
        } else {
            // A list's rows take the height its dialog units give; its frame lies around them. A
            // combo box's height in a template includes its dropped-down list.
            const bool framed = item.className == kClassDialogList || item.className == kClassDialogTable;
            int height = UnitsToPixelsY(item.cy) + (framed ? 2 : 0);
            // The template's height may cover the open list as well, so the closed box is held to
            // the height it asks for itself.
            if (qobject_cast<QComboBox*>(w)) height = std::min(height, w->sizeHint().height());
            w->setGeometry(UnitsToPixelsX(item.x), UnitsToPixelsY(item.y), UnitsToPixelsX(item.cx), height);
        }
        // An explicit hide outlasts the showing of the dialog; the other widgets appear together
        // with it.
        if (!(item.style & 0x10000000)) w->hide();  // not visible
        items_.emplace_back(item, w);
    }
    laidOut_ = dialog.laidOut;
    if (laidOut_) {
        // Called once all items exist, because it finds group frames and the OK and Cancel buttons
        // by identifier, wherever they stand in the template.
        LayOut();
        // The size is known before the dialog shows (its owner centres it by that size).
        layout()->activate();
    } else {
        setFixedSize(UnitsToPixelsX(dialog.cx), UnitsToPixelsY(dialog.cy));
    }
}

// Prepares a widget for the layouts, which later read its size limits and policy. It runs after
// the constructor's set-up for the class and overrides parts of it, such as the wrapping of
// labels.
void TemplateDialog::FitToCell(const DialogItemTemplate& item, QWidget* w) {
    const DialogCell& cell = item.cell;
    if (cell.minWidth > 0) w->setMinimumWidth(UnitsToPixelsX(cell.minWidth));
    if (cell.minHeight > 0) w->setMinimumHeight(UnitsToPixelsY(cell.minHeight));
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The box keeps the width of its cell whatever entries it gets once shown, so the
        // dialog does not change its size as the dialog fills it.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(4);
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A label in a line stays on one row, centred against the field beside it. Only the
        // horizontal part of the alignment chosen from its style is kept.
        label->setWordWrap(false);
        label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    // A field of several lines is as large as its cell, not as its widget would be.
    if (qobject_cast<QPlainTextEdit*>(w) && cell.minWidth > 0 && cell.minHeight > 0)
        w->setFixedSize(UnitsToPixelsX(cell.minWidth), UnitsToPixelsY(cell.minHeight));
    // A one-line field is as wide as its cell: a field for a number is narrow.
    if (qobject_cast<QLineEdit*>(w) && cell.minWidth > 0) w->setFixedWidth(UnitsToPixelsX(cell.minWidth));
    // A small button ("...") keeps the width of its cell.
    if (qobject_cast<QPushButton*>(w) && cell.maxWidth > 0) w->setMaximumWidth(UnitsToPixelsX(cell.maxWidth));
    // Hidden items keep their room: the dialog keeps one size while groups come and go.
    QSizePolicy policy = w->sizePolicy();
    // An item below the columns is the exception: it gives up its room when hidden, and the dialog
    // shrinks.
    policy.setRetainSizeWhenHidden(!cell.below);
    // Preferred keeps a field from claiming the spare width of its line, which belongs to the
    // stretch at the line's end.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) policy.setHorizontalPolicy(QSizePolicy::Preferred);
    w->setSizePolicy(policy);
}

// Nests the layouts: the dialog holds a row of columns, a column holds lines, and a group frame or
// a pane of a place holds lines of its own. For each item the loop first finds the box it belongs
// to, then the line in that box. Columns, frames, places and panes are made when their first item
// turns up, so the maps double as a record of what exists.
void TemplateDialog::LayOut() {
    auto* outer = new QVBoxLayout(this);
    // The dialog follows the size its contents ask for, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(UnitsToPixelsX(12));
    outer->addLayout(columns);
    std::map<int, QVBoxLayout*> columnBoxes;
    // A place is a grid whose one cell holds all its panes.
    std::map<std::pair<int, int>, QGridLayout*> places;
    std::map<std::tuple<int, int, int>, QVBoxLayout*> panes;
    // The line last begun in each box, which an item marked beside joins.
    std::map<QVBoxLayout*, QHBoxLayout*> lines;
    std::vector<QHBoxLayout*> allLines;
    std::set<QHBoxLayout*> tallLines;
    std::vector<QVBoxLayout*> boxes;
    std::vector<QWidget*> buttons, below;
    const int lineGap = UnitsToPixelsY(3);
    std::vector<const std::pair<DialogItemTemplate, QWidget*>*> sequence;
    for (const auto& entry : items_) sequence.push_back(&entry);
    // Only pointers are sorted, so items_ keeps the template's order. Being stable, the sort
    // leaves items of equal order as they stood: with orders 0, 2, 0 the first and third come
    // first, in that sequence.
    std::stable_sort(sequence.begin(), sequence.end(),
                     [](const auto* a, const auto* b) { return a->first.cell.order < b->first.cell.order; });
    for (const auto* entry : sequence) {
        const DialogItemTemplate& item = entry->first;
        QWidget* w = entry->second;
        const DialogCell& cell = item.cell;
        if (cell.buttonRow) {
            buttons.push_back(w);
            continue;
        }
        if (cell.below) {
            below.push_back(w);
            continue;
        }
        // Such an item keeps the geometry the constructor gave it from its box.
        if (cell.column < 0) continue;
        QVBoxLayout*& column = columnBoxes[cell.column];
        if (!column) {
            column = new QVBoxLayout;
            column->setSpacing(lineGap);
            boxes.push_back(column);
        }
        QVBoxLayout* box = column;
        // A group takes precedence over a place. The frame is an item too and gets its own spot in
        // a column, while its members go into the layout inside it. An item whose frame is not
        // found enters no layout.
        if (cell.group) {
            // Inside a group frame: the frame's own lines.
            auto* frame = qobject_cast<QGroupBox*>(Control(cell.group));
            if (!frame) continue;
            if (!frame->layout()) {
                auto* inner = new QVBoxLayout(frame);
                inner->setSpacing(lineGap);
                boxes.push_back(inner);
            }
            box = static_cast<QVBoxLayout*>(frame->layout());
        } else if (cell.place) {
            // Places are numbered within their column: place 1 of column 0 and place 1 of column 1
            // are two grids.
            QGridLayout*& place = places[{cell.column, cell.place}];
            if (!place) {
                place = new QGridLayout;
                place->setContentsMargins(0, 0, 0, 0);
                column->addLayout(place);
                // The place takes a row of the column to itself. Forgetting the open line makes
                // the next item straight in the column start below the place, even if it is marked
                // beside, rather than join the line above.
                lines.erase(column);
            }
            QVBoxLayout*& pane = panes[{cell.column, cell.place, cell.pane}];
            if (!pane) {
                pane = new QVBoxLayout;
                pane->setSpacing(lineGap);
                pane->setContentsMargins(0, 0, 0, 0);
                place->addLayout(pane, 0, 0);
                boxes.push_back(pane);
            }
            box = pane;
        }
        // A box not met before yields null here, so its first item starts a line whether or not it
        // is marked beside.
        QHBoxLayout*& line = lines[box];
        if (!line || !cell.beside) {
            line = new QHBoxLayout;
            line->setSpacing(UnitsToPixelsX(4));
            if (cell.indent) line->addSpacing(UnitsToPixelsX(10));
            box->addLayout(line);
            allLines.push_back(line);
        }
        // Beside a field of several lines, the items line up with its top.
        const bool tall = qobject_cast<QPlainTextEdit*>(w) || dynamic_cast<DocumentWindow*>(w);
        // Noted before the next item comes, so items after the tall one are aligned to its top;
        // those already in the line keep their alignment.
        if (tall) tallLines.insert(line);
        line->addWidget(w, 0, !tall && tallLines.count(line) ? Qt::AlignTop : Qt::Alignment());
    }
    // Added only now that all lines are full, since an item marked beside could still have joined
    // one. The stretch pushes the items to the left.
    for (QHBoxLayout* line : allLines) line->addStretch(1);
    // Likewise downwards: in a column shorter than its neighbours, the lines stay together at the
    // top.
    for (QVBoxLayout* box : boxes) box->addStretch(1);
    // The map runs by column number, so the columns stand in that order, whichever had its first
    // item earlier. Equal stretch shares out spare width.
    for (const auto& [index, column] : columnBoxes) columns->addLayout(column, 1);
    for (QWidget* w : below) outer->addWidget(w);
    if (!buttons.empty()) {
        auto* row = new QHBoxLayout;
        outer->addSpacing(UnitsToPixelsY(4));
        outer->addLayout(row);
        // Buttons of the dialog's own on the left, OK and Cancel on the right.
        for (QWidget* b : buttons)
            if (b != Control(1) && b != Control(2)) row->addWidget(b);
        row->addStretch(1);
        // Always 1 before 2, whatever their order in the template, and only if the item was meant
        // for the button row; one placed in a column stays there.
        for (const int id : {1, 2})
            if (QWidget* b = Control(id); b && std::find(buttons.begin(), buttons.end(), b) != buttons.end()) row->addWidget(b);
    }
}

// Calls a copy, so a procedure that replaces procedure_ while it runs does not destroy the
// function being executed. Without a procedure the answer is 0.
std::int64_t TemplateDialog::Send(int message, std::uint64_t wParam, std::int64_t lParam) {
    const DialogProcedure procedure = procedure_;
    return procedure ? procedure(message, wParam, lParam) : 0;
}

// The first match wins: of several items sharing an identifier, only the earliest can be reached.
// An unknown identifier gives null, which the casts in the accessors pass on, so those calls do
// nothing or return their default.
QWidget* TemplateDialog::Control(int id) const {
    for (const auto& [item, w] : items_)
        if (item.id == id) return w;
    return nullptr;
}

// Null also when the item exists but is another kind of widget.
DocumentWindow* TemplateDialog::ListControl(int id) const {
    return dynamic_cast<DocumentWindow*>(Control(id));
}

// Points into items_, so the result is good only while the dialog lives and its items stay as they
// are.
const DialogItemTemplate* TemplateDialog::ItemTemplate(int id) const {
    for (const auto& [item, w] : items_)
        if (item.id == id) return &item;
    return nullptr;
}

// A horizontal unit is a quarter of the font's average letter width, taken over the 52 letters and
// rounded to whole pixels. If they measure 364 pixels, 364 / 26 is 14 and (14 + 1) / 2 gives 7; 50
// units are then 50 * 7 / 4 = 87 pixels.
int TemplateDialog::UnitsToPixelsX(int units) const {
    const QFontMetrics m(font_);
    const int base = (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    return units * base / 4;
}

// A vertical unit is an eighth of the font's height: at 16 pixels, 14 units make 28.
int TemplateDialog::UnitsToPixelsY(int units) const {
    return units * QFontMetrics(font_).height() / 8;
}

// For a combo box this is the text shown, whether picked or typed. A kind not tested for gives an
// empty text, as an unknown identifier does.
std::string TemplateDialog::ItemText(int id) const {
    QWidget* w = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return FromQt(edit->text());
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return FromQt(text->toPlainText());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return FromQt(button->text());
    if (auto* label = qobject_cast<QLabel*>(w)) return FromQt(label->text());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return FromQt(combo->currentText());
    return {};
}

// The field of several lines breaks at line feeds, so carriage returns are dropped from its text.
// On a combo box only an editable one takes the text.
void TemplateDialog::SetItemText(int id, const std::string& text) {
    QWidget* w = Control(id);
    const QString t = ToQt(text);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(t);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setPlainText(QString(t).remove(QChar('\r')));
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(t);
    else if (auto* label = qobject_cast<QLabel*>(w)) label->setText(t);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setEditText(t);
}

int TemplateDialog::Checked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button && button->isChecked() ? 1 : 0;
}

// The index of the current entry for a combo box, -1 if none is chosen; 0 or 1 for a button. Other
// kinds and unknown identifiers give -1 too.
int TemplateDialog::Value(int id) const {
    QWidget* w = Control(id);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked() ? 1 : 0;
    return -1;
}

// Only 1 checks the button; any other state, 2 included, unchecks it.
void TemplateDialog::SetChecked(int id, int state) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setChecked(state == 1);
}

// Belongs before SetBarPosition: Qt resets the bar if its value lies outside the new range.
void TemplateDialog::SetBarRange(int id, int low, int high) {
    if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) bar->setRange(low, high);
}

// Qt ignores a position outside the current range, and the bar stays where it was.
void TemplateDialog::SetBarPosition(int id, int position) {
    if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) bar->setValue(position);
}

int TemplateDialog::BarPosition(int id) const {
    auto* bar = qobject_cast<QProgressBar*>(Control(id));
    return bar ? bar->value() : 0;
}

void TemplateDialog::SelectAllText(int id) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(Control(id))) plain->selectAll();
}

// Selects length characters from start, or with a length of 0 only sets the cursor there.
void TemplateDialog::SetTextSelection(int id, int start, int length) {
    if (auto* lines = qobject_cast<QPlainTextEdit*>(Control(id))) {
        QTextCursor cursor = lines->textCursor();
        // The first move drops any old selection, the second extends from it: start 4 and length 3
        // select positions 4 to 7.
        cursor.setPosition(start);
        if (length > 0) cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        // textCursor() returned a copy, so the field changes only when it is set back.
        lines->setTextCursor(cursor);
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(Control(id));
    if (!edit) return;
    if (length > 0) edit->setSelection(start, length);
    else edit->setCursorPosition(start);
}

// Entries are added at the end, so the indices Value returns follow the order of these calls.
void TemplateDialog::AddComboEntry(int id, const std::string& text) {
    if (auto* combo = qobject_cast<QComboBox*>(Control(id))) combo->addItem(ToQt(text));
}

void TemplateDialog::FitButtonToText(int id) {
    if (laidOut_) return;  // the layout gives a button the width of its text
    const DialogItemTemplate* item = ItemTemplate(id);
    QWidget* w = Control(id);
    if (!item || !w || item->classAtom != kClassButton) return;
    const std::uint32_t kind = item->style & 0xF;
    // Only the plain kinds are fitted; push buttons and the automatic kinds keep the width of
    // their box.
    if (kind != kStyleCheckBox && kind != kStyleRadio) return;
    const QString caption = qobject_cast<QAbstractButton*>(w)->text();
    const int extent = QFontMetrics(font_).horizontalAdvance(caption.left(std::max<qsizetype>(0, caption.size() - 1)));
    // Leaves 16 units and 4 pixels beyond the measured text: with a letter width of 7, an extent
    // of 80 becomes 80 + 28 + 4 = 112. The height stays.
    w->resize(extent + UnitsToPixelsX(16) + 4, w->height());
}

// Sends the same command as a click on item 2, whether or not there is such an item. Until
// closing_ is set the dialog stays open.
void TemplateDialog::reject() {
    // Escape is the Cancel command: the dialog procedure decides.
    if (closing_) return QDialog::reject();
    Send(kMsgCommand, Command(2, kNotifyClicked));
}

// Refused first, so that Qt does not hide the dialog by itself. QDialog's own handler is not
// called, as it would go through reject and send the Cancel command as well.
void TemplateDialog::closeEvent(QCloseEvent* e) {
    e->ignore();
    Send(kMsgDialogClose);
}

void TemplateDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (initialised_) return;
    // Set before sending, so a show event that arrives during initialisation does not start it
    // again. A dialog hidden and shown once more keeps its state.
    initialised_ = true;
    Send(kMsgInitDialog);
}

}  // namespace plat
