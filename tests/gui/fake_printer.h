// A printer for the tests: it writes down the pages it is asked for and the texts on them
// ("x y text"), and paints its pages on an image when it is given one. A character is as
// wide as the font's points and a line twice as high.
#pragma once
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/printer.h"

struct FakePrintLog {
    struct Page {
        std::vector<std::string> lines;
        int inkedRows = 0;  // rows of the image with ink once the page ended
    };
    std::vector<Page> pages;
    std::string name;
    bool ended = false;
    bool aborted = false;
    // Called as each page ends, with the number of pages so far.
    std::function<void(std::size_t)> onEndPage;
    // The texts of a page without their positions.
    std::vector<std::string> Texts(std::size_t page) const {
        std::vector<std::string> out;
        for (const std::string& l : pages.at(page).lines) out.push_back(l.substr(l.find(' ', l.find(' ') + 1) + 1));
        return out;
    }
};

// The printable area, the dots per inch, and the unprintable edge all round.
struct FakePaper {
    int width = 1000, height = 1400, dpi = 200, edge = 50;
};

class FakePrinterDevice : public plat::PrinterDevice {
public:
    FakePrinterDevice(std::shared_ptr<FakePrintLog> log, FakePaper paper, std::set<std::string> faces = {"Courier New"},
                      QImage* image = nullptr)
        : log_(std::move(log)), paper_(paper), faces_(std::move(faces)), image_(image) {}
    int Caps(int index) const override {
        switch (index) {
            case plat::kPrinterHorzRes: return paper_.width;
            case plat::kPrinterVertRes: return paper_.height;
            case plat::kPrinterLogPixelsX:
            case plat::kPrinterLogPixelsY: return paper_.dpi;
            case plat::kPrinterPhysicalWidth: return paper_.width + 2 * paper_.edge;
            case plat::kPrinterPhysicalHeight: return paper_.height + 2 * paper_.edge;
            case plat::kPrinterPhysicalOffsetX:
            case plat::kPrinterPhysicalOffsetY: return paper_.edge;
            default: return 0;
        }
    }
    bool StartDocument(const std::string& name) override {
        log_->name = name;
        return true;
    }
    bool StartPage() override {
        log_->pages.emplace_back();
        inPage_ = true;
        if (image_) {
            image_->fill(Qt::white);
            painter_.begin(image_);
        }
        return true;
    }
    bool EndPage() override {
        inPage_ = false;
        if (painter_.isActive()) {
            painter_.end();
            log_->pages.back().inkedRows = InkedRows();
        }
        if (log_->onEndPage) log_->onEndPage(log_->pages.size());
        return true;
    }
    bool EndDocument() override {
        log_->ended = true;
        return true;
    }
    void AbortDocument() override { log_->aborted = true; }
    void SelectFont(const std::string& face, double points) override {
        face_ = face;
        points_ = points;
    }
    std::string FaceInUse() const override { return faces_.count(face_) ? face_ : "Fallback Sans"; }
    int TextWidth(const std::string& text) const override { return static_cast<int>(text.size() * points_); }
    int TextHeight(const std::string&) const override { return static_cast<int>(2 * points_); }
    void TextOut(int x, int y, const std::string& text) override {
        if (!inPage_) log_->pages.emplace_back();  // shows as a page too many
        log_->pages.back().lines.push_back(std::to_string(x) + " " + std::to_string(y) + " " + text);
    }
    void Line(int, int, int, int, int) override {}
    QPainter* Painter() override { return painter_.isActive() ? &painter_ : nullptr; }
    bool Monochrome() const override { return false; }
    std::string DeviceName() const override { return "fake"; }
    std::string PortName() const override { return "nowhere"; }

private:
    int InkedRows() const {
        int rows = 0;
        const QImage rgb = image_->convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < rgb.height(); ++y) {
            const uchar* line = rgb.constScanLine(y);
            for (int x = 0; x < rgb.width(); ++x)
                if (line[x] < 128) {
                    ++rows;
                    break;
                }
        }
        return rows;
    }
    std::shared_ptr<FakePrintLog> log_;
    FakePaper paper_;
    std::set<std::string> faces_;
    QImage* image_;
    QPainter painter_;
    std::string face_;
    double points_ = 9;
    bool inPage_ = false;
};
