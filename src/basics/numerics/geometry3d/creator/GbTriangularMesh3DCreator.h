#pragma once

#include <string>

#include "numerics/geometry3d/GbTriangularMesh3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class UbFileInput;

/// Creator of GbTriangularMesh3D, and readers of meshes from ASCII STL, GTS, PLY and RAW files.
/// A reader checks every count, index and record it reads; a file it cannot read whole is
/// refused with a UbException, and what was built of it is released.
class GbTriangularMesh3DCreator final : public GbObject3DCreator
{
public:
    static GbTriangularMesh3DCreator *getInstance();

    GbTriangularMesh3D *createGbObject3D() override { return new GbTriangularMesh3D(); }
    std::string getGbObject3DTypeID() override { return "GbTriangularMesh3D"; }
    std::string toString() override { return "GbTriangularMesh3DCreator"; }

    /// The format by the file's extension (ply, stl, gts, raw in any case); an empty mesh
    /// name becomes the file name without its directory.
    static GbTriangularMesh3D *readMeshFromFile(std::string filename, std::string meshName = "");

    static GbTriangularMesh3D *readMeshFromSTLFile(std::string filename, std::string meshName);
    static GbTriangularMesh3D *readMeshFromGTSFile(std::string filename, std::string meshName);
    static GbTriangularMesh3D *readMeshFromPLYFile(std::string filename, std::string meshName);
    static GbTriangularMesh3D *readMeshFromRAWFile(std::string filename, std::string meshName);

    /// ASCII STL; every facet gets three nodes of its own.
    static GbTriangularMesh3D *readMeshFromSTLFile(UbFileInput *in, std::string meshName);
    /// GTS: nodes, edges between one-based nodes, triangles of one-based edges.
    static GbTriangularMesh3D *readMeshFromGTSFile(UbFileInput *in, std::string meshName);
    /// ASCII PLY with a vertex and a face element; binary PLY is refused.
    static GbTriangularMesh3D *readMeshFromPLYFile(UbFileInput *in, std::string meshName);
    /// Node and triangle counts, nodes, triangles of zero-based nodes.
    static GbTriangularMesh3D *readMeshFromRAWFile(UbFileInput *in, std::string meshName);

private:
    GbTriangularMesh3DCreator() = default;
};
