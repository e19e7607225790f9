#pragma once

#include <metis.h>

#include <vector>

//! One graph in compressed-row form, the METIS options and the resulting partition.
class MetisPartitioner final
{
public:
    enum PartType { RECURSIVE = 0, KWAY = 1 };

    MetisPartitioner();
    virtual ~MetisPartitioner() = default;

    idx_t *getMetisOptions() { return options; }
    void setMetisOptions(int option, idx_t value) { options[option] = value; }

    //! Partitions the graph into nofParts parts and returns the edge cut; the parts are left in part.
    int partition(int nofParts, PartType ptype);

    std::vector<idx_t> xadj;
    std::vector<idx_t> adjncy;
    std::vector<idx_t> vwgt;
    std::vector<idx_t> adjwgt;
    idx_t *vsize{ nullptr };
    real_t *tpwgts{ nullptr };
    real_t *ubvec{ nullptr };
    std::vector<idx_t> part;

    idx_t options[METIS_NOPTIONS];
};
