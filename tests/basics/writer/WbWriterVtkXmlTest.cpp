/*
 * Checks the ASCII and binary VTK XML writers by writing small meshes into one output directory
 * and examining the results. Helpers build the nodes and data, a writer singleton turns them into
 * a file, and the test then reads that file back through vtkRead, as raw bytes or as text. A table
 * of cell kinds drives the parameterized round trip for both formats, while separate tests pin
 * exact text, the byte layout of binary files, time collections, parallel files over several
 * pieces, refused input and factory registration. The tests share the output directory and the
 * writer singletons, so their file names are kept apart by test, case and format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "basics/utilities/UbException.h"
#include "basics/writer/WbVtkXmlFiles.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"

#include "VtkRead.h"

namespace fs = std::filesystem;

namespace
{
// Creates writer_out below the current working directory on demand; an existing directory is left
// as it is. Files from earlier runs therefore stay, which is why some tests call remove_all before
// checking what was created.
std::string outDir()
{
    const fs::path d = fs::current_path() / "writer_out";
    fs::create_directories(d);
    return d.string();
}

// Opens in binary mode so that no newline translation shifts the byte positions the layout test
// computes. A file that cannot be opened yields an empty string, so the content checks fail
// instead of crashing.
std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the value out with memcpy because the positions in a binary file are often not aligned
// for T. The caller must ensure that pos + sizeof(T) lies within bytes; the value is taken in host
// byte order.
template <class T>
T readAt(const std::string &bytes, std::size_t pos)
{
    T v;
    std::memcpy(&v, bytes.data() + pos, sizeof(T));
    return v;
}

// Nodes of a unit cube (ordered x1 fastest) shifted away from the origin.
WbWriter::Nodes cubeNodes()
{
    // Node (i, j, k) ends up at index i + 2j + 4k, so index 0 is (0.5, -1.25, 3.0) and index 7 is
    // (1.5, -0.25, 3.1). Expected values elsewhere rely on this order.
    WbWriter::Nodes n;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) n.emplace_back(0.5f + i, -1.25f + j, 3.0f + 0.1f * k);
    return n;
}

// Gives each entry a distinct value, so swapped or shifted entries show up; the 0.1 keeps the
// first one from being zero. With scale 2 the values run 0.2, 2.2, 4.2 and so on.
std::vector<double> ramp(std::size_t n, double scale)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = scale * (static_cast<double>(i) + 0.1);
    return v;
}

// What the reader should report: one VTK cell type for the whole file and one inner vector of node
// indices per cell, so conn.size() is also the cell count.
struct Expected {
    int vtkType;
    std::vector<std::vector<long>> conn; // in VTK node order
};

// One row of the round-trip table. The write function returns the name of the file written, and
// the two flags tell whether the names and data reach it as point or cell arrays; no row sets
// both.
struct Case {
    const char *name;
    std::function<std::string(WbWriter *, const std::string &, const WbWriter::Nodes &, const WbWriter::Names &,
                              const WbWriter::Data &)>
        write;
    Expected expected;
    bool nodeData;
    bool cellData;
};

// Function-local statics are built on first call, so the table is ready even when test
// registration asks for it during static initialization. The lambdas use the static cell lists
// without capturing them.
const std::vector<Case> &cases()
{
    using N  = WbWriter::Nodes;
    using Nm = WbWriter::Names;
    using D  = WbWriter::Data;
    static const std::vector<UbTupleInt2> lines{ { 0, 1 }, { 2, 7 } };
    static const std::vector<UbTupleInt3> tris{ { 0, 1, 2 }, { 5, 6, 7 } };
    static const std::vector<UbTupleInt4> quads{ { 0, 1, 2, 3 }, { 4, 5, 6, 7 } };
    static const std::vector<UbTupleInt8> octs{ { 0, 1, 2, 3, 4, 5, 6, 7 } };
    // Same indices as octs but unsigned, because writeOctsWithNodeData is called with unsigned
    // tuples while the other oct writers here get signed ones.
    static const std::vector<UbTupleUInt8> uocts{ { 0, 1, 2, 3, 4, 5, 6, 7 } };
    // The numbers are VTK cell types: 1 vertex, 3 line, 5 triangle, 8 pixel, 11 voxel. Pixel and
    // voxel count row by row instead of around the edge, so each group of four has its last two
    // nodes swapped: input 4, 5, 6, 7 is expected as 4, 5, 7, 6.
    static const std::vector<Case> c{
        { "nodes",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &, const D &) { return w->writeNodes(f, n); },
          { 1, { { 0 }, { 1 }, { 2 }, { 3 }, { 4 }, { 5 }, { 6 }, { 7 } } },
          false,
          false },
        { "nodesdata",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &nm, const D &d) {
              return w->writeNodesWithNodeData(f, n, nm, d);
          },
          { 1, { { 0 }, { 1 }, { 2 }, { 3 }, { 4 }, { 5 }, { 6 }, { 7 } } },
          true,
          false },
        { "lines",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &, const D &) {
              return w->writeLines(f, n, lines);
          },
          { 3, { { 0, 1 }, { 2, 7 } } },
          false,
          false },
        { "triangles",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &, const D &) {
              return w->writeTriangles(f, n, tris);
          },
          { 5, { { 0, 1, 2 }, { 5, 6, 7 } } },
          false,
          false },
        { "trianglesdata",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &nm, const D &d) {
              return w->writeTrianglesWithNodeData(f, n, tris, nm, d);
          },
          { 5, { { 0, 1, 2 }, { 5, 6, 7 } } },
          true,
          false },
        { "quads",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &, const D &) {
              return w->writeQuads(f, n, quads);
          },
          { 8, { { 0, 1, 3, 2 }, { 4, 5, 7, 6 } } },
          false,
          false },
        { "quadsnode",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &nm, const D &d) {
              return w->writeQuadsWithNodeData(f, n, quads, nm, d);
          },
          { 8, { { 0, 1, 3, 2 }, { 4, 5, 7, 6 } } },
          true,
          false },
        { "quadscell",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &nm, const D &d) {
              return w->writeQuadsWithCellData(f, n, quads, nm, d);
          },
          { 8, { { 0, 1, 3, 2 }, { 4, 5, 7, 6 } } },
          false,
          true },
        { "octs",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &, const D &) { return w->writeOcts(f, n, octs); },
          { 11, { { 0, 1, 3, 2, 4, 5, 7, 6 } } },
          false,
          false },
        { "octscell",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &nm, const D &d) {
              return w->writeOctsWithCellData(f, n, octs, nm, d);
          },
          { 11, { { 0, 1, 3, 2, 4, 5, 7, 6 } } },
          false,
          true },
        { "octsnode",
          [](WbWriter *w, const std::string &f, const N &n, const Nm &nm, const D &d) {
              return w->writeOctsWithNodeData(f, n, uocts, nm, d);
          },
          { 11, { { 0, 1, 3, 2, 4, 5, 7, 6 } } },
          true,
          false },
    };
    return c;
}

// Holds an index rather than a Case, which keeps the parameter cheap to copy and lets printing and
// naming look the row up again.
struct Param {
    std::size_t caseIndex;
    bool binary;
};

// GoogleTest finds this by argument-dependent lookup and prints, for example, "quads binary"
// instead of the raw bytes of the struct.
void PrintTo(const Param &p, std::ostream *os)
{
    *os << cases()[p.caseIndex].name << (p.binary ? " binary" : " ascii");
}

class XmlCells : public ::testing::TestWithParam<Param>
{};

// Writes one table row in one format and compares everything the VTK reader returns: points first,
// then cells, then arrays. The size checks are ASSERTs because the loops after them index by those
// sizes.
TEST_P(XmlCells, VtkReads)
{
    const Case &c               = cases()[GetParam().caseIndex];
    WbWriter *w                 = GetParam().binary ? static_cast<WbWriter *>(WbWriterVtkXmlBinary::getInstance())
                                                    : static_cast<WbWriter *>(WbWriterVtkXmlASCII::getInstance());
    const WbWriter::Nodes nodes = cubeNodes();
    const std::size_t nCells    = c.expected.conn.size();
    // Cell data needs one value per cell, node data one per node: quadscell gets 2 values per
    // array, quadsnode 8. Rows without data ignore the arrays.
    const std::size_t count     = c.cellData ? nCells : nodes.size();
    const WbWriter::Names names{ "rho", "v x" };
    // The second array starts at -1e-8, so a writer that rounded small or negative numbers away
    // would be caught by the relative tolerance below.
    const WbWriter::Data data{ ramp(count, 1.5), ramp(count, -1e-7) };

    const std::string base    = outDir() + "/" + c.name + (GetParam().binary ? "_bin" : "_ascii");
    const std::string written = c.write(w, base, nodes, names, data);
    // The writer appends its own extension to the base name and returns the full name.
    ASSERT_EQ(written, base + w->getFileExtension());

    const VtkRead r = vtkRead("xml", written);
    ASSERT_TRUE(r.ok) << r.errors;
    ASSERT_EQ(r.points.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The first coordinates, 0.5 and 1.5, are exact both as float and as short text, so
        // equality holds in both formats. The third needs a tolerance: 3.1 has no exact float, and
        // its text differs from the stored value by about 1e-7.
        EXPECT_EQ(r.points[i][0], static_cast<double>(val<1>(nodes[i])));
        EXPECT_NEAR(r.points[i][1], val<2>(nodes[i]), 1e-6);
        EXPECT_NEAR(r.points[i][2], val<3>(nodes[i]), 1e-6);
    }
    ASSERT_EQ(r.cells.size(), nCells);
    for (std::size_t i = 0; i < nCells; ++i) {
        // The reader gives each cell as its type followed by its nodes, so the first quad is
        // compared with { 8, 0, 1, 3, 2 }.
        std::vector<long> expect{ c.expected.vtkType };
        expect.insert(expect.end(), c.expected.conn[i].begin(), c.expected.conn[i].end());
        EXPECT_EQ(r.cells[i], expect) << "cell " << i;
    }
    const auto &arrays = c.cellData ? r.cellData : r.pointData;
    if (c.nodeData || c.cellData) {
        ASSERT_EQ(arrays.size(), 2u);
        for (std::size_t a = 0; a < 2; ++a) {
            // The blank in "v x" comes back percent-encoded from the reader, so the lookup has to
            // use that form.
            const auto it = arrays.find(a == 0 ? "rho" : "v%20x");
            ASSERT_NE(it, arrays.end());
            ASSERT_EQ(it->second.values.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                const double v = data[a][i];
                // The array type decides how much precision must survive. Binary doubles return
                // unchanged, binary floats equal the input narrowed to float, and text is held to
                // a relative error because the values span many magnitudes.
                if (it->second.type == "double" && GetParam().binary)
                    EXPECT_EQ(it->second.values[i], v); // bit-exact
                else if (GetParam().binary)
                    EXPECT_EQ(it->second.values[i], static_cast<double>(static_cast<float>(v)));
                else
                    EXPECT_NEAR(it->second.values[i], v, 1e-5 * std::fabs(v)); // six digits
            }
        }
    } else {
        // Kinds written without data must not produce arrays, even though names and data were
        // passed to the row's function.
        EXPECT_TRUE(r.pointData.empty());
        EXPECT_TRUE(r.cellData.empty());
    }
}

// Pairs every table row with both formats, ASCII first, so a new row in cases() is tested twice
// without further changes.
std::vector<Param> allParams()
{
    std::vector<Param> p;
    for (std::size_t i = 0; i < cases().size(); ++i) {
        p.push_back({ i, false });
        p.push_back({ i, true });
    }
    return p;
}

// Builds names such as quadscell_binary. GoogleTest accepts only letters, digits and underscores
// here and needs unique names, which also binds the name field of each Case.
INSTANTIATE_TEST_SUITE_P(Kinds, XmlCells, ::testing::ValuesIn(allParams()), [](const auto &p) {
    return std::string(cases()[p.param.caseIndex].name) + (p.param.binary ? "_binary" : "_ascii");
});

// The double variant must keep far more than the usual six digits: 1/3 has to return within 1e-15
// both as a coordinate and as a data value.
TEST(WbWriterVtkXmlASCII, DoublesKeepSixteenDigits)
{
    const WbWriter::NodesDouble nodes{ { 100000000.0, 0.1, 1.0 / 3.0 }, { 1e-7, 2.0, 3.0 } };
    const WbWriter::Data data{ { 1.0 / 3.0, 2.5 } };
    const std::string f =
        WbWriterVtkXmlASCII::getInstance()->writeNodesWithNodeDataDouble(outDir() + "/dbl", nodes, { "third" }, data);
    const VtkRead r = vtkRead("xml", f);
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.points[0][0], 100000000.0);
    EXPECT_NEAR(r.points[0][2], 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(r.pointData.at("third").values[0], 1.0 / 3.0, 1e-15);
    // Checks the text itself: with six digits this coordinate would appear as 1e+08 rather than in
    // full.
    EXPECT_NE(readFile(f).find("100000000 "), std::string::npos);
}

// Pins the exact text, including indentation and trailing blanks. The oct names nodes 0 to 7
// although only two nodes exist, which does not matter because the file is compared as text and
// not given to the VTK reader.
TEST(WbWriterVtkXmlASCII, OctsWithNodeDataExactText)
{
    const WbWriter::Nodes nodes{ { 0.f, 0.5f, 1.f }, { 2.25f, 3.f, 4.f } };
    const std::vector<UbTupleUInt8> octs{ { 0, 1, 2, 3, 4, 5, 6, 7 } };
    const std::string f = WbWriterVtkXmlASCII::getInstance()->writeOctsWithNodeData(outDir() + "/exact", nodes, octs,
                                                                                    { "rho" }, { { 1.5, 2 } });
    const std::string t = readFile(f);
    EXPECT_NE(t.find("\n" + std::string(15, ' ') + "0 0.5 1 2.25 3 4 \n"), std::string::npos) << t;
    // Connectivity, cell end offset and cell type stand on lines of their own: the reordered
    // nodes, then 8 as the end of the only cell, then 11 for a voxel.
    EXPECT_NE(t.find("\n" + std::string(14, ' ') + "0 1 3 2 4 5 7 6  \n"), std::string::npos);
    EXPECT_NE(t.find("\n" + std::string(14, ' ') + "8 \n"), std::string::npos);
    EXPECT_NE(t.find("\n" + std::string(14, ' ') + "11 \n"), std::string::npos);
    EXPECT_NE(t.find("\n" + std::string(11, ' ') +
                     "<DataArray type=\"Float64\" Name=\"rho\" format=\"ascii\">1.5 2 </DataArray>\n"),
              std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 11), "</VTKFile>\n");
}

// Byte layout of the appended block: offsets in the XML text and total size.
TEST(WbWriterVtkXmlBinary, AppendedBlockLayout)
{
    // The offsets are those announced in the XML, in file order; blockSize counts the bytes
    // between the underscore marker and the closing tag.
    struct Row {
        const char *name;
        std::function<std::string(const std::string &)> write;
        std::vector<long> offsets;
        std::size_t blockSize;
    };
    WbWriterVtkXmlBinary *w     = WbWriterVtkXmlBinary::getInstance();
    const WbWriter::Nodes eight = cubeNodes();
    const WbWriter::Nodes three(eight.begin(), eight.begin() + 3);
    const WbWriter::Nodes four(eight.begin(), eight.begin() + 4);
    // Each array is a 4-byte length followed by its data, so an offset is the sum of the arrays
    // before it. For octsnode: points 4 + 8*12 = 100, connectivity 4 + 32 gives 136, cell offsets
    // 4 + 4 give 144, one type byte 4 + 1 gives 149, and eight doubles 4 + 64 end at 217.
    const std::vector<Row> rows{
        { "octsnode",
          [&](const std::string &f) {
              return w->writeOctsWithNodeData(f, eight, std::vector<UbTupleUInt8>{ { 0, 1, 2, 3, 4, 5, 6, 7 } },
                                              { "rho" }, { ramp(8, 1) });
          },
          { 0, 100, 136, 144, 149 },
          217 },
        { "nodes3", [&](const std::string &f) { return w->writeNodes(f, three); }, { 0, 40, 56, 72 }, 79 },
        { "empty",
          [&](const std::string &f) { return w->writeNodesWithNodeData(f, {}, { "e" }, { {} }); },
          { 0, 4, 8, 12, 16 },
          20 },
        { "quadsnodecell",
          [&](const std::string &f) {
              // Data arrays are 4-byte floats here, unlike the doubles of octsnode: node data
              // takes 4 + 16 bytes from 85 to 105, cell data 4 + 4 up to 113. Indices starting at
              // 10 make the connectivity easy to tell from other integers.
              return w->writeQuadsWithNodeAndCellData(f, four, std::vector<UbTupleInt4>{ { 10, 11, 12, 13 } }, { "n" },
                                                      { ramp(4, 1) }, { "c" }, { { 0.1 } });
          },
          { 0, 52, 72, 80, 85, 105 },
          113 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = readFile(row.write(outDir() + "/layout_" + row.name));
        std::vector<long> offsets;
        for (std::size_t pos = 0; (pos = bytes.find("offset=\"", pos)) != std::string::npos;) {
            // Steps over the 8 characters of the search text to the first digit; stol stops at the
            // closing quote.
            pos += 8;
            offsets.push_back(std::stol(bytes.substr(pos)));
        }
        EXPECT_EQ(offsets, row.offsets);
        // 31 is the length of the search text, so start is the first byte after the underscore,
        // the point that the offsets in the XML count from.
        const std::size_t start = bytes.find("<AppendedData encoding=\"raw\">\n_") + 31;
        // Searches from the back because the raw data before the closing tags may hold arbitrary
        // bytes.
        const std::size_t end   = bytes.rfind("\n</AppendedData>\n</VTKFile>\n");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(end - start, row.blockSize);
        if (std::string(row.name) == "octsnode") {
            // The length field counts only the data, 8 nodes * 3 floats * 4 bytes, and not itself.
            // The positions below add 4 to an array's offset to skip that field: 100 + 4 for
            // connectivity, 144 + 4 for the type.
            EXPECT_EQ(readAt<int32_t>(bytes, start), 96);
            const int32_t expectConn[8] = { 0, 1, 3, 2, 4, 5, 7, 6 };
            for (int i = 0; i < 8; ++i) EXPECT_EQ(readAt<int32_t>(bytes, start + 104 + 4 * i), expectConn[i]);
            EXPECT_EQ(readAt<uint8_t>(bytes, start + 148), 11);
            EXPECT_EQ(bytes.find("<?xml version=\"1.0\"?>\n<!--- \ngit-commit-hash="), 0u);
        }
        if (std::string(row.name) == "quadsnodecell") {
            // Connectivity data starts at 52 + 4. Its third entry, at 64, is 13 and not 12 because
            // the last two nodes are swapped.
            EXPECT_EQ(readAt<int32_t>(bytes, start + 56), 10);
            EXPECT_EQ(readAt<int32_t>(bytes, start + 64), 13);
            // The double 0.1 was narrowed to float; its data starts at 105 + 4.
            EXPECT_EQ(readAt<uint32_t>(bytes, start + 109), 0x3DCCCCCDu); // 0.1f little-endian
        }
    }
}

// XML forbids two adjacent hyphens inside a comment, so text placed in the header must be free of
// them or parsers reject the whole file.
TEST(WbWriterVtkXmlBinary, HeaderStaysValidComment)
{
    EXPECT_EQ(WbWriter::xmlCommentSafe("-O3 --coverage -fno--x").find("--"), std::string::npos);
    const std::string tag = WbWriterVtkXmlBinary::getHeaderTag();
    ASSERT_EQ(tag.rfind("<!--- \n", 0), 0u);
    EXPECT_EQ(tag.substr(tag.size() - 4), "-->\n");
    // Skips the first 6 characters, which carry the opening hyphens, and leaves out the 4 of the
    // closing "-->\n", hence size - 10.
    EXPECT_EQ(tag.substr(6, tag.size() - 10).find("--"), std::string::npos);
}

// Builds one collection in three calls and checks that the entries follow in call order. Large
// time steps must be written in full, not shortened to 1e+06.
TEST(WbWriterVtkXmlASCII, CollectionStepsInOrder)
{
    WbWriterVtkXmlASCII *w = WbWriterVtkXmlASCII::getInstance();
    const std::string base = outDir() + "/coll";
    EXPECT_EQ(w->writeCollection(base, { "a/p0.vtu", "a/p1.vtu" }, 1000000, false), base + ".pvd");
    EXPECT_EQ(w->addFilesToCollection(base, { "b/p0.vtu" }, 1000001, false), base + ".pvd");
    // The name may be given with or without .pvd and leads to the same file. The last argument
    // puts each file in a group of its own, so the second file is found below as group 1, part 1.
    EXPECT_EQ(w->addFilesToCollection(base + ".pvd", { "c/p0.vtu", "c/p1.vtu" }, 1000001.5, true), base + ".pvd");
    const std::string t = readFile(base + ".pvd");
    // The file ends directly with the closing tag, without a newline.
    EXPECT_EQ(t.substr(t.size() - 10), "</VTKFile>");
    const std::size_t a = t.find("timestep=\"1000000\" group=\"0\" part=\"0\" file=\"a/p0.vtu\"");
    const std::size_t b = t.find("timestep=\"1000000\" group=\"0\" part=\"1\" file=\"a/p1.vtu\"");
    const std::size_t c = t.find("timestep=\"1000001\" group=\"0\" part=\"0\" file=\"b/p0.vtu\"");
    const std::size_t d = t.find("timestep=\"1000001.5\" group=\"1\" part=\"1\" file=\"c/p1.vtu\"");
    ASSERT_NE(a, std::string::npos) << t;
    ASSERT_NE(c, std::string::npos) << t;
    ASSERT_NE(d, std::string::npos) << t;
    // b needs no check of its own: npos is the largest size_t, so a missing entry would fail the
    // comparison with c.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    // Parses the file with an independent XML parser. Python exits with 0 only if parsing succeeds
    // and the count is right: 2 + 1 + 2 entries.
    const std::string cmd = "/usr/bin/python3 -c \"import sys, xml.dom.minidom as m; "
                            "d = m.parse(sys.argv[1]); sys.exit(len(d.getElementsByTagName('DataSet')) != 5)\" " +
                            base + ".pvd";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// A collection that no longer ends in its closing tag must still accept new entries without losing
// the old ones.
TEST(WbWriterVtkXmlASCII, RewritesDamagedCollection)
{
    WbWriterVtkXmlASCII *w = WbWriterVtkXmlASCII::getInstance();
    const std::string base = outDir() + "/damaged";
    w->writeCollection(base, { "x0.vtu" }, 10, false);
    {
        // Appended text moves the closing tag away from the end of the file, where an undamaged
        // collection has it.
        std::ofstream out(base + ".pvd", std::ios::app);
        out << "\n<!-- trailing -->\n";
    }
    w->addFilesToCollection(base, { "x1.vtu" }, 20, false);
    const std::string t = readFile(base + ".pvd");
    EXPECT_NE(t.find("file=\"x0.vtu\""), std::string::npos);
    EXPECT_NE(t.find("file=\"x1.vtu\""), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 10), "</VTKFile>");
    const std::string cmd = "/usr/bin/python3 -c \"import sys, xml.dom.minidom as m; "
                            "d = m.parse(sys.argv[1]); sys.exit(len(d.getElementsByTagName('DataSet')) != 2)\" " +
                            base + ".pvd";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// A run continued from a step keeps the entries before it; no collection, nothing written.
TEST(WbWriterVtkXmlASCII, CollectionKeepsEarlier)
{
    WbWriterVtkXmlASCII *w = WbWriterVtkXmlASCII::getInstance();
    const std::string base = outDir() + "/kept";
    w->writeCollection(base, { "m100.pvtu" }, 100, false);
    w->addFilesToCollection(base, { "m200.pvtu" }, 200, false);
    w->addFilesToCollection(base, { "m300.pvtu" }, 300, false);
    // The return value is the number of entries dropped. Steps 100 and 200 lie before 201, so only
    // 300 goes.
    EXPECT_EQ(WbVtkXmlFiles::keepCollectionBefore(base, 201, WbWriterVtkXmlASCII::pvdEndTag), 1);
    // A second cut at the same step finds nothing left to drop, and the name with .pvd is accepted
    // as well.
    EXPECT_EQ(WbVtkXmlFiles::keepCollectionBefore(base + ".pvd", 201, WbWriterVtkXmlASCII::pvdEndTag), 0);
    // Adding must still work after the cut, and the repeated step 300 then appears only once, with
    // the new file.
    w->addFilesToCollection(base, { "m300b.pvtu" }, 300, false);
    const std::string t = readFile(base + ".pvd");
    EXPECT_NE(t.find("file=\"m200.pvtu\""), std::string::npos) << t;
    EXPECT_EQ(t.find("file=\"m300.pvtu\""), std::string::npos) << t;
    const std::string cmd = "/usr/bin/python3 -c \"import sys, xml.dom.minidom as m; "
                            "d = m.parse(sys.argv[1]); sys.exit(len(d.getElementsByTagName('DataSet')) != 3)\" " +
                            base + ".pvd";
    EXPECT_EQ(std::system(cmd.c_str()), 0);

    // A cut at 0 drops the remaining steps 100, 200 and 300, leaving a collection without entries.
    EXPECT_EQ(WbVtkXmlFiles::keepCollectionBefore(base, 0, WbWriterVtkXmlASCII::pvdEndTag), 3);
    EXPECT_EQ(readFile(base + ".pvd").find("DataSet"), std::string::npos);
    EXPECT_EQ(WbVtkXmlFiles::keepCollectionBefore(outDir() + "/none", 0, WbWriterVtkXmlASCII::pvdEndTag), 0);
    EXPECT_FALSE(std::filesystem::exists(outDir() + "/none.pvd"));
}

// Writes two pieces and a parallel file that refers to them, then reads them back as one data set.
TEST(WbWriterVtkXml, ParallelFileOverTwoPiecesReads)
{
    for (bool binary : { false, true }) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        WbWriter *w           = binary ? static_cast<WbWriter *>(WbWriterVtkXmlBinary::getInstance())
                                       : static_cast<WbWriter *>(WbWriterVtkXmlASCII::getInstance());
        const std::string dir = outDir() + (binary ? "/par_bin" : "/par_ascii");
        const std::vector<UbTupleUInt8> octs{ { 0, 1, 2, 3, 4, 5, 6, 7 } };
        std::vector<std::string> pieces;
        for (int p = 0; p < 2; ++p) {
            WbWriter::Nodes nodes = cubeNodes();
            // Moves the second cube from x1 = 0.5..1.5 to 2.5..3.5, so the pieces do not touch.
            for (auto &n : nodes) val<1>(n) += 2.f * p;
            const std::string f = w->writeOctsWithNodeData(dir + "/step/piece" + std::to_string(p), nodes, octs,
                                                           { "Rho", "Vx" }, { ramp(8, 1), ramp(8, 2) });
            // Piece names are relative to the directory of the parallel file, not to the working
            // directory.
            pieces.push_back("step/piece" + std::to_string(p) + w->getFileExtension());
            (void)f;
        }
        std::vector<std::string> pointNames{ "Rho", "Vx" }, cellNames;
        const std::string pf =
            binary ? WbWriterVtkXmlBinary::getInstance()->writeParallelFile(dir + "/all", pieces, pointNames, cellNames)
                   : WbWriterVtkXmlASCII::getInstance()->writeParallelFile(dir + "/all", pieces, pointNames, cellNames);
        const VtkRead r = vtkRead("pxml", pf);
        ASSERT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(r.points.size(), 16u);
        EXPECT_EQ(r.cells.size(), 2u);
        ASSERT_EQ(r.pointData.count("Rho"), 1u);
        ASSERT_EQ(r.pointData.count("Vx"), 1u);
        // Pieces are joined in list order, so index 9 is node 1 of the second piece: 2 * (1 + 0.1)
        // = 2.2.
        EXPECT_DOUBLE_EQ(r.pointData.at("Vx").values[9], 2 * 1.1);
    }
}

// Every cell kind's pieces, Float32 or Float64 in their point arrays, read back through a
// parallel file that declares the type the pieces carry.
TEST(WbWriterVtkXml, ParallelFileDeclaresTypes)
{
    WbWriterVtkXmlASCII *ascii   = WbWriterVtkXmlASCII::getInstance();
    WbWriterVtkXmlBinary *binary = WbWriterVtkXmlBinary::getInstance();
    const std::vector<UbTupleInt2> lines{ { 0, 1 }, { 2, 3 } };
    const std::vector<UbTupleInt3> tris{ { 0, 1, 2 } };
    const std::vector<UbTupleInt4> quads{ { 0, 1, 2, 3 } };
    const std::vector<UbTupleUInt8> octs{ { 0, 1, 2, 3, 4, 5, 6, 7 } };
    using PieceWriter = std::function<std::string(const std::string &, const WbWriter::Nodes &, const WbWriter::Names &,
                                                  const WbWriter::Data &)>;
    // type is the element type expected in the piece's point arrays, and is what the parallel file
    // will declare for them.
    struct Row {
        const char *kind;
        bool isBinary;
        const char *type;
        PieceWriter write;
    };
    std::vector<Row> rows;
    // The stored functions run after this loop has ended, so they capture w, b and the cell lists
    // by value.
    for (bool b : { false, true }) {
        WbWriter *w = b ? static_cast<WbWriter *>(binary) : static_cast<WbWriter *>(ascii);
        rows.push_back({ "nodes", b, b ? "Float64" : "Float32",
                         [w](auto f, auto &n, auto &dn, auto &d) { return w->writeNodesWithNodeData(f, n, dn, d); } });
        // Lines go through the concrete writers because the call through the WbWriter interface is
        // refused, as RefusalsWriteNoFile checks.
        rows.push_back({ "lines", b, "Float32", [=](auto f, auto &n, auto &dn, auto &d) {
                            return b ? binary->writeLinesWithNodeData(f, n, lines, dn, d)
                                     : ascii->writeLinesWithNodeData(f, n, lines, dn, d);
                        } });
        rows.push_back({ "triangles", b, "Float32", [=](auto f, auto &n, auto &dn, auto &d) {
                            return w->writeTrianglesWithNodeData(f, n, tris, dn, d);
                        } });
        rows.push_back({ "quads", b, "Float32", [=](auto f, auto &n, auto &dn, auto &d) {
                            return w->writeQuadsWithNodeData(f, n, quads, dn, d);
                        } });
        rows.push_back({ "octs", b, "Float64", [=](auto f, auto &n, auto &dn, auto &d) {
                            return w->writeOctsWithNodeData(f, n, octs, dn, d);
                        } });
    }

    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.kind) + (row.isBinary ? " binary" : " ascii"));
        const std::string dir = outDir() + "/ptypes/" + row.kind + (row.isBinary ? "_bin" : "_ascii");
        fs::remove_all(dir);
        const WbWriter::Names names{ "rho", "vx" };
        std::vector<std::string> pieces;
        std::vector<double> expectRho, expectVx;
        for (int p = 0; p < 2; ++p) {
            // rho is scaled by 1.5 in the first piece and 2.5 in the second, so pieces read in the
            // wrong order are noticed.
            const WbWriter::Data data{ ramp(8, 1.5 + p), ramp(8, -2.5) };
            expectRho.insert(expectRho.end(), data[0].begin(), data[0].end());
            expectVx.insert(expectVx.end(), data[1].begin(), data[1].end());
            const std::string f = row.write(dir + "/p" + std::to_string(p), cubeNodes(), names, data);
            pieces.push_back(fs::path(f).filename().string());
        }
        const std::vector<std::string> types(names.size(), row.type);
        const std::string pf = row.isBinary ? binary->writeParallelFile(dir + "/all", pieces, names, types, {})
                                            : ascii->writeParallelFile(dir + "/all", pieces, names, types, {});
        const VtkRead r      = vtkRead("pxml", pf);
        ASSERT_TRUE(r.ok) << r.errors;
        ASSERT_EQ(r.pointData.count("rho"), 1u);
        ASSERT_EQ(r.pointData.count("vx"), 1u);
        const std::vector<double> &rho = r.pointData.at("rho").values, &vx = r.pointData.at("vx").values;
        ASSERT_EQ(rho.size(), expectRho.size());
        ASSERT_EQ(vx.size(), expectVx.size());
        // Float32 keeps about seven digits, hence the wider relative tolerance. The tight one also
        // works for ASCII octs, since the values have at most four significant digits, such as
        // 17.75, and six-digit text loses nothing.
        const double tol = std::string(row.type) == "Float32" ? 1e-6 : 1e-12;
        for (std::size_t i = 0; i < rho.size(); ++i) {
            EXPECT_NEAR(rho[i], expectRho[i], tol * std::abs(expectRho[i])) << i;
            EXPECT_NEAR(vx[i], expectVx[i], tol * std::abs(expectVx[i])) << i;
        }
    }
}

// The type list needs one known type per name. One type for two names and the type Int8 are both
// refused, and no parallel file may remain.
TEST(WbWriterVtkXml, ParallelRefusesUnknownTypes)
{
    const std::string dir = outDir() + "/ptypes_bad";
    const std::vector<std::string> pieces{ "a.vtu" }, names{ "rho", "vx" };
    for (const std::vector<std::string> &types :
         { std::vector<std::string>{ "Float32" }, std::vector<std::string>{ "Float32", "Int8" } }) {
        EXPECT_THROW(WbWriterVtkXmlASCII::getInstance()->writeParallelFile(dir + "/x", pieces, names, types, {}),
                     UbException);
    }
    EXPECT_FALSE(fs::exists(dir + "/x.pvtu"));
}

TEST(WbWriterVtkXml, OutputDirsAndOpenFailures)
{
    WbWriterVtkXmlASCII *w   = WbWriterVtkXmlASCII::getInstance();
    const std::string nested = outDir() + "/deep/er/still";
    // Removes the tree so that the writer has to create all the missing directories itself.
    fs::remove_all(outDir() + "/deep");
    EXPECT_EQ(w->writeNodes(nested + "/n", cubeNodes()), nested + "/n.ascii.vtu");
    EXPECT_TRUE(fs::exists(nested + "/n.ascii.vtu"));

    const std::string blocker = outDir() + "/regular_file";
    {
        // The temporary stream closes at the end of the statement, leaving a regular file where
        // the next writes need a directory.
        std::ofstream(blocker) << "x";
    }
    for (WbWriter *wr : { static_cast<WbWriter *>(w), static_cast<WbWriter *>(WbWriterVtkXmlBinary::getInstance()) }) {
        try {
            wr->writeNodes(blocker + "/sub/n", cubeNodes());
            FAIL() << "no exception";
        } catch (const UbException &e) {
            // The message must name the complete file including the extension, so that a user can
            // see which path failed.
            EXPECT_NE(std::string(e.what()).find("couldn't open file " + blocker + "/sub/n" + wr->getFileExtension()),
                      std::string::npos)
                << e.what();
        }
    }
}

// Each call must throw before anything reaches the disk, so input has to be checked before the
// writer creates directories or opens the file.
TEST(WbWriterVtkXml, RefusalsWriteNoFile)
{
    const std::string dir = outDir() + "/refused";
    fs::remove_all(dir);
    WbWriter *ascii  = WbWriterVtkXmlASCII::getInstance();
    WbWriter *binary = WbWriterVtkXmlBinary::getInstance();
    const std::vector<UbTupleInt2> lines{ { 0, 1 } };
    struct Row {
        const char *what;
        std::function<void()> call;
        const char *message;
    };
    // The 19 and 20 are the name lengths that GCC and Clang put in front of a class name in
    // typeid, so these messages depend on the compiler. The last two rows give 1 value for 8 nodes
    // and no array for one name.
    const std::vector<Row> rows{
        { "lines with data via interface (ascii)",
          [&] { ascii->writeLinesWithNodeData(dir + "/a", cubeNodes(), lines); },
          "not implemented for 19WbWriterVtkXmlASCII" },
        { "lines with data via interface (binary)",
          [&] { binary->writeLinesWithNodeData(dir + "/b", cubeNodes(), lines); },
          "not implemented for 20WbWriterVtkXmlBinary" },
        { "double nodes (binary)", [&] { binary->writeNodesWithNodeDataDouble(dir + "/c", {}, {}, {}); },
          "not implemented for 20WbWriterVtkXmlBinary" },
        { "short data array", [&] { ascii->writeNodesWithNodeData(dir + "/d", cubeNodes(), { "r" }, { { 1.0 } }); },
          "holds 1 values" },
        { "missing data array", [&] { binary->writeNodesWithNodeData(dir + "/e", cubeNodes(), { "r" }, {}); },
          "fewer data arrays" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.call();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
    }
    // Even the directory must be absent, which covers all rows at once.
    EXPECT_FALSE(fs::exists(dir));
}

TEST(WbWriterFactory, RegisteredUnderClassNames)
{
    const std::string listing = WbWriterFactory::getInstance()->toString();
    // The names are padded to equal width: the ASCII name is one character shorter and so has two
    // blanks before the arrow.
    EXPECT_NE(listing.find(" - WbWriterVtkXmlASCII  <-> "), std::string::npos) << listing;
    EXPECT_NE(listing.find(" - WbWriterVtkXmlBinary <-> "), std::string::npos) << listing;
    // The class is already registered, so a further registration reports false.
    EXPECT_FALSE(registerWbWriter<WbWriterVtkXmlASCII>());
    using BinaryCreator = ObSingletonCreatorImpl<WbWriterVtkXmlBinary, WbWriter>;
    // The factory's creator hands out the singleton itself rather than a new writer.
    EXPECT_EQ(BinaryCreator::getInstance()->createObject(), WbWriterVtkXmlBinary::getInstance());
}
} // namespace
