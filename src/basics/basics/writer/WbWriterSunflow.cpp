/*
 * Writes a triangle mesh as a complete Sunflow scene that can be rendered without further editing
 * of the geometry. A constant text supplies image, camera, light, shaders and a ground plane, and
 * stops inside an open mesh object. writeTriangles then adds points and triangles and closes that
 * object, so the constant and the method have to be changed together.
 */
#include "basics/writer/WbWriterSunflow.h"

#include <fstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/writer/WbTextBuffer.h"

namespace
{
// Adjacent literals join into one string. The last object block is left open on purpose of the
// layout: its closing brace is written at the end of writeTriangles. The light refers to
// sky_small.hdr, which this writer does not create. The transform turns the mesh by 270 degrees
// about the y axis, so the coordinates in the file are those before the rotation.
const char *scene = "image {\n"
                    "   resolution 640 480\n"
                    "   aa 0 1\n"
                    "   filter mitchell\n"
                    "}\n\n"
                    "camera {\n"
                    "   type pinhole\n"
                    "   eye    -0.25 -0.3 0.13\n"
                    "   target -0.1 0.1 0.13\n"
                    "   up     0 0 1\n"
                    "   fov    60\n"
                    "   aspect 1.333333\n"
                    "}\n\n"
                    "light {\n"
                    "   type ibl\n"
                    "   image sky_small.hdr\n"
                    "   center 0 -1 0\n"
                    "   up 0 0 1\n"
                    "   lock true\n"
                    "   samples 200\n"
                    "}\n\n"
                    "shader {\n"
                    "   name default-shader\n"
                    "   type diffuse\n"
                    "   diff 0.25 0.25 0.25\n"
                    "}\n\n"
                    "shader {\n"
                    "   name Glass\n"
                    "   type glass\n"
                    "   eta 1.333\n"
                    "   color 0.1 0.3 0.8\n"
                    "}\n\n"
                    "shader {\n"
                    "   name Mirror\n"
                    "   type mirror\n"
                    "   refl 0.7 0.7 0.7\n"
                    "}\n\n"
                    "object {\n"
                    "   shader default-shader\n"
                    "   type plane\n"
                    "   p 0 0 0\n"
                    "   n 0 0 1\n"
                    "}\n\n"
                    "object {\n"
                    "   shader Glass\n"
                    "   transform {\n"
                    "      rotatey 270.0\n"
                    "   }\n"
                    "   type generic-mesh\n"
                    "      name polySurfac\n\n";
} // namespace

std::string WbWriterSunflow::writeTriangles(const std::string &filename, const Nodes &nodes,
                                            const std::vector<UbTupleInt3> &triangles)
{
    const std::string name = filename + getFileExtension();
    UBLOG(logDEBUG1, "WbWriterSunflow::writeTriangles to " << name << " - start");
    std::ofstream out;
    if (!openOutputFile(out, name, std::ios_base::out)) throw UbException(UB_EXARGS, "couldn't open file " + name);
    {
        // Scoped so that the buffer is gone before the stream is closed.
        WbTextBuffer t(out);
        t << scene;
        // The count must equal the number of coordinate lines that follow; both come from nodes.
        // An empty mesh gives "points 0" and no lines.
        t << "   points " << static_cast<int>(nodes.size()) << '\n';
        for (const auto &n : nodes) {
            t << "      ";
            t.coord(val<1>(n)) << ' ';
            t.coord(val<2>(n)) << ' ';
            t.coord(val<3>(n)) << '\n';
        }
        t << "   triangles " << static_cast<int>(triangles.size()) << '\n';
        // Corners are written as they are, counting from 0: triangle (0, 1, 2) refers to the first
        // three points. The UCD text writer adds one at this step, this format does not.
        for (const auto &tri : triangles)
            t << "      " << val<1>(tri) << ' ' << val<2>(tri) << ' ' << val<3>(tri) << '\n';
        // The final brace closes the object opened at the end of the scene text.
        t << "   normals none\n   uvs none\n}\n";
    }
    closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterSunflow::writeTriangles to " << name << " - end");
    return name;
}
