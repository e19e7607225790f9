#pragma once

namespace Kd
{
/// A possible split plane with its event counts and SAH cost; default: not valid.
template <typename T>
class SplitCandidate
{
public:
    SplitCandidate() = default;
    SplitCandidate(const int &a, const T &pos, const int &nStarting, const int &nEnding, const int &nPlanar)
        : axis(a), position(pos), starting(nStarting), ending(nEnding), np(nPlanar), isValid(true)
    {}

    int axis{ 0 };
    T Cn{ 0 };       ///< SAH cost
    T position{ 0 }; ///< coordinate of the plane on axis
    int nl{ 0 };     ///< triangles below
    int nr{ 0 };     ///< triangles above
    int starting{ 0 };
    int ending{ 0 };
    int np{ 0 }; ///< triangles in the plane
    bool np_left{ false };
    bool np_right{ false };
    bool isValid{ false };
};
} // namespace Kd
