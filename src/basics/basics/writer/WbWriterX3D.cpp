/*
 * Writes a triangle mesh as one X3D text document, the index triples first and then the points
 * they refer to. An output file that can't be opened ends the call with an exception; otherwise
 * the full file name is returned.
 */
#include "basics/writer/WbWriterX3D.h"

#include <fstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/writer/WbTextBuffer.h"

namespace
{
// Where the X3D 3.1 DTD and schema are published.
const std::string x3dDocuments = "http://www.web3d.org/specif"
                                 "ications/";
} // namespace

std::string WbWriterX3D::writeTriangles(const std::string &filename, const Nodes &nodes,
                                        const std::vector<UbTupleInt3> &triangles)
{
    const std::string name = filename + getFileExtension();
    UBLOG(logDEBUG1, "WbWriterX3D::writeTriangles to " << name << " - start");
    std::ofstream out;
    if (!openOutputFile(out, name, std::ios_base::out)) throw UbException(UB_EXARGS, "couldn't open file " + name);
    {
        // The enclosing block ends the buffer's life before closeOutputFile gets the stream, so
        // its destructor runs while the file is still open.
        WbTextBuffer t(out);
        t << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        t << "<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.1//EN\"   \"" << x3dDocuments << "x3d-3.1.dtd\">\n";
        t << "<X3D profile='Interchange' version='3.1' xmlns:xsd='http://www.w3.org/2001/XMLSchema-instance' "
             "xsd:noNamespaceSchemaLocation=' "
          << x3dDocuments << "x3d-3.1.xsd '>\n\n";
        t << "<head>\n<meta content='Simple X3D Writer for blender'/>\n</head>\n\n";
        t << "<Scene>\n<Shape>\n";
        t << "<IndexedFaceSet  coordIndex=\"\n";
        // In X3D the index -1 ends a face, so a triangle of nodes 0, 1 and 2 becomes "0 1 2 -1".
        for (const auto &tri : triangles)
            t << "      " << val<1>(tri) << ' ' << val<2>(tri) << ' ' << val<3>(tri) << " -1\n";
        t << "\">\n";
        t << "<Coordinate  point=\"\n";
        // Points must keep the order of nodes, because coordIndex refers to them by position.
        for (const auto &n : nodes) {
            t << "      ";
            t.coord(val<1>(n)) << ", ";
            t.coord(val<2>(n)) << ", ";
            t.coord(val<3>(n)) << ", \n";
        }
        t << "\"/>\n";
        t << "</IndexedFaceSet>\n</Shape>\n</Scene>\n</X3D>\n";
    }
    closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterX3D::writeTriangles to " << name << " - end");
    return name;
}
