#include "platform/gui/filechooser.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontDialog>
#include <cctype>

#include "platform/gui/fonts.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/qtext.h"

namespace plat {

namespace {

// "*.VKP" as "*.[Vv][Kk][Pp]": the names on this system keep their case.
std::string CaseBlind(const std::string& pattern) {
    std::string out;
    for (const char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            out += static_cast<char>(std::toupper(u));
            out += static_cast<char>(std::tolower(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// Icons and type names from the names alone: the toolkit's own look each file up in the
// system's type database, which takes seconds the first time.
class PlainIcons : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return "Folder";
        return info.suffix().isEmpty() ? QString("File") : info.suffix().toUpper() + " File";
    }
};

PlainIcons& Icons() {
    static PlainIcons icons;
    return icons;
}

}  // namespace

std::string FilterText(const FileFilter& filter) {
    std::string patterns;
    std::string rest = filter.patterns;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        std::string one = rest.substr(0, semicolon);
        rest = semicolon == std::string::npos ? "" : rest.substr(semicolon + 1);
        // "*.*" is every file here, also one without a point.
        if (one.empty()) continue;
        if (one == "*.*") one = "*";
        if (!patterns.empty()) patterns += ' ';
        patterns += one == "*" ? one : CaseBlind(one);
    }
    if (patterns.empty()) patterns = "*";
    return filter.description + " (" + patterns + ")";
}

bool ChooseFile(const FileChoice& choice, std::string& path, int& filterIndex) {
    bool chosen = false;
    GuiCall([&] {
        QFileDialog dialog(OwnerWindow(), ToQt(choice.title), ToQt(choice.folder));
        // The toolkit's own chooser: the same on every desktop, and its type list shows
        // the descriptions alone.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setIconProvider(&Icons());
        dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QStringList filters, shown;
        for (const FileFilter& f : choice.filters) {
            filters << ToQt(FilterText(f));
            shown << ToQt(f.description).simplified();
        }
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // The chooser finds a filter by its patterns only while it shows them: the
            // type is picked in its list, as a user picks it.
            if (choice.startFilter > 0 && choice.startFilter < filters.size())
                if (auto* types = dialog.findChild<QComboBox*>("fileTypeCombo")) {
                    types->setCurrentIndex(choice.startFilter);
                    emit types->activated(choice.startFilter);
                }
        }
        if (!choice.defaultSuffix.empty()) dialog.setDefaultSuffix(ToQt(choice.defaultSuffix));
        // A name without an extension takes that of the type it is written as.
        const auto suffixOf = [&](int index) {
            if (index >= 0 && index < static_cast<int>(choice.suffixes.size()))
                dialog.setDefaultSuffix(ToQt(choice.suffixes[static_cast<size_t>(index)]));
        };
        suffixOf(choice.startFilter);
        // The list of types holds the filters in order, however the type is picked.
        if (auto* types = dialog.findChild<QComboBox*>("fileTypeCombo"))
            QObject::connect(types, &QComboBox::currentIndexChanged, &dialog, suffixOf);
        if (!choice.defaultName.empty()) dialog.selectFile(ToQt(choice.defaultName));
        const int answer = dialog.exec();
        ReactivateOwner(OwnerWindow());
        if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        path = FromQt(dialog.selectedFiles().front());
        const QString selected = dialog.selectedNameFilter();
        filterIndex = static_cast<int>(filters.indexOf(selected));
        if (filterIndex < 0) filterIndex = static_cast<int>(shown.indexOf(selected.simplified()));
        if (filterIndex < 0) filterIndex = 0;
        chosen = true;
    });
    return chosen;
}

bool ChooseFolder(std::string& path) {
    bool chosen = false;
    GuiCall([&] {
        QFileDialog dialog(OwnerWindow(), QString(), ToQt(path));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setIconProvider(&Icons());
        dialog.setFileMode(QFileDialog::Directory);
        const int answer = dialog.exec();
        ReactivateOwner(OwnerWindow());
        if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        path = FromQt(dialog.selectedFiles().front());
        chosen = true;
    });
    return chosen;
}

bool ChooseFixedFont(std::string& face, int& points) {
    bool chosen = false;
    GuiCall([&] {
        QFont start(SubstituteFace(ToQt(face)));
        start.setPointSize(points > 0 ? points : 10);
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, start, OwnerWindow(), QString(),
                                                QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
        ReactivateOwner(OwnerWindow());
        if (!ok) return;
        face = FromQt(font.family());
        points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
        chosen = true;
    });
    return chosen;
}

}  // namespace plat
