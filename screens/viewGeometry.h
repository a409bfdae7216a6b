#pragma once

namespace qv::view {

// Half of a span in pixels, a half-way value going to the even neighbour.
inline int halfToEven(int span) {
    int half = span >= 0 ? span / 2 : -((1 - span) / 2);
    if (span % 2 != 0 && half % 2 != 0)
        ++half;
    return half;
}

} // namespace qv::view
