/*
 * Keeps a list of values with a selection, and lays out column stops. The entries vector is longer
 * than the list: count says how many entries are in use, capacity how many exist. The methods that
 * change flags keep selectedCount in step with them, and iterator holds the place of the running
 * walk over the selection. ETabStops measures each stop and places the stops one after another.
 */
#include "framework/itemlist.h"

#include <algorithm>

#include "framework/fonts.h"
#include "platform/gui/fonts.h"
#include "platform/gui/qtext.h"

void EList::Reserve(std::int64_t n, bool keep) {
    // Rounds up to whole hundreds: 1 and 100 give 100, 101 gives 200.
    const std::int64_t needed = ((n + 99) / 100) * 100;
    if (capacity < needed) {
        std::vector<EListItem> grown(static_cast<size_t>(needed));
        if (keep) std::copy_n(entries.begin(), std::min(n, capacity), grown.begin());
        entries.swap(grown);
        capacity = needed;
    }
    if (keep) {
        // Slots past count are cleared, so an entry later counted in starts out unselected.
        for (std::int64_t i = count; i < capacity; ++i) entries[static_cast<size_t>(i)].flags = 0;
    } else {
        // Without keep the selection is dropped, but count is left for the caller to set.
        selectedCount = 0;
        for (auto& e : entries) e.flags = 0;
    }
}

void EList::SetSelected(std::int64_t first, std::int64_t last, int mode) {
    const std::int64_t from = std::max<std::int64_t>(0, std::min(first, last));
    const std::int64_t to = std::max(first, last);
    for (std::int64_t i = from; i <= to && i < count; ++i) {
        EListItem& e = entries[static_cast<size_t>(i)];
        // The flag is tested first so that selectedCount moves only on a real change.
        if (mode == 1 && !(e.flags & kItemSelected)) {
            e.flags |= kItemSelected;
            ++selectedCount;
        } else if (mode == 0) {
            if (selectedCount == 0) return;
            if (e.flags & kItemSelected) {
                e.flags &= static_cast<std::uint8_t>(~kItemSelected);
                --selectedCount;
            }
        }
    }
}

// Makes room but does not raise count; a caller that appends must do that itself.
void EList::SetValue(std::int64_t i, std::uint64_t value) {
    if (i < 0) return;
    Reserve(i + 1, true);
    entries[static_cast<size_t>(i)].value = value;
}

std::int64_t EList::SelectOnly(std::int64_t i) {
    std::int64_t firstSelected = -1;
    for (std::int64_t k = 0; k < count; ++k)
        if (entries[static_cast<size_t>(k)].flags & kItemSelected) {
            firstSelected = k;
            break;
        }
    // A later NextSelected goes on after the entry that was selected before, or ends at once if
    // there was none. An i outside the list just clears the selection.
    iterator = firstSelected < 0 ? count : firstSelected;
    SetSelected(0, count - 1, 0);
    if (i >= 0 && i < count) SetSelected(i, i, 1);
    return firstSelected;
}

std::uint64_t EList::NextSelected() {
    for (std::int64_t i = iterator + 1; i < count; ++i)
        if (entries[static_cast<size_t>(i)].flags & kItemSelected) {
            iterator = i;
            return entries[static_cast<size_t>(i)].value;
        }
    iterator = count;
    // A stored value may also be 0, so the sure sign of the end is iterator having reached count.
    return 0;
}

std::uint64_t EList::FirstSelected() {
    iterator = -1;
    return NextSelected();
}

bool EList::AddUnique(std::uint64_t value) {
    for (std::int64_t i = 0; i < count; ++i)
        if (entries[static_cast<size_t>(i)].value == value) return false;
    Reserve(count + 1, true);
    entries[static_cast<size_t>(count)] = {value, 0};
    ++count;
    return true;
}

bool EList::RemoveValue(std::uint64_t value) {
    std::int64_t at = -1;
    for (std::int64_t i = 0; i < count; ++i)
        if (entries[static_cast<size_t>(i)].value == value) {
            at = i;
            break;
        }
    if (at < 0) return false;
    // A running iteration goes on with the entry that moves into this place.
    if (iterator == at) --iterator;
    if (entries[static_cast<size_t>(at)].flags & kItemSelected) --selectedCount;
    std::copy(entries.begin() + at + 1, entries.begin() + count, entries.begin() + at);
    --count;
    // The last entry has been copied down one place; its old slot is blanked so no stale flag
    // stays behind.
    entries[static_cast<size_t>(count)] = {};
    return true;
}

bool EList::RemoveSelected() {
    iterator = -1;
    if (selectedCount == 0) return false;
    bool removed = false;
    for (;;) {
        const std::int64_t before = count;
        // RemoveValue steps iterator back when it removes the entry there, so the next round also
        // looks at the entry that moved into the gap.
        NextSelected();
        if (iterator >= count) break;
        RemoveValue(entries[static_cast<size_t>(iterator)].value);
        removed = removed || count < before;
    }
    iterator = -1;
    return removed;
}

// Gathers the selected entries into one block that starts one place above the topmost of them.
// With capitals selected, a b C d E becomes a C E b d; both groups keep their order. Nothing moves
// when the first entry is selected.
bool EList::MoveSelectedUp() {
    iterator = -1;
    if (selectedCount == 0 || count == 0 || (entries[0].flags & kItemSelected)) return false;
    std::int64_t f = 0;
    while (!(entries[static_cast<size_t>(f)].flags & kItemSelected)) ++f;
    // Each selected entry, from the top, climbs past unselected ones to the block at f - 1.
    std::int64_t place = f - 1;
    bool moved = false;
    for (std::int64_t i = f; i < count; ++i) {
        if (!(entries[static_cast<size_t>(i)].flags & kItemSelected)) continue;
        if (i != place) {
            std::rotate(entries.begin() + place, entries.begin() + i, entries.begin() + i + 1);
            moved = true;
        }
        ++place;
    }
    return moved;
}

// The mirror image, working from the bottom: A b C d becomes b d A C.
bool EList::MoveSelectedDown() {
    iterator = -1;
    if (selectedCount == 0 || count == 0 || (entries[static_cast<size_t>(count - 1)].flags & kItemSelected)) return false;
    std::int64_t l = count - 1;
    while (!(entries[static_cast<size_t>(l)].flags & kItemSelected)) --l;
    std::int64_t place = l + 1;
    bool moved = false;
    for (std::int64_t i = l; i >= 0; --i) {
        if (!(entries[static_cast<size_t>(i)].flags & kItemSelected)) continue;
        if (i != place) {
            std::rotate(entries.begin() + i, entries.begin() + i + 1, entries.begin() + place + 1);
            moved = true;
        }
        --place;
    }
    return moved;
}

double ETabStops::StopWidth(char character, int count) {
    if (measure) return measure(character, count);
    if (count < 1) return 0;
    const QFont font = plat::FontFromLogFont(DisplayLogFont());
    return plat::TextExtent(font, plat::ToQt(std::string(static_cast<size_t>(count), character)));
}

void ETabStops::AddStop(char character, int count, int alignment) {
    TabStop stop;
    stop.character = character;
    stop.count = count;
    stop.alignment = alignment;
    stops.push_back(stop);
}

// Widths of 40 and 60 give positions 0 and 40 and the answer 100. Until this has run, stops added
// by AddStop stand at 0 with no width.
double ETabStops::ComputePositions() {
    double position = 0;
    for (TabStop& s : stops) {
        s.position = position;
        s.width = StopWidth(s.character, s.count);
        position += s.width;
    }
    return position;
}
