/*
 * Checks that geometry writers report a failed write. Each parameter set supplies a file name, the
 * suffix its writer appends and a callable that runs the writer. The test body plants a symlink to
 * /dev/full at the resulting path, where opening succeeds but written data is refused with "no
 * space left", and then expects an exception whose text names that path. The voxel writers share
 * one signature and go through a common helper, while the mesh writer builds its own small mesh.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/GbVoxelMatrix3D.h"
#include "support/ThrownMessage.h"

namespace
{
// A geometry writer whose file lies on a full disk: the write ends in the error naming the file.
struct FullDiskCase {
    // Used both in the file name and as the gtest parameter name, so it must be unique and made of
    // letters, digits or underscores.
    const char *name;
    const char *suffix; //!< what the writer appends to the name it is given
    std::function<void(const std::string &name)> write;
};

class FullDiskGeo : public ::testing::TestWithParam<FullDiskCase>
{};

void writeVoxels(void (GbVoxelMatrix3D::*writer)(const std::string &), const std::string &name)
{
    GbVoxelMatrix3D vm(2, 3, 4, GbVoxelMatrix3D::FLUID);
    vm(1, 2, 3) = GbVoxelMatrix3D::SOLID;
    (vm.*writer)(name);
}

TEST_P(FullDiskGeo, Throws)
{
    const FullDiskCase &c  = GetParam();
    const std::string dir  = "geometry_full_disk";
    const std::string name = dir + "/" + c.name;
    std::filesystem::create_directories(dir);
    // create_symlink throws if the path exists, so a link left by an earlier run has to go first.
    // remove deletes the link itself, not its target, and accepts a missing path.
    std::filesystem::remove(name + c.suffix);
    std::filesystem::create_symlink("/dev/full", name + c.suffix);
    EXPECT_TRUE(throwsWith([&] { c.write(name); }, ubMessage("couldn't write file " + name + c.suffix)));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FullDiskGeo,
    ::testing::Values(
        FullDiskCase{ "voxelAscii", ".ascii.vtk",
                      [](const std::string &n) { writeVoxels(&GbVoxelMatrix3D::writeToLegacyVTKASCII, n); } },
        FullDiskCase{ "voxelBinary", ".binary.vtk",
                      [](const std::string &n) { writeVoxels(&GbVoxelMatrix3D::writeToLegacyVTKBinary, n); } },
        FullDiskCase{ "voxelVti", ".ascii.vti",
                      [](const std::string &n) { writeVoxels(&GbVoxelMatrix3D::writeToVTKImageDataASCII, n); } },
        FullDiskCase{ "voxelAppended", ".appended.vti",
                      [](const std::string &n) { writeVoxels(&GbVoxelMatrix3D::writeToVTKImageDataAppended, n); } },
        FullDiskCase{ "meshPly", "",
                      [](const std::string &n) {
                          GbTriFaceMesh3D mesh("two",
                                               new std::vector<GbTriFaceMesh3D::Vertex>{
                                                   { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0.5f } },
                                               new std::vector<GbTriFaceMesh3D::TriFace>{ { 0, 1, 2 }, { 0, 2, 3 } },
                                               GbTriFaceMesh3D::KDTREE_SAH, false);
                          mesh.writeMeshPly(n);
                      } }),
    [](const ::testing::TestParamInfo<FullDiskCase> &p) { return std::string(p.param.name); });
} // namespace
