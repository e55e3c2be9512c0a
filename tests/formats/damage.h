// Truncated and bit-flipped copies of fixture files, each read in turn: every read must
// either succeed or end in a numbered error of the readers; none may crash, hang or read
// outside its buffers (the tests run under the sanitizers).
#pragma once
#include <set>

#include "fixture.h"

namespace formatstest {

// Besides these numbers a reader may end in those of `more`.
template <class Read>
void ExpectDamageHandled(const std::vector<std::string>& fixtures, const std::string& path, int mutations,
                         std::uint32_t seed, Read read, const std::set<int>& more = {}) {
    std::set<int> allowed = {0, 1809, 1810, 1813, 1814, 1819, 1820, 1855, 1877, 1878};
    allowed.insert(more.begin(), more.end());
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const std::string& fixture : fixtures) {
        const std::string good = FileText(fixture);
        for (int i = 0; i < mutations; ++i) {
            std::string bad = good;
            if (i % 3 == 0) {
                bad.resize(next() % good.size());
            } else {
                for (int k = 0; k < 1 + i % 4; ++k) bad[next() % bad.size()] ^= static_cast<char>(1u << (next() % 8));
            }
            WriteFile(path, bad);
            ResetSeriesTable();
            const int code = Raised([&] { read(path); });
            EXPECT_TRUE(allowed.count(code)) << fixture << " mutation " << i << " raised " << code;
        }
    }
    std::remove(path.c_str());
}

}  // namespace formatstest
