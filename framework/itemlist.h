// The model behind every selectable list: entries of 8-byte values, each with a flags
// byte, a count of selected entries and an iterator over them; and the column stops of
// a line display.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

inline constexpr std::uint8_t kItemSelected = 1;
inline constexpr std::uint8_t kItemWasSelected = 2;

struct EListItem {
    std::uint64_t value = 0;
    std::uint8_t flags = 0;
};

class EList {
public:
    virtual ~EList() = default;

    // Room for n entries (capacity in steps of 100); keep keeps the entries there are.
    void Reserve(std::int64_t n, bool keep);
    // mode 1 selects, 0 deselects, the entries from first to last (either order).
    void SetSelected(std::int64_t first, std::int64_t last, int mode);
    void SetValue(std::int64_t i, std::uint64_t value);
    // Selects only entry i; answers the first entry selected before (-1 when none).
    std::int64_t SelectOnly(std::int64_t i);
    // The value of the next selected entry, 0 at the end.
    std::uint64_t NextSelected();
    std::uint64_t FirstSelected();
    bool AddUnique(std::uint64_t value);
    bool RemoveValue(std::uint64_t value);
    bool RemoveSelected();
    bool MoveSelectedUp();
    bool MoveSelectedDown();

    std::int64_t count = 0;
    std::int64_t selectedCount = 0;
    std::int64_t iterator = -1;
    std::int64_t capacity = 0;
    std::vector<EListItem> entries;
};

struct TabStop {
    double position = 0;
    double width = 0;
    int count = 0;
    int alignment = 0;
    char character = 0;
};

class ETabStops {
public:
    virtual ~ETabStops() = default;
    // The pixel width of count copies of a character.
    virtual double StopWidth(char character, int count);
    void AddStop(char character, int count, int alignment);
    // Each stop starts where the ones before it end; answers the total width.
    double ComputePositions();
    std::vector<TabStop> stops;
    // What StopWidth measures with; the display font when not set.
    std::function<double(char, int)> measure;
};
