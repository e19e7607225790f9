/*
 * Reads triangle meshes from ASCII STL, GTS, PLY and RAW files. The entry by file name picks a
 * format from the extension, opens the file and passes the stream to the matching reader. Each
 * reader gathers nodes, edges and triangles in a MeshParts, which checks the input and the index
 * ranges, and finally has it build the mesh. If a reader throws on the way, the MeshParts
 * destructor frees what was read.
 */
#include "numerics/geometry3d/creator/GbTriangularMesh3DCreator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbLogger.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"

GbTriangularMesh3DCreator *GbTriangularMesh3DCreator::getInstance()
{
    static GbTriangularMesh3DCreator instance;
    return &instance;
}

namespace
{
/// The nodes, edges and triangles read so far; released unless a mesh takes them over.
class MeshParts
{
public:
    MeshParts(UbFileInput *input, const char *fileFormat) : in(input), format(fileFormat) {}
    // A copy would delete the same elements a second time.
    MeshParts(const MeshParts &)            = delete;
    MeshParts &operator=(const MeshParts &) = delete;
    ~MeshParts()
    {
        // edges and triangles observe the nodes: they go first
        for (GbLine3D *e : *edges) delete e;
        for (GbTriangle3D *t : *triangles) delete t;
        for (GbPoint3D *p : *nodes) delete p;
    }

    /// Refuses the file when the last read failed (end of input or no number).
    void check(const char *what, long long record) const
    {
        // Records are counted from 0 in the loops but from 1 in the message.
        if (!*in) fail(std::string("input ends or holds no number in ") + what + " " + std::to_string(record + 1));
    }
    [[noreturn]] void fail(const std::string &message) const
    {
        // Throwing unwinds the reader, and with it this object and its elements.
        throw UbException(UB_EXARGS, format + " file " + in->getFileName() + ": " + message);
    }

    // A node's place in the list is its number in the file, so nodes must be added in file order.
    void addNode(double x1, double x2, double x3) { nodes->push_back(new GbPoint3D(x1, x2, x3)); }
    /// The node of number index (counted from base), refused outside the nodes read.
    GbPoint3D *node(long long index, int base) const { return item(*nodes, index, base, "node"); }
    GbLine3D *edge(long long index, int base) const { return item(*edges, index, base, "edge"); }

    void addEdge(GbPoint3D *a, GbPoint3D *b) { edges->push_back(new GbLine3D(a, b)); }
    void addTriangle(GbPoint3D *a, GbPoint3D *b, GbPoint3D *c) { triangles->push_back(new GbTriangle3D(a, b, c)); }

    /// The mesh takes the lists over.
    GbTriangularMesh3D *build(const std::string &name, bool withEdges)
    {
        // The lists are passed with get and released only after construction, so they stay owned
        // here if the constructor throws.
        GbTriangularMesh3D *mesh = withEdges ? new GbTriangularMesh3D(name, nodes.get(), edges.get(), triangles.get())
                                             : new GbTriangularMesh3D(name, nodes.get(), triangles.get());
        nodes.release();
        triangles.release();
        if (withEdges) edges.release();
        // Fresh lists keep the pointers non-null, because the destructor dereferences them.
        nodes     = std::make_unique<std::vector<GbPoint3D *>>();
        edges     = std::make_unique<std::vector<GbLine3D *>>();
        triangles = std::make_unique<std::vector<GbTriangle3D *>>();
        return mesh;
    }

private:
    // Common range check of nodes and edges, so that a bad number in the file ends in a message
    // instead of an access outside the list.
    template <typename T>
    T *item(const std::vector<T *> &list, long long index, int base, const char *what) const
    {
        // With base 1 and three items, number 3 becomes index 2, while 0 becomes -1 and is refused
        // with the range 1..3.
        const long long i = index - base;
        if (i < 0 || i >= static_cast<long long>(list.size()))
            fail(std::string(what) + " number " + std::to_string(index) + " outside " + std::to_string(base) + ".." +
                 std::to_string(static_cast<long long>(list.size()) - 1 + base));
        return list[static_cast<std::size_t>(i)];
    }

    // Not owned; the stream has to outlive this object.
    UbFileInput *in;
    std::string format;
    // Filled strictly by appending, since later records refer to the nodes by position.
    std::unique_ptr<std::vector<GbPoint3D *>> nodes{ std::make_unique<std::vector<GbPoint3D *>>() };
    std::unique_ptr<std::vector<GbLine3D *>> edges{ std::make_unique<std::vector<GbLine3D *>>() };
    std::unique_ptr<std::vector<GbTriangle3D *>> triangles{ std::make_unique<std::vector<GbTriangle3D *>>() };
};

/// Reads three coordinates and adds the node.
void readNode(UbFileInput *in, MeshParts &parts, long long record)
{
    const double x1 = in->readDouble();
    const double x2 = in->readDouble();
    const double x3 = in->readDouble();
    // Checked before adding, so no node with unread coordinates enters the list.
    parts.check("node", record);
    parts.addNode(x1, x2, x3);
}

/// Reads the three numbers of a triangle record.
std::array<int, 3> readTriple(UbFileInput *in, const MeshParts &parts, const char *what, long long record)
{
    std::array<int, 3> v{};
    for (int &i : v) i = in->readInteger();
    parts.check(what, record);
    return v;
}

// Splits at any whitespace, so repeated blanks, tabs and a trailing carriage return do not matter;
// a blank line gives an empty list.
std::vector<std::string> wordsOf(const std::string &line)
{
    std::istringstream text(line);
    std::vector<std::string> words;
    std::string word;
    while (text >> word) words.push_back(word);
    return words;
}

/// The whole word as a decimal integer; false when it is none.
bool toInteger(const std::string &word, long long &value)
{
    // Without this test an empty word would pass, as the parse would end at once on the
    // terminator.
    if (word.empty()) return false;
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success.
    errno     = 0;
    value     = std::strtoll(word.c_str(), &end, 10);
    // "12" passes; "12a" stops at the letter and fails. A sign is accepted, so callers have to
    // deal with negative values.
    return errno == 0 && *end == '\0';
}

using FileReader = GbTriangularMesh3D *(*)(UbFileInput *, std::string);

// The stream lives on this stack frame, which is enough because the reader finishes with it before
// returning.
GbTriangularMesh3D *readFile(const std::string &filename, const std::string &meshName, FileReader reader)
{
    UbFileInputASCII in(filename);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "cannot open file " + filename);
    return reader(&in, meshName);
}
} // namespace

GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromFile(std::string filename, std::string meshName)
{
    // Without a name the mesh is called after the file: "a/b/car.stl" gives "car.stl".
    if (meshName.empty()) {
        const std::size_t slash = filename.rfind('/');
        meshName                = slash == std::string::npos ? filename : filename.substr(slash + 1);
    }
    // Opened here for the check and the extension; the chosen reader opens the file again from the
    // start.
    UbFileInputASCII test(filename);
    if (!test.isOpen()) throw UbException(UB_EXARGS, "cannot open file " + filename);
    std::string ext = test.getFileExtension();
    // Lower case makes "STL" and "stl" equal. The lambda takes unsigned char because tolower is
    // undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    if (ext == "ply") return readMeshFromPLYFile(filename, meshName);
    if (ext == "stl") return readMeshFromSTLFile(filename, meshName);
    if (ext == "gts") return readMeshFromGTSFile(filename, meshName);
    if (ext == "raw") return readMeshFromRAWFile(filename, meshName);
    throw UbException(UB_EXARGS, "unrecognized fileformat " + ext);
}

GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromSTLFile(std::string filename, std::string meshName)
{
    // The name is overloaded; the FileReader parameter selects the version that takes a stream, so
    // this does not call itself.
    return readFile(filename, meshName, &GbTriangularMesh3DCreator::readMeshFromSTLFile);
}

GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromGTSFile(std::string filename, std::string meshName)
{
    return readFile(filename, meshName, &GbTriangularMesh3DCreator::readMeshFromGTSFile);
}

GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromPLYFile(std::string filename, std::string meshName)
{
    return readFile(filename, meshName, &GbTriangularMesh3DCreator::readMeshFromPLYFile);
}

GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromRAWFile(std::string filename, std::string meshName)
{
    return readFile(filename, meshName, &GbTriangularMesh3DCreator::readMeshFromRAWFile);
}

// Follows the fixed line layout of a facet instead of parsing its keywords. Apart from "vertex" at
// the first corner and the word after a facet, lines are skipped unchecked, so the number of
// readLine calls must match the layout exactly.
GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromSTLFile(UbFileInput *in, std::string meshName)
{
    UBLOG(logINFO, "GbTriangularMesh3DFile.readMeshFromSTLFile !!! Dieses Format hat leider redundante Knoten ...");
    MeshParts parts(in, "STL");
    // Skips the solid line.
    in->readLine();
    std::string word;
    long long facet = 0;
    do {
        // Skips the facet line, or its remainder when the loop test has already read its first
        // word, and then the outer loop line.
        in->readLine();
        in->readLine();
        if (in->readString() != "vertex") throw UbException(UB_EXARGS, "no vertex format");
        for (int corner = 0; corner < 3; ++corner) {
            // The first corner's keyword was consumed by the check above; the other two still have
            // theirs in front.
            if (corner > 0) {
                in->readLine();
                in->readString();
            }
            readNode(in, parts, 3 * facet + corner);
        }
        // Nodes are not merged, so facet k owns nodes 3k to 3k + 2: the second facet uses 3, 4 and
        // 5.
        const long long n = 3 * facet;
        parts.addTriangle(parts.node(n, 0), parts.node(n + 1, 0), parts.node(n + 2, 0));
        ++facet;
        // Leaves the last vertex line, then skips the endloop and endfacet lines.
        in->readLine();
        in->readLine();
        in->readLine();
        // Any word but "endsolid" starts another facet; if no vertex follows there, the check at
        // the top of the loop throws.
        word = in->readString();
    } while (word != "endsolid");
    return parts.build(meshName, false);
}

// Reads the counts, then nodes, edges and triangles. The order matters: edges refer to nodes and
// triangles to edges, each by a number that must already be in its list.
GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromGTSFile(UbFileInput *in, std::string meshName)
{
    UBLOG(logINFO, "GbTriangularMesh3DFile.readMeshFromGTSFile !!! ");
    MeshParts parts(in, "GTS");
    const int nodeCount     = in->readInteger();
    const int edgeCount     = in->readInteger();
    const int triangleCount = in->readInteger();
    parts.check("counts", 0);
    UBLOG(logINFO, "node-/edge-/trianglesize: " << nodeCount << " / " << edgeCount << " / " << triangleCount);

    for (int i = 0; i < nodeCount; ++i) {
        // Moves past the rest of the previous line, at first that of the counts, so each record
        // starts on a new line.
        in->readLine();
        readNode(in, parts, i);
    }
    for (int i = 0; i < edgeCount; ++i) {
        in->readLine();
        const int a = in->readInteger();
        const int b = in->readInteger();
        parts.check("edge", i);
        // Numbers count from 1 in this format, hence the base of 1 here and for the edges below.
        parts.addEdge(parts.node(a, 1), parts.node(b, 1));
    }
    for (int i = 0; i < triangleCount; ++i) {
        in->readLine();
        const std::array<int, 3> e = readTriple(in, parts, "triangle", i);
        parts.addTriangle(parts.edge(e[0], 1)->getPoint1(), parts.edge(e[1], 1)->getPoint1(),
                          parts.edge(e[2], 1)->getPoint1());
    }
    // The edges read from the file go into the mesh as well.
    return parts.build(meshName, true);
}

// Checks the header strictly, since the data lines carry no keywords and can be read just by the
// counts and the order it declares. Afterwards come the nodes and then the faces, one per line.
GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromPLYFile(UbFileInput *in, std::string meshName)
{
    MeshParts parts(in, "PLY");

    // header: ply, format ascii, element vertex (x, y, z first), element face (a list first)
    auto headerLine = [&]() {
        const std::string line = in->readStringLine();
        // This also ends the header loop when end_header never comes.
        if (!*in) parts.fail("header ends before end_header");
        return wordsOf(line);
    };
    std::vector<std::string> words = headerLine();
    if (words.size() != 1 || words[0] != "ply") parts.fail("first line is not 'ply'");
    words = headerLine();
    if (words.size() < 2 || words[0] != "format") parts.fail("second line is no format line");
    // A prefix test covers both byte orders, binary_little_endian and binary_big_endian.
    if (words[1].compare(0, 6, "binary") == 0) parts.fail("binary PLY files are not supported, only ascii");
    if (words[1] != "ascii") parts.fail("unknown format " + words[1]);

    // -1 means not declared yet, which lets zero stand as a valid count.
    long long nodeCount = -1, faceCount = -1;
    int vertexProperties = 0;
    std::string element;
    for (;;) {
        words = headerLine();
        if (words.empty() || words[0] == "comment" || words[0] == "obj_info") continue;
        if (words[0] == "end_header") break;
        if (words[0] == "element") {
            long long count = 0;
            if (words.size() != 3 || !toInteger(words[2], count)) parts.fail("bad element line");
            element = words[1];
            // Accepts vertex once and before face. A negative vertex count leaves the value below
            // zero, so the face element that follows is refused.
            if (element == "vertex" && nodeCount < 0 && faceCount < 0) {
                nodeCount = count;
            } else if (element == "face" && nodeCount >= 0 && faceCount < 0) {
                faceCount = count;
            } else {
                parts.fail("unsupported element " + element + " (only vertex, then face)");
            }
        } else if (words[0] == "property") {
            if (element == "vertex") {
                // Counted only to make sure that three numbers per node can be read; the property
                // names are not looked at.
                ++vertexProperties;
            } else if (element == "face") {
                if (words.size() < 2 || words[1] != "list") parts.fail("face property is no list");
            } else {
                parts.fail("property outside an element");
            }
        } else {
            parts.fail("unknown header line " + words[0]);
        }
    }
    // Catches a missing face element as well as a negative count.
    if (faceCount < 0) parts.fail("no face element");
    if (vertexProperties < 3) parts.fail("vertex element without three coordinates");

    UBLOG(logINFO, "Number of vertices " << nodeCount);
    UBLOG(logINFO, "Number of faces    " << faceCount);

    for (long long i = 0; i < nodeCount; ++i) {
        readNode(in, parts, i);
        // Drops further vertex properties, such as normals, and moves to the next line. The skip
        // follows the record here because the header was read up to the end of its last line.
        in->readLine();
    }
    for (long long i = 0; i < faceCount; ++i) {
        long long corners = 0;
        // Read as a word so that a non-integer count such as "3.0" is refused.
        if (!toInteger(in->readString(), corners)) parts.fail("face " + std::to_string(i + 1) + " has no corner count");
        if (corners < 3) parts.fail("face " + std::to_string(i + 1) + " has fewer than three corners");
        const std::array<int, 3> v = readTriple(in, parts, "face", i);
        in->readLine();
        // Corner numbers count from 0; a number outside the nodes read ends in an exception.
        parts.addTriangle(parts.node(v[0], 0), parts.node(v[1], 0), parts.node(v[2], 0));
    }
    return parts.build(meshName, false);
}

// Reads a node and a triangle count, then the coordinates and the corner numbers, one record per
// line.
GbTriangularMesh3D *GbTriangularMesh3DCreator::readMeshFromRAWFile(UbFileInput *in, std::string meshName)
{
    MeshParts parts(in, "RAW");
    const int nodeCount     = in->readInteger();
    const int triangleCount = in->readInteger();
    parts.check("counts", 0);
    UBLOG(logINFO, "node-/edge-/trianglesize " << nodeCount << " / " << 0 << " / " << triangleCount);

    for (int i = 0; i < nodeCount; ++i) {
        // Skipping first leaves the line of the counts, and later that of the previous record.
        in->readLine();
        readNode(in, parts, i);
    }
    for (int i = 0; i < triangleCount; ++i) {
        in->readLine();
        const std::array<int, 3> v = readTriple(in, parts, "triangle", i);
        // Unlike the GTS reader, this one takes node numbers directly, counted from 0.
        parts.addTriangle(parts.node(v[0], 0), parts.node(v[1], 0), parts.node(v[2], 0));
    }
    // No edges were added, so the mesh receives an empty edge list rather than none.
    return parts.build(meshName, true);
}
