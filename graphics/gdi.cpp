/*
 * Keeps the pens, brushes and fonts of a device context in one table and turns handles into
 * descriptions. Creating an object fills a table slot, selecting stores its handle in the pen,
 * brush or font selection, and deleting empties the slot for reuse. Stock objects never enter the
 * table: their handles carry the top bit and lead to constant descriptions. The virtual hooks tell
 * a derived surface of each step at a moment when the object can still be looked up.
 */
#include "graphics/gdi.h"

#include <cstring>

namespace {

// The stock objects' descriptions.
const GdiPen kBlackPen{kPenSolid, 1, {kBrushSolid, kColourBlack, 0}, {}};
const GdiPen kNullPen{kPenNull, 0, {kBrushSolid, kColourWhite, 0}, {}};
const GdiBrush kWhiteBrush{kBrushSolid, kColourWhite, 0};
const GdiBrush kBlackBrush{kBrushSolid, kColourBlack, 0};
const GdiBrush kNullBrush{kBrushNull, kColourBlack, 0};

GraphFontDesc SystemFont() {
    GraphFontDesc f;
    f.height = 16;
    f.weight = 700;
    std::strcpy(f.face, "System");
    return f;
}

}  // namespace

GdiContext::GdiContext()
    : pen_(Stock(kStockBlackPen)), brush_(Stock(kStockWhiteBrush)), font_(Stock(kStockSystemFont)) {}

// Takes the first empty slot, so with 1, 2 and 3 live, deleting 2 makes the next object 2 again,
// whatever its kind. Growing the table can move its entries, so a pointer from PenOf, BrushOf or
// FontOf must not be kept across a creation.
GdiHandle GdiContext::Add(Object object) {
    std::size_t slot = 0;
    while (slot < objects_.size() && objects_[slot].kind != kNone) ++slot;
    if (slot == objects_.size()) objects_.emplace_back();
    objects_[slot] = std::move(object);
    const GdiHandle h = static_cast<GdiHandle>(slot + 1);
    ObjectMade(h);
    return h;
}

GdiHandle GdiContext::CreatePen(const GdiPen& pen) {
    Object o;
    o.kind = kPen;
    o.pen = pen;
    return Add(std::move(o));
}

GdiHandle GdiContext::CreateBrush(const GdiBrush& brush) {
    Object o;
    o.kind = kBrush;
    o.brush = brush;
    return Add(std::move(o));
}

GdiHandle GdiContext::CreateFont(const GraphFontDesc& font) {
    // Refusing before Add leaves the table untouched, and ObjectMade is not called.
    if (!CanMakeFont(font)) return 0;
    Object o;
    o.kind = kFont;
    o.font = font;
    return Add(std::move(o));
}

const GdiContext::Object* GdiContext::Find(GdiHandle h) const {
    // Zero has to be turned away before the subtraction below, which would wrap.
    if (h == 0 || (h & kStockHandle) || h > objects_.size()) return nullptr;
    const Object& o = objects_[h - 1];
    return o.kind == kNone ? nullptr : &o;
}

GdiContext::Kind GdiContext::KindOf(GdiHandle h) const {
    if (h & kStockHandle) {
        switch (h & ~kStockHandle) {
            case kStockWhiteBrush:
            case kStockBlackBrush:
            case kStockNullBrush: return kBrush;
            case kStockBlackPen:
            case kStockNullPen: return kPen;
            case kStockSystemFont: return kFont;
            default: return kNone;
        }
    }
    const Object* o = Find(h);
    return o ? o->kind : kNone;
}

GdiHandle GdiContext::Select(GdiHandle object) {
    GdiHandle* slot = nullptr;
    switch (KindOf(object)) {
        case kPen: slot = &pen_; break;
        case kBrush: slot = &brush_; break;
        case kFont: slot = &font_; break;
        // An unknown handle leaves all three selections as they were.
        case kNone: return 0;
    }
    const GdiHandle previous = *slot;
    *slot = object;
    ObjectSelected(object);
    return previous;
}

bool GdiContext::Delete(GdiHandle object) {
    // An undefined stock number has kind kNone, so it falls through to Find and answers false.
    if (KindOf(object) != kNone && (object & kStockHandle)) return true;
    if (!Find(object) || object == pen_ || object == brush_ || object == font_) return false;
    // The hook runs before the slot is cleared, so an override can still read the description.
    ObjectDeleted(object);
    objects_[object - 1] = Object{};
    return true;
}

const GdiPen* GdiContext::PenOf(GdiHandle h) const {
    if (h == Stock(kStockBlackPen)) return &kBlackPen;
    if (h == Stock(kStockNullPen)) return &kNullPen;
    const Object* o = Find(h);
    return o && o->kind == kPen ? &o->pen : nullptr;
}

const GdiBrush* GdiContext::BrushOf(GdiHandle h) const {
    if (h == Stock(kStockWhiteBrush)) return &kWhiteBrush;
    if (h == Stock(kStockBlackBrush)) return &kBlackBrush;
    if (h == Stock(kStockNullBrush)) return &kNullBrush;
    const Object* o = Find(h);
    return o && o->kind == kBrush ? &o->brush : nullptr;
}

const GraphFontDesc* GdiContext::FontOf(GdiHandle h) const {
    static const GraphFontDesc kSystem = SystemFont();
    if (h == Stock(kStockSystemFont)) return &kSystem;
    const Object* o = Find(h);
    return o && o->kind == kFont ? &o->font : nullptr;
}

void GdiContext::SetWindowExt(int width, int height) { windowExt_ = {width, height}; }
void GdiContext::SetViewportExt(int width, int height) { viewportExt_ = {width, height}; }
void GdiContext::SetViewportOrg(int x, int y) { viewportOrg_ = {x, y}; }

int GdiContext::LiveObjects() const {
    int n = 0;
    // Emptied slots stay in the table, so its size would count too many.
    for (const Object& o : objects_) n += o.kind != kNone;
    return n;
}
