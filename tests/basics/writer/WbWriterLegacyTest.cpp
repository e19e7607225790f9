/*
 * Writes small meshes through the legacy VTK, AVS, TecPlot, X3D and Sunflow writers and checks the
 * files by reading them back with VTK or an XML parser, by comparing them with a stored file, or
 * by looking at sizes and bytes. A cube of eight nodes and a few index lists serve as the usual
 * input. For the legacy formats a Shape holds both the write call and what a reader must find, and
 * expectMesh compares the two. Further tests cover refused input, operations a writer does not
 * offer, and the factory's list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "basics/utilities/UbException.h"
#include "basics/writer/WbWriterAvsASCII.h"
#include "basics/writer/WbWriterAvsBinary.h"
#include "basics/writer/WbWriterSunflow.h"
#include "basics/writer/WbWriterTecPlotASCII.h"
#include "basics/writer/WbWriterVtkASCII.h"
#include "basics/writer/WbWriterVtkBinary.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "basics/writer/WbWriterX3D.h"

#include "VtkRead.h"

namespace fs = std::filesystem;

namespace
{
// Lies below the working directory and keeps the files of earlier runs. A test that checks for the
// absence of a file must therefore clear its own subdirectory first.
std::string outDir()
{
    const fs::path d = fs::current_path() / "writer_legacy_out";
    fs::create_directories(d);
    return d.string();
}

// Binary mode keeps the bytes as they are, which the size checks need. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first direction runs fastest, so the node index is i + 2j + 4k and node 7 is (1001.125,
// -0.25, 0.1). The x value 1000.125 is exact as a float but needs seven digits in text; six would
// change it.
WbWriter::Nodes cubeNodes()
{
    WbWriter::Nodes n;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) n.emplace_back(1000.125f + i, -1.25f + j, 0.1f * k);
    return n;
}

// The values rise in equal steps and none is zero or repeated, so swapped entries show up: ramp(8,
// 1) runs from 0.25 to 7.25.
std::vector<double> ramp(std::size_t n, double scale)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = scale * (static_cast<double>(i) + 0.25);
    return v;
}

const std::vector<UbTupleInt2> lines{ { 0, 1 }, { 2, 7 } };
const std::vector<UbTupleInt3> tris{ { 0, 1, 2 }, { 5, 6, 7 } };
// The tuples go round the square: with the node index i + 2j, the corners 0, 1, 3, 2 are
// neighbours along its edge. The oct below does the same for its bottom ring and then its top
// ring.
const std::vector<UbTupleInt4> quads{ { 0, 1, 3, 2 }, { 4, 5, 7, 6 } };
const std::vector<UbTupleInt8> octs{ { 0, 1, 3, 2, 4, 5, 7, 6 } };

// What a reader sees of a written mesh: VTK cell type and point ids of each cell.
struct Shape {
    const char *name;
    // Names and data are passed for each shape; rows without arrays ignore them.
    std::function<std::string(WbWriter *, const std::string &, const WbWriter::Names &, const WbWriter::Data &)> write;
    // VTK numbers: 3 is a line, 5 a triangle, 8 a pixel and 11 a voxel. Pixels and voxels count
    // their corners row by row and not round the edge, which is why conn lists 0, 1, 2, 3 for the
    // quad given as 0, 1, 3, 2.
    int vtkType;
    std::vector<std::vector<long>> conn;
    // No shape here sets both counts; expectMesh compares values on one side only, the cell side
    // if cellArrays is not zero.
    int nodeArrays, cellArrays;
    // Gives the length of the data arrays when they belong to cells.
    std::size_t cells;
};

// The list is built on the first call and lives until the program ends, so references to its rows
// stay valid. Tests pick rows by index, which ties their order and number to the range given to
// the test suite.
const std::vector<Shape> &legacyShapes()
{
    using Nm = WbWriter::Names;
    using D  = WbWriter::Data;
    static const std::vector<Shape> s{
        { "lines",
          [](WbWriter *w, const std::string &f, const Nm &, const D &) { return w->writeLines(f, cubeNodes(), lines); },
          3,
          { { 0, 1 }, { 2, 7 } },
          0,
          0,
          2 },
        { "triangles",
          [](WbWriter *w, const std::string &f, const Nm &, const D &) {
              return w->writeTriangles(f, cubeNodes(), tris);
          },
          5,
          { { 0, 1, 2 }, { 5, 6, 7 } },
          0,
          0,
          2 },
        { "trianglesnode",
          [](WbWriter *w, const std::string &f, const Nm &n, const D &d) {
              return w->writeTrianglesWithNodeData(f, cubeNodes(), tris, n, d);
          },
          5,
          { { 0, 1, 2 }, { 5, 6, 7 } },
          2,
          0,
          2 },
        { "quads",
          [](WbWriter *w, const std::string &f, const Nm &, const D &) { return w->writeQuads(f, cubeNodes(), quads); },
          8,
          { { 0, 1, 2, 3 }, { 4, 5, 6, 7 } },
          0,
          0,
          2 },
        { "quadsnode",
          [](WbWriter *w, const std::string &f, const Nm &n, const D &d) {
              return w->writeQuadsWithNodeData(f, cubeNodes(), quads, n, d);
          },
          8,
          { { 0, 1, 2, 3 }, { 4, 5, 6, 7 } },
          2,
          0,
          2 },
        { "quadscell",
          [](WbWriter *w, const std::string &f, const Nm &n, const D &d) {
              // Data belongs to cells here, so an array has two values, one per quad, and not
              // eight.
              return w->writeQuadsWithCellData(f, cubeNodes(), quads, n, d);
          },
          8,
          { { 0, 1, 2, 3 }, { 4, 5, 6, 7 } },
          0,
          2,
          2 },
        { "octs",
          [](WbWriter *w, const std::string &f, const Nm &, const D &) { return w->writeOcts(f, cubeNodes(), octs); },
          11,
          { { 0, 1, 2, 3, 4, 5, 6, 7 } },
          0,
          0,
          1 },
        { "octscell",
          [](WbWriter *w, const std::string &f, const Nm &n, const D &d) {
              return w->writeOctsWithCellData(f, cubeNodes(), octs, n, d);
          },
          11,
          { { 0, 1, 2, 3, 4, 5, 6, 7 } },
          0,
          2,
          1 },
    };
    return s;
}

// A failed ASSERT leaves this function but not the calling test. The tolerance is relative to the
// expected value and applies to the arrays, while coordinates are compared exactly.
void expectMesh(const VtkRead &r, const Shape &s, const WbWriter::Data &data, double tolerance)
{
    const WbWriter::Nodes nodes = cubeNodes();
    ASSERT_EQ(r.points.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(r.points[i][0], static_cast<double>(val<1>(nodes[i])));
        EXPECT_EQ(r.points[i][2], static_cast<double>(val<3>(nodes[i])));
    }
    ASSERT_EQ(r.cells.size(), s.conn.size());
    for (std::size_t c = 0; c < s.conn.size(); ++c) {
        // Built like a cell from vtkRead: the type first, then the point ids.
        std::vector<long> e{ s.vtkType };
        e.insert(e.end(), s.conn[c].begin(), s.conn[c].end());
        EXPECT_EQ(r.cells[c], e);
    }
    EXPECT_EQ(static_cast<int>(r.pointData.size()), s.nodeArrays);
    EXPECT_EQ(static_cast<int>(r.cellData.size()), s.cellArrays);
    // Picks the side that carries the arrays; with no arrays at all the choice has no effect,
    // because the block below is skipped.
    const auto &arrays = s.cellArrays ? r.cellData : r.pointData;
    if (s.nodeArrays || s.cellArrays) {
        // The tests pass the name "v x". Words in the legacy format end at a blank, so the file
        // must carry the blank as %20. Name a belongs to data[a].
        const char *names[2] = { "rho", "v%20x" };
        for (int a = 0; a < 2; ++a) {
            ASSERT_EQ(arrays.count(names[a]), 1u) << names[a];
            const auto &v = arrays.at(names[a]).values;
            ASSERT_EQ(v.size(), data[a].size());
            for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], data[a][i], tolerance * std::fabs(data[a][i]));
        }
    }
}

// The parameter is the index of a row in legacyShapes and a flag that selects the binary writer.
class VtkLegacy : public ::testing::TestWithParam<std::tuple<std::size_t, bool>>
{};

TEST_P(VtkLegacy, VtkReads)
{
    const Shape &s          = legacyShapes()[std::get<0>(GetParam())];
    const bool binary       = std::get<1>(GetParam());
    WbWriter *w             = binary ? static_cast<WbWriter *>(WbWriterVtkBinary::getInstance())
                                     : static_cast<WbWriter *>(WbWriterVtkASCII::getInstance());
    // Node arrays need one value for each of the cube's eight nodes, cell arrays one for each
    // cell.
    const std::size_t count = s.cellArrays ? s.cells : 8;
    const WbWriter::Data data{ ramp(count, 1.5), ramp(count, -2e-3) };
    // The suffixes _a and _b matter: for lines and triangles both writers produce a file ending in
    // .ascii.vtk, and with the same base name one would overwrite the other.
    const std::string f   = s.write(w, outDir() + "/" + s.name + (binary ? "_b" : "_a"), { "rho", "v x" }, data);
    // Lines and triangles, types 3 and 5, come out as text even from the binary writer.
    const bool handedOn   = binary && (s.vtkType == 3 || s.vtkType == 5);
    const std::string ext = (binary && !handedOn) ? ".bin.vtk" : ".ascii.vtk";
    EXPECT_EQ(f.substr(f.size() - ext.size()), ext);
    const VtkRead r = vtkRead("legacy", f);
    ASSERT_TRUE(r.ok) << r.errors;
    // Rounding to float costs up to about 6e-8 of a value, so 1e-7 suits the binary file; the text
    // file gets more room for its printed digits.
    expectMesh(r, s, data, binary ? 1e-7 : 1e-5);
}

// The range excludes its end, so it covers rows 0 to 7, and the flag doubles them to 16 tests. A
// ninth row in legacyShapes would not run until the range grows as well.
INSTANTIATE_TEST_SUITE_P(Kinds, VtkLegacy, ::testing::Combine(::testing::Range<std::size_t>(0, 8), ::testing::Bool()),
                         [](const auto &p) {
                             return std::string(legacyShapes()[std::get<0>(p.param)].name) +
                                    (std::get<1>(p.param) ? "_binary" : "_ascii");
                         });

TEST(WbWriterVtkLegacy, OctsWithNodeDataBothWriters)
{
    const WbWriter::Data data{ ramp(8, 3), ramp(8, 1) };
    // The write call stays empty because this test calls the writers itself and expectMesh does
    // not use it.
    const Shape s{ "octsnode", nullptr, 11, { { 0, 1, 2, 3, 4, 5, 6, 7 } }, 2, 0, 1 };
    const std::string a = WbWriterVtkASCII::getInstance()->writeOctsWithNodeData(outDir() + "/on", cubeNodes(), octs,
                                                                                 { "rho", "v x" }, data);
    const std::string b = WbWriterVtkBinary::getInstance()->writeOctsWithNodeData(outDir() + "/on", cubeNodes(), octs,
                                                                                  { "rho", "v x" }, data);
    for (const std::string &f : { a, b }) {
        SCOPED_TRACE(f);
        const VtkRead r = vtkRead("legacy", f);
        ASSERT_TRUE(r.ok) << r.errors;
        expectMesh(r, s, data, 1e-5);
    }
    const std::string t = readFile(a);
    // The third and fourth ids and the seventh and eighth have changed places, which turns the
    // ring order of the tuple into voxel order.
    EXPECT_NE(t.find("\n8 0 1 2 3 4 5 6 7 \n"), std::string::npos); // 0,1,3,2,... of the tuple
    EXPECT_NE(t.find("SCALARS v%20x float 1 \n LOOKUP_TABLE default \n"), std::string::npos);
}

TEST(WbWriterVtkBinary, SizesAndBigEndianBytes)
{
    WbWriterVtkBinary *w       = WbWriterVtkBinary::getInstance();
    const std::string octsFile = readFile(w->writeOcts(outDir() + "/b_octs", cubeNodes(), octs));
    // The empty mesh below has 121 bytes of text. Eight points of 12 bytes, nine cell integers of
    // 4 and one cell type of 4 add 136, which gives 257.
    EXPECT_EQ(octsFile.size(), 257u);
    // Ids 10 to 17 point at no node of the cube. The writer passes them on as they are, and their
    // distinct values show where each one lands; this file is not handed to VTK.
    const std::vector<UbTupleInt8> ten{ { 10, 11, 12, 13, 14, 15, 16, 17 } };
    const std::string nodeFile =
        readFile(w->writeOctsWithNodeData(outDir() + "/b_octsn", cubeNodes(), ten, { "a" }, { ramp(8, 1) }));
    EXPECT_EQ(nodeFile.size(), 345u);
    EXPECT_EQ(readFile(w->writeQuads(outDir() + "/b_empty", {}, {})).size(), 121u);

    // Puts the number together from single bytes, the first being the highest, so it works for any
    // byte order of the host. The step through unsigned char keeps bytes from 0x80 up from being
    // sign-extended.
    auto be32 = [](const std::string &s, std::size_t pos) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(s[pos])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(s[pos + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(s[pos + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(s[pos + 3]));
    };
    // The added 10 is the length of the searched text, so the position is that of the first binary
    // byte; 13 and 15 below work the same way.
    const std::size_t cells  = nodeFile.find("CELLS 1 9\n") + 10;
    // The leading 8 is the number of ids that follow.
    const uint32_t expect[9] = { 8, 10, 11, 13, 12, 14, 15, 17, 16 };
    for (int i = 0; i < 9; ++i) EXPECT_EQ(be32(nodeFile, cells + 4 * i), expect[i]);
    EXPECT_EQ(be32(nodeFile, nodeFile.find("CELL_TYPES 1\n") + 13), 11u);
    const std::size_t points = octsFile.find("POINTS 8 float\n") + 15;
    float x0                 = 1000.125f;
    uint32_t bits;
    // Copies the bit pattern of the float, so the comparison is with its exact bytes and not with
    // a rounded value.
    std::memcpy(&bits, &x0, 4);
    EXPECT_EQ(be32(octsFile, points), bits);
}

// The second array has seven values for eight nodes. Its length is checked when its turn comes,
// not up front, so the file stays behind with array "a" complete and no sign of "b".
TEST(WbWriterVtkBinary, ShortDataArrayStopsBeforeIt)
{
    const std::string base = outDir() + "/b_short";
    try {
        WbWriterVtkBinary::getInstance()->writeOctsWithNodeData(base, cubeNodes(), octs, { "a", "b" },
                                                                { ramp(8, 1), ramp(7, 1) });
        FAIL() << "no exception";
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("datasetsize must be equal to nofNodes"), std::string::npos);
    }
    const std::string t = readFile(base + ".bin.vtk");
    EXPECT_NE(t.find("SCALARS a "), std::string::npos);
    EXPECT_EQ(t.find("SCALARS b "), std::string::npos);
    EXPECT_EQ(t.back(), '\n');
}

// UCD files of both writers: read by VTK, sizes of the binary layout.
TEST(WbWriterAvs, VtkReadsBothWritersAndLayouts)
{
    struct Row {
        const char *name;
        std::function<std::string(WbWriter *, const std::string &)> write;
        // Quads and octs are VTK types 9 and 12 here, quad and hexahedron, which number their
        // corners round the ring, unlike the pixels and voxels of the legacy files.
        int vtkType;
        std::size_t cells;
        bool data;
    };
    const WbWriter::Data data{ ramp(8, 2), ramp(8, -1) };
    const std::vector<Row> rows{
        { "lines", [](WbWriter *w, const std::string &f) { return w->writeLines(f, cubeNodes(), lines); }, 3, 2,
          false },
        { "triangles", [](WbWriter *w, const std::string &f) { return w->writeTriangles(f, cubeNodes(), tris); }, 5, 2,
          false },
        { "quads", [](WbWriter *w, const std::string &f) { return w->writeQuads(f, cubeNodes(), quads); }, 9, 2,
          false },
        { "quadsnode",
          [&](WbWriter *w, const std::string &f) {
              return w->writeQuadsWithNodeData(f, cubeNodes(), quads, { "p", "q" }, data);
          },
          9, 2, true },
        { "octs", [](WbWriter *w, const std::string &f) { return w->writeOcts(f, cubeNodes(), octs); }, 12, 1, false },
    };
    for (WbWriter *w : { static_cast<WbWriter *>(WbWriterAvsASCII::getInstance()),
                         static_cast<WbWriter *>(WbWriterAvsBinary::getInstance()) }) {
        // Both writers get the same base names; their files differ in the ending, .ascii.inp or
        // .bin.inp.
        for (const Row &row : rows) {
            SCOPED_TRACE(w->getClassObjectTypeID() + " " + row.name);
            const std::string f = row.write(w, outDir() + "/ucd_" + row.name);
            const VtkRead r     = vtkRead("ucd", f);
            ASSERT_TRUE(r.ok) << r.errors;
            ASSERT_EQ(r.points.size(), 8u);
            // Node 7 has i = 1, so its x is 1000.125 + 1.
            EXPECT_EQ(r.points[7][0], static_cast<double>(1001.125f));
            ASSERT_EQ(r.cells.size(), row.cells);
            EXPECT_EQ(r.cells[0][0], row.vtkType);
            if (row.data) {
                ASSERT_EQ(r.pointData.count("q"), 1u);
                // Looks at the second array, which would be wrong if the arrays were swapped or
                // interleaved differently: entry 3 is -1 * 3.25 = -3.25.
                EXPECT_FLOAT_EQ(static_cast<float>(r.pointData.at("q").values[3]), static_cast<float>(data[1][3]));
            }
        }
    }
    // binary layout sizes: 25 + 48 C + 12 N + 2068 + 4 N, and lines 25 + 24 L + 12 N
    const std::size_t octsNode = readFile(WbWriterAvsASCII::getInstance()->writeOctsWithNodeData(
                                              outDir() + "/ucd_on", cubeNodes(), octs, { "a" }, { ramp(8, 1) }))
                                     .size();
    // With one cell and eight nodes this is 25 + 48 + 96 + 2068 + 32 = 2269 bytes. The ASCII
    // writer is used on purpose of the check: it has to follow the binary layout too.
    EXPECT_EQ(octsNode, 25u + 48 + 12 * 8 + 2068 + 4 * 8);
    EXPECT_EQ(readFile(WbWriterAvsBinary::getInstance()->writeLines(outDir() + "/ucd_l", cubeNodes(), lines)).size(),
              25u + 24 * 2 + 12 * 8);
    // Without nodes and cells just the fixed 25 bytes remain.
    EXPECT_EQ(readFile(WbWriterAvsASCII::getInstance()->writeQuads(outDir() + "/ucd_e", {}, {})).size(), 25u);
    // the same bytes from both writers
    WbWriterAvsASCII::getInstance()->writeQuadsWithNodeData(outDir() + "/same", cubeNodes(), quads, { "p", "q" }, data);
    WbWriterAvsBinary::getInstance()->writeQuadsWithNodeData(outDir() + "/same", cubeNodes(), quads, { "p", "q" },
                                                             data);
    EXPECT_EQ(readFile(outDir() + "/same.ascii.inp"), readFile(outDir() + "/same.bin.inp"));
    // labels and units fields of the node-data block: "p.q" and "no_unit.no_unit", zero-padded
    const std::string bytes = readFile(outDir() + "/same.bin.inp");
    // Skips the fixed 25 bytes, 16 bytes for each of two quads, their eight ids of 4 bytes and
    // eight nodes of 12 bytes, so the block starts at byte 185.
    const std::size_t block = 25 + 16 * 2 + 4 * 8 + 12 * 8;
    // Building a string from c_str() stops at the first zero byte, so the padding is left out. The
    // units field follows 1024 bytes further on.
    EXPECT_EQ(std::string(bytes.c_str() + block), "p.q");
    EXPECT_EQ(std::string(bytes.c_str() + block + 1024), "no_unit.no_unit");
    EXPECT_EQ(bytes[block + 1023], '\0');
}

TEST(WbWriterAvs, Refusals)
{
    struct Row {
        const char *what;
        std::function<void()> call;
        const char *message;
        bool fileStays;
    };
    const std::string dir = outDir() + "/ucd_refused";
    // The check at the end that one file is absent would otherwise see leftovers of an earlier
    // run.
    fs::remove_all(dir);
    // The 200 names joined by dots take 200 + 199 = 399 characters and would fit into 1024 bytes.
    // The units do not: "no_unit" 200 times with 199 dots takes 1599.
    const WbWriter::Names many(200, "x");
    const WbWriter::Data manyData(200, ramp(8, 1));
    const std::vector<Row> rows{
        { "no node data",
          [&] { WbWriterAvsASCII::getInstance()->writeOctsWithNodeData(dir + "/a", cubeNodes(), octs, {}, {}); },
          "no nodedata!!!", true },
        { "short node data",
          [&] {
              WbWriterAvsBinary::getInstance()->writeOctsWithNodeData(dir + "/b", cubeNodes(), octs, { "a" },
                                                                      { ramp(7, 1) });
          },
          "nodedata != nofNodes!!!", true },
        { "label field overrun",
          [&] {
              WbWriterAvsBinary::getInstance()->writeQuadsWithNodeData(dir + "/c", cubeNodes(), quads, many, manyData);
          },
          "1024-byte", false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.call();
            // Records the failure and goes on, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
    }
    // The file is opened before the data is checked, so the refused call leaves an empty one. The
    // call with too many arrays leaves none.
    EXPECT_TRUE(fs::exists(dir + "/a.ascii.inp"));
    EXPECT_EQ(fs::file_size(dir + "/a.ascii.inp"), 0u);
    EXPECT_FALSE(fs::exists(dir + "/c.bin.inp"));
}

TEST(WbWriterTecPlotASCII, VtkReadsBrickZone)
{
    const WbWriter::Data data{ ramp(8, 1), ramp(8, -3) };
    const std::string f = WbWriterTecPlotASCII::getInstance()->writeOctsWithNodeData(outDir() + "/tec", cubeNodes(),
                                                                                     octs, { "p", "v" }, data);
    const std::string t = readFile(f);
    // A result of 0 from rfind with start 0 means that the text begins with this string; what
    // follows it in the title is not compared.
    EXPECT_EQ(t.rfind("TITLE = \"Navrel OctGrid from ", 0), 0u);
    EXPECT_NE(t.find("VARIABLES = \"X\", \"Y\", \"Z\", \"p\", \"v\"\n"), std::string::npos);
    // TecPlot counts nodes from 1 and keeps the ring order: the tuple 0, 1, 3, 2, 4, 5, 7, 6 is
    // written with one added to each id.
    EXPECT_NE(t.find("\n1 2 4 3 5 6 8 7\n"), std::string::npos);
    const VtkRead r = vtkRead("tecplot", f);
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.points.size(), 8u);
    ASSERT_EQ(r.cells.size(), 1u);
    EXPECT_EQ(r.cells[0][0], 12); // hexahedron
    ASSERT_EQ(r.pointData.count("v"), 1u);
    EXPECT_NEAR(r.pointData.at("v").values[5], data[1][5], 1e-5);
    // An empty mesh still gets its zone header, with both counts at zero.
    EXPECT_NE(readFile(WbWriterTecPlotASCII::getInstance()->writeOcts(outDir() + "/tec0", {}, {}))
                  .find("ZONE NODES=0, ELEMENTS=0, DATAPACKING=POINT, ZONETYPE=FEBRICK\n"),
              std::string::npos);
}

TEST(WbWriterX3D, FaceIndexesAndPointsParseBack)
{
    const WbWriter::Nodes nodes{ { 0.5f, -2.f, 1e6f }, { 1.f, 0.f, 0.f }, { 0.f, 1.f, 0.f }, { 0.f, 0.f, 1.f } };
    const std::vector<UbTupleInt3> t{ { 0, 1, 2 }, { 1, 2, 3 } };
    const std::string f = WbWriterX3D::getInstance()->writeTriangles(outDir() + "/scene", nodes, t);
    // The ending is attached without a dot in front of "ascii".
    EXPECT_EQ(f, outDir() + "/sceneascii.X3D");
    // The script parses the scene as XML and signals the result by its exit code. A -1 closes each
    // face, so two triangles give eight indexes, and four nodes give twelve coordinates. Commas
    // are turned into blanks first, so either separator is accepted.
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys, xml.dom.minidom as m\n"
        "d = m.parse(sys.argv[1])\n"
        "ifs = d.getElementsByTagName('IndexedFaceSet')[0]\n"
        "idx = [int(v) for v in ifs.getAttribute('coordIndex').split()]\n"
        "pts = [float(v) for v in d.getElementsByTagName('Coordinate')[0].getAttribute('point').replace(',', ' "
        "').split()]\n"
        "ok = idx == [0, 1, 2, -1, 1, 2, 3, -1] and pts[:3] == [0.5, -2.0, 1e6] and len(pts) == 12\n"
        "sys.exit(0 if ok else 1)\" " +
        f;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << readFile(f);
}

TEST(WbWriterSunflow, GoldenScene)
{
    // Very large and very small coordinates are included because the comparison below is by bytes
    // and so also fixes how numbers are printed.
    const WbWriter::Nodes nodes{ { 0.5f, -2.f, 1e6f }, { 0.25f, 1e-5f, 3.f } };
    // The triangle names node 1 twice; it has no area but must be written all the same.
    const std::vector<UbTupleInt3> t{ { 0, 1, 1 } };
    const std::string f = WbWriterSunflow::getInstance()->writeTriangles(outDir() + "/sun", nodes, t);
    EXPECT_EQ(f, outDir() + "/sunascii.sunflow");
    const std::string golden = readFile(NAVREL_WRITER_GOLDEN "/mesh.ascii.sunflow");
    // A golden file that cannot be read would come back as an empty string, so this stops the test
    // with a clear cause.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(readFile(f), golden);
}

// Operations a writer does not provide throw and leave no file.
TEST(WbWriter, UnsupportedOpsThrowWriteNothing)
{
    const std::string dir = outDir() + "/unsupported";
    fs::remove_all(dir);
    // The unsigned tuples select a different overload of writeOctsWithNodeData than the signed
    // ones used in the tests above.
    const std::vector<UbTupleUInt8> uocts{ { 0, 1, 2, 3, 4, 5, 6, 7 } };
    struct Row {
        WbWriter *writer;
        const char *slot;
        std::function<void(WbWriter *)> call;
    };
    auto nodes     = [&](WbWriter *w) { w->writeNodes(dir + "/n", cubeNodes()); };
    auto octsNode  = [&](WbWriter *w) { w->writeOctsWithNodeData(dir + "/o", cubeNodes(), uocts, {}, {}); };
    auto quadsW    = [&](WbWriter *w) { w->writeQuads(dir + "/q", cubeNodes(), quads); };
    auto linesData = [&](WbWriter *w) { w->writeLinesWithNodeData(dir + "/l", cubeNodes(), lines); };
    const std::vector<Row> rows{
        { WbWriterVtkASCII::getInstance(), "writeNodes", nodes },
        { WbWriterVtkASCII::getInstance(), "writeOctsWithNodeData", octsNode },
        { WbWriterVtkBinary::getInstance(), "writeOctsWithNodeData", octsNode },
        { WbWriterVtkBinary::getInstance(), "writeLinesWithNodeData", linesData },
        { WbWriterAvsASCII::getInstance(), "writeOctsWithNodeData", octsNode },
        { WbWriterAvsBinary::getInstance(), "writeNodes", nodes },
        { WbWriterTecPlotASCII::getInstance(), "writeQuads", quadsW },
        { WbWriterTecPlotASCII::getInstance(), "writeOctsWithNodeData", octsNode },
        { WbWriterSunflow::getInstance(), "writeQuads", quadsW },
        { WbWriterX3D::getInstance(), "writeNodes", nodes },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.writer->getClassObjectTypeID() + "::" + row.slot);
        try {
            row.call(row.writer);
            ADD_FAILURE() << "no exception";
        } catch (const UbException &e) {
            // The class name is expected with its length in front, the way GCC and Clang encode
            // type names, for example "16WbWriterVtkASCII".
            const std::string expect = "not implemented for " +
                                       std::to_string(row.writer->getClassObjectTypeID().size()) +
                                       row.writer->getClassObjectTypeID();
            EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
        }
    }
    // Not even the directory may exist, so the calls have to throw before they touch the disk.
    EXPECT_FALSE(fs::exists(dir));
}

TEST(WbWriterFactory, NineWritersListedInByteOrder)
{
    const std::string listing = WbWriterFactory::getInstance()->toString();
    const char *names[9]      = { "WbWriterAvsASCII",     "WbWriterAvsBinary",    "WbWriterSunflow",
                                  "WbWriterTecPlotASCII", "WbWriterVtkASCII",     "WbWriterVtkBinary",
                                  "WbWriterVtkXmlASCII",  "WbWriterVtkXmlBinary", "WbWriterX3D" };
    std::size_t last          = 0;
    for (const char *n : names) {
        // The dash and the blanks around the name make sure that a whole entry is matched and not
        // a part of a longer name.
        const std::size_t pos = listing.find(std::string(" - ") + n + " ");
        ASSERT_NE(pos, std::string::npos) << n << "\n" << listing;
        // Positions must grow from name to name, which proves the order of the list and not just
        // its content.
        EXPECT_GT(pos, last);
        last = pos;
    }
}
} // namespace
