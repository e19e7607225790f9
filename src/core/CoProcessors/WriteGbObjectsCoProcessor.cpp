/*
 * Gathers the surface triangles of all registered objects into one node list and one triangle list
 * and passes them to PieceOutput through a small writer callback. The lists are built anew for
 * each output, so objects added between two outputs appear in the later one.
 */
#include "CoProcessors/WriteGbObjectsCoProcessor.h"

#include "CoProcessors/PieceOutput.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriter.h"
#include "numerics/geometry3d/GbObject3D.h"

WriteGbObjectsCoProcessor::WriteGbObjectsCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &p,
                                                     WbWriter *w, SPtr<Communicator> c)
    : CoProcessor(g, s), path(p), writer(w), comm(c)
{}

WriteGbObjectsCoProcessor::~WriteGbObjectsCoProcessor() = default;

// Duplicates are not filtered: an object added twice is triangulated twice. The pointer must not
// be null, as collectData dereferences it.
void WriteGbObjectsCoProcessor::addGbObject(SPtr<GbObject3D> object) { objects.push_back(object); }

void WriteGbObjectsCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
}

void WriteGbObjectsCoProcessor::collectData(double step)
{
    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleInt3> triangles;
    for (const SPtr<GbObject3D> &object : objects) object->addSurfaceTriangleSet(nodes, triangles);

    if (comm->isRoot()) UBLOG(logINFO, "WriteGbObjectsCoProcessor number of objects: " << objects.size());
    WbWriter *const w                             = writer;
    // The callback takes the lists by reference, so they must outlive writeStep. It ignores its
    // piece argument, for which the empty one below stands in.
    const PieceOutput::PieceWriter writeTriangles = [&, w](const std::string &name, PieceOutput::Piece &) {
        return w->writeTriangles(name, nodes, triangles);
    };
    PieceOutput::Piece none;
    PieceOutput::writeStep(*comm, writeTriangles,
                           PieceOutput::stepFiles(path, "gob", comm->getProcessID(), static_cast<int>(step)),
                           "WriteGbObjectsCoProcessor", step, *scheduler, none, false);
}
