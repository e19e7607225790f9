/*
 * Splits a graph in compressed adjacency form into parts with METIS, leaving the part number of
 * each vertex in part and returning the edge cut. The caller fills the graph arrays before calling
 * partition.
 */
#include "Parallel/MetisPartitioner.h"

#include <algorithm>

#include "basics/utilities/UbException.h"

MetisPartitioner::MetisPartitioner()
{
    METIS_SetDefaultOptions(options);
    options[METIS_OPTION_NUMBERING] = 0;
}

int MetisPartitioner::partition(int nofParts, PartType ptype)
{
    // xadj has one entry more than there are vertices: 5 entries mean 4 vertices, and 8 weights
    // then give ncon = 2.
    idx_t nvtxs = xadj.empty() ? 0 : static_cast<idx_t>(xadj.size()) - 1;
    idx_t ncon  = nvtxs > 0 ? static_cast<idx_t>(vwgt.size()) / nvtxs : 0;

    part.resize(static_cast<size_t>(nvtxs));
    idx_t edgecut = 0;

    // Another ptype returns 0 here, with part resized but not computed.
    if (ptype != RECURSIVE && ptype != KWAY) return 0;
    if (nofParts < 1) throw UbException(UB_EXARGS, "invalid nofParts<1");
    if (nofParts == 1 || nvtxs == 0) {
        std::fill(part.begin(), part.end(), 0);
        return 0;
    }
    // Without weights ncon is 0, but METIS needs at least one constraint; a null vwgt means equal
    // weights.
    if (ncon < 1) ncon = 1;

    auto ptr     = [](std::vector<idx_t> &v) { return v.empty() ? nullptr : v.data(); };
    idx_t nparts = nofParts;

    int ret = 0;
    if (ptype == KWAY)
        ret = METIS_PartGraphKway(&nvtxs, &ncon, ptr(xadj), ptr(adjncy), ptr(vwgt), vsize, ptr(adjwgt), &nparts, tpwgts,
                                  ubvec, options, &edgecut, part.data());
    else
        ret = METIS_PartGraphRecursive(&nvtxs, &ncon, ptr(xadj), ptr(adjncy), ptr(vwgt), vsize, ptr(adjwgt), &nparts,
                                       tpwgts, ubvec, options, &edgecut, part.data());

    switch (ret) {
        case METIS_ERROR_INPUT: throw UbException(UB_EXARGS, "METIS: input error");
        case METIS_ERROR_MEMORY: throw UbException(UB_EXARGS, "METIS: it could not allocate the required memory");
        case METIS_ERROR: throw UbException(UB_EXARGS, "METIS: error");
        default: return static_cast<int>(edgecut);
    }
}
