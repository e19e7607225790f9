/*
 * Builds voxel matrices from files of scalar values. Both readers check the counts against the
 * file's size before they allocate, start from a matrix filled with FLUID and mark the voxels
 * above the limit SOLID. A unique_ptr holds the matrix until the end, so an exception on the way
 * frees it; after the release the caller owns the raw pointer. The binary reader can demand the
 * exact size up front, while the ASCII reader only has a lower bound there and settles the exact
 * count as it reads.
 */
#include "numerics/geometry3d/creator/GbVoxelMatrix3DCreator.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbLogger.h"

// The instance is built on the first call and lives until the program ends, so callers must not
// delete the pointer.
GbVoxelMatrix3DCreator *GbVoxelMatrix3DCreator::getInstance()
{
    static GbVoxelMatrix3DCreator instance;
    return &instance;
}

namespace
{
/// Refuses counts of 0 or less.
void checkPositive(const std::string &filename, int nx1, int nx2, int nx3)
{
    // Has to run before countAtMost, which divides by nx3 and casts the counts to unsigned: a zero
    // would divide by zero and a negative count would turn into a huge one.
    if (nx1 <= 0 || nx2 <= 0 || nx3 <= 0)
        throw UbException(UB_EXARGS, "node counts of " + filename + " must be positive, not " + std::to_string(nx1) +
                                         "/" + std::to_string(nx2) + "/" + std::to_string(nx3));
}

/// Whether nx1 * nx2 * nx3 (positive counts) is at most limit; the product is formed in
/// 64 bits and never overflows.
bool countAtMost(int nx1, int nx2, int nx3, std::uint64_t limit)
{
    // Two positive ints multiply to less than 2^62, and the third factor moves to the other side
    // as a division. With limit 10, counts 2/2/3 give 4 <= 3, false (12 values); counts 2/2/2 give
    // 4 <= 5, true (8 values).
    const std::uint64_t area = static_cast<std::uint64_t>(nx1) * static_cast<std::uint64_t>(nx2);
    return area <= limit / static_cast<std::uint64_t>(nx3);
}

// Leaves the stream at its start, ready for reading. A failed tellg yields -1 and counts as size
// 0, which no positive node counts can fit.
std::uint64_t fileSize(std::istream &in)
{
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}
} // namespace

GbVoxelMatrix3D *GbVoxelMatrix3DCreator::createFromRawFloatFile(std::string filename, int nx1, int nx2, int nx3,
                                                                float threshold)
{
    UBLOG(logINFO, "GbVoxelMatrix3DCreator::createFromRawFloatFile \"" << filename << "\" nodes(" << nx1 << "/" << nx2
                                                                       << "/" << nx3 << ") - start");
    std::ifstream in(filename.c_str(), std::ios::in | std::ios::binary);
    if (!in) throw UbException(UB_EXARGS, "could not open file " + filename);

    checkPositive(filename, nx1, nx2, nx3);
    const std::uint64_t size = fileSize(in);
    // The order matters: the product on the right is formed only once countAtMost has shown that
    // it cannot overflow. Counts 2/3/4 need 96 bytes; 98 bytes fail on the remainder, 100 bytes
    // fail because 24 differs from 25.
    if (size % 4 != 0 || !countAtMost(nx1, nx2, nx3, size / 4) ||
        static_cast<std::uint64_t>(nx1) * static_cast<std::uint64_t>(nx2) * static_cast<std::uint64_t>(nx3) != size / 4)
        throw UbException(UB_EXARGS, "number of nodes doesn't match filesize");

    UBLOG(logINFO, "  - create GbVoxelMatrix3D");
    auto voxelMatrix = std::make_unique<GbVoxelMatrix3D>(nx1, nx2, nx3, GbVoxelMatrix3D::FLUID, threshold, 0.0);
    UBLOG(logINFO, "  - init values");

    // The sum is rounded to float, so the margin vanishes for larger thresholds: at 4.0 the limit
    // is 4.0 again.
    const float limit = threshold + 1e-7f;
    std::vector<float> row(static_cast<std::size_t>(nx1));
    for (int x3 = 0; x3 < nx3; ++x3)
        for (int x2 = 0; x2 < nx2; ++x2) {
            // One row of nx1 values per read, into a buffer that is reused. A short read sets the
            // stream's fail state, so the check must come before the row is used.
            in.read(reinterpret_cast<char *>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(float)));
            if (!in) throw UbException(UB_EXARGS, "file " + filename + " ended while reading");
            // A NaN compares false and leaves the voxel FLUID.
            for (int x1 = 0; x1 < nx1; ++x1)
                if (row[static_cast<std::size_t>(x1)] > limit) (*voxelMatrix)(x1, x2, x3) = GbVoxelMatrix3D::SOLID;
        }

    UBLOG(logINFO, "GbVoxelMatrix3DCreator::createFromRawFloatFile \"" << filename << "\" nodes(" << nx1 << "/" << nx2
                                                                       << "/" << nx3 << ") - end");
    return voxelMatrix.release();
}

GbVoxelMatrix3D *GbVoxelMatrix3DCreator::createFromVtiASCIIFloatFile(std::string filename, int nx1, int nx2, int nx3,
                                                                     float threshold)
{
    UBLOG(logINFO, "GbVoxelMatrix3DCreator::createFromVtiASCIIFloatFile \"" << filename << "\" nodes(" << nx1 << "/"
                                                                            << nx2 << "/" << nx3 << ") - start");
    UbFileInputASCII in(filename);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "could not open file " + filename);

    // every value takes at least two characters: counts the file cannot hold are refused first
    checkPositive(filename, nx1, nx2, nx3);
    // A second stream measures the size, so the read position of the first is untouched.
    std::ifstream sizeProbe(filename.c_str(), std::ios::in | std::ios::binary);
    if (!countAtMost(nx1, nx2, nx3, fileSize(sizeProbe) / 2))
        throw UbException(UB_EXARGS, "file " + filename + " is too short for " + std::to_string(nx1) + " * " +
                                         std::to_string(nx2) + " * " + std::to_string(nx3) + " values");
    const std::uint64_t count =
        static_cast<std::uint64_t>(nx1) * static_cast<std::uint64_t>(nx2) * static_cast<std::uint64_t>(nx3);

    // The header is skipped unread: its own extents are not compared with the counts passed in.
    for (int i = 0; i < 5; ++i) in.readLine();

    UBLOG(logINFO, "  - create GbVoxelMatrix3D");
    auto voxelMatrix = std::make_unique<GbVoxelMatrix3D>(nx1, nx2, nx3, GbVoxelMatrix3D::FLUID, threshold, 0.0);
    UBLOG(logINFO, "  - init values");

    const float limit = threshold + 1e-7f;
    for (int x3 = 0; x3 < nx3; ++x3)
        for (int x2 = 0; x2 < nx2; ++x2)
            for (int x1 = 0; x1 < nx1; ++x1) {
                // An input that is no longer open after readDouble is taken as the sign that no
                // number was left.
                const float value = static_cast<float>(in.readDouble());
                if (!in.isOpen())
                    throw UbException(UB_EXARGS,
                                      "file " + filename + " holds fewer than " + std::to_string(count) + " values");
                if (value > limit) (*voxelMatrix)(x1, x2, x3) = GbVoxelMatrix3D::SOLID;
            }
    // Here the test turns round: one read past the last voxel has to find nothing, and an input
    // still open means a surplus value.
    in.readDouble();
    if (in.isOpen())
        throw UbException(UB_EXARGS, "file " + filename + " holds more than " + std::to_string(count) + " values");

    UBLOG(logINFO, "GbVoxelMatrix3DCreator::createFromVtiASCIIFloatFile \"" << filename << "\" nodes(" << nx1 << "/"
                                                                            << nx2 << "/" << nx3 << ") - end");
    return voxelMatrix.release();
}
