#pragma once

#include <cstddef>
#include <vector>

#include "LBM/D3Q27System.h"
#include "PointerDefinitions.h"

class BCArray3D;
class Block3D;
class EsoTwist3D;

//! The three split esoteric-twist arrays of one block, taken once per exchange.
struct D3Q27ETArrays {
    LBMReal *local{ nullptr }, *nonLocal{ nullptr }, *zero{ nullptr };
    size_t localSize{ 0 }, nonLocalSize{ 0 }, zeroSize{ 0 };

    //! f must be a D3Q27EsoTwist3DSplittedVector (as distributionsOf checks).
    static D3Q27ETArrays of(EsoTwist3D &f);
};

//! Set-up and copy loops shared by the same-level connectors for one send direction: the source
//! nodes (the sending block's outermost interior layer towards the direction), the ghost nodes
//! of the receiving block they fill (a start node and up to two free axes, inner and outer, each
//! running 1 .. max - 1), and the places of a node that travel, as offsets from the slot table.
//!
//! With WholeNodes all 27 places travel. With CrossingPopulations a ghost node at the upper end
//! (max) of an axis gets only the populations that stream from it into the block (c = +1 along
//! that axis): 9 a face node, 3 an edge node, 1 a corner node when all its ghost axes are upper
//! ones. Whole nodes stay where more than streaming reads them: along a lower ghost axis (0),
//! whose layer the output cells of a block read, and at ghost nodes with a boundary node among
//! their neighbours on the layer and towards the block (the rules read such nodes whole). The
//! boundary nodes are those of the receiving block at its ghost nodes: the block that reads the
//! nodes decides. The same points of the domain may carry other codes in the sending block (a
//! periodic wrap of blocks that do not tile the domain), so a sender over transmitters takes the
//! receiver's marks (partialNodes) at set-up.
//!
//! Exchanges of Streaming records (CrossingPopulations only) leave out what the readers of the
//! lower ghost layers need: a ghost node without boundary node next to it gets, along a lower
//! ghost axis too, only what streams into the block (c = -1 there). Exchanges of Whole records
//! move all places of every node, as with WholeNodes, for the readers that store the ghost layers
//! (checkpoints). The vectors have the length of the Whole records.
class D3Q27ETSameLevelCopy
{
public:
    enum Values { WholeNodes, CrossingPopulations };
    //! the records of one exchange: those the readers of the ghost layers need, only those that
    //! streaming reads, or every place of every node (for readers that store the ghost layers)
    enum Records { Readers, Streaming, Whole };

    //! The distributions of block; throws UbException (with the block's text) for a missing block
    //! or kernel and for distributions of another layout.
    static SPtr<EsoTwist3D> distributionsOf(const SPtr<Block3D> &block);
    //! The node codes of block's boundary processor, null without one.
    static SPtr<BCArray3D> codesOf(const SPtr<Block3D> &block);

    //! True when a ghost node of an exchange in direction dir without boundary node next to it
    //! receives the place of direction d.
    static bool travels(int dir, int d, Values values, Records records = Readers);

    //! Which nodes the boundary nodes of codes are looked up at.
    enum CodesAt { SourceNodes, GhostNodes };

    D3Q27ETSameLevelCopy() = default;
    //! dir: send direction 0..25; n: node counts of the arrays (both blocks alike); codes: the
    //! node codes of one of the two blocks (none: no boundary node).
    D3Q27ETSameLevelCopy(int dir, const size_t n[3], Values values, const BCArray3D *codes = nullptr,
                         CodesAt at = SourceNodes);

    //! values of a whole node record
    int valuesPerNode() const { return nLocal + nNonLocal + (zero ? 1 : 0); }
    //! values of all records
    size_t valuesOfRecords(Records records = Readers) const
    {
        if (records == Whole) return (size_t)valuesPerNode() * numberOfNodes();
        return records == Streaming ? streamingValues : recordValues;
    }
    //! With crossing populations, per node in node order 1 where the record is partial and 0 where
    //! it is whole; empty with whole nodes.
    const std::vector<unsigned char> &partialNodes() const { return partial; }
    //! Takes the marks of partialNodes from the other end of the link, which decides them, and sets
    //! the lengths that follow. Throws UbException with whole nodes or for another number of marks.
    void setPartialNodes(const std::vector<unsigned char> &marks);

    //! nodes copied (free axes 1 .. max - 1)
    int numberOfNodes() const { return nInner * nOuter; }
    //! length of a vector of this direction: with whole nodes values per node times max along
    //! every free axis (the tail stays 0.0), with crossing populations the values of the Whole
    //! records, of which an exchange moves those of its records
    size_t vectorLength() const { return length; }

    //! source nodes into the records of v, in node order
    void gather(const D3Q27ETArrays &a, LBMReal *v, Records records = Readers) const;
    //! records of v into the ghost nodes
    void scatter(const LBMReal *v, const D3Q27ETArrays &a, Records records = Readers) const;
    //! source nodes of from straight into the ghost nodes of to
    void copy(const D3Q27ETArrays &from, const D3Q27ETArrays &to, Records records = Readers) const;

    //! True when back (the copy of the opposite direction between the same blocks) walks its
    //! nodes along the rows of this one and a walk of both gains: faces normal to x2, whose rows
    //! the two share (on faces normal to x1 and x3 one walk of both was slower than two).
    bool runsAlong(const D3Q27ETSameLevelCopy &back) const;
    //! copy(from, to, records) and back.copy(to, from, backRecords) in one walk: the two share
    //! the lines of the source layer of one block and the ghost layer of the other
    void copyBoth(const D3Q27ETArrays &from, const D3Q27ETArrays &to, Records records, const D3Q27ETSameLevelCopy &back,
                  Records backRecords) const;

    //! one whole node record at v from node x, or from v into node x
    void gatherNode(const D3Q27ETArrays &a, int x1, int x2, int x3, LBMReal *v) const;
    void scatterNode(const LBMReal *v, const D3Q27ETArrays &a, int x1, int x2, int x3) const;
    //! the 27 places of node s of from into node t of to
    void copyNode(const D3Q27ETArrays &from, int s1, int s2, int s3, const D3Q27ETArrays &to, int t1, int t2,
                  int t3) const;

private:
    //! places of one record kind: value offsets from 13 * node position in the 13-slot arrays
    struct Places {
        int nLocal{ 0 }, nNonLocal{ 0 };
        size_t offLocal[13]{};
        size_t offNonLocal[13]{};
        bool zero{ false };
        //! offsets of places less than a line apart that cover the lines of the places
        int nLinesL{ 0 }, nLinesM{ 0 };
        size_t linesL[13]{};
        size_t linesM[13]{};
        int values() const { return nLocal + nNonLocal + (zero ? 1 : 0); }
    };
    void setPlaces(int dir, Values values, Records records, Places &p) const;
    //! the places of a node: whole next to a boundary node, else those of the records
    const Places &placesOf(size_t node, Records records) const
    {
        if (records == Whole || partial.empty() || !partial[node]) return whole;
        return records == Streaming ? streaming : crossing;
    }

    size_t nodeL(int x1, int x2, int x3) const { return x1 * strideL[0] + x2 * strideL[1] + x3 * strideL[2]; }
    size_t nodeZ(int x1, int x2, int x3) const { return x1 * strideZ[0] + x2 * strideZ[1] + x3 * strideZ[2]; }

    //! the array sizes of the node counts the loops were set up for
    bool fits(const D3Q27ETArrays &a) const
    {
        return a.localSize == sizeL && a.nonLocalSize == sizeL && a.zeroSize == sizeZ;
    }
    template <bool prefetch>
    void gatherRows(const D3Q27ETArrays &a, LBMReal *v, Records records) const;
    template <bool prefetch>
    void scatterRows(const LBMReal *v, const D3Q27ETArrays &a, Records records) const;
    //! copy (back null) or copyBoth, with prefetching
    void copyBoth(const D3Q27ETArrays &from, const D3Q27ETArrays &to, Records records, const D3Q27ETSameLevelCopy *back,
                  Records backRecords) const;
    void setLines();
    //! With faces normal to x2 the rows of a plane are short and far apart; the loops prefetch
    //! the lines of the node one row ahead (the next plane), which the hardware does not foresee.
    //! nodes ahead; 0: no prefetching
    int aheadNodes{ 0 };
    struct Ahead {
        const D3Q27ETSameLevelCopy &c;
        const Records records;
        const size_t baseL, baseZ;
        size_t node{ 0 }, nL{ 0 }, nZ{ 0 };
        int o{ 0 }, i{ 0 };
        Ahead(const D3Q27ETSameLevelCopy &copy, size_t bL, size_t bZ, Records r);
        //! prefetches the lines of the node ahead (for writing when write) and moves on by one
        template <int write>
        void next(const LBMReal *l, const LBMReal *m, const LBMReal *z)
        {
            if (c.aheadNodes == 0 || o >= c.nOuter) return;
            const size_t s  = 13 * nL;
            const Places &p = c.placesOf(node, records);
            for (int k = 0; k < p.nLinesL; ++k) __builtin_prefetch(l + s + p.linesL[k], write);
            for (int k = 0; k < p.nLinesM; ++k) __builtin_prefetch(m + s + p.linesM[k], write);
            if (p.zero) __builtin_prefetch(z + nZ, write);
            step();
        }
        void step()
        {
            ++node;
            if (++i < c.nInner) {
                nL += c.innerL;
                nZ += c.innerZ;
                return;
            }
            i = 0;
            ++o;
            nL = baseL + o * c.outerL;
            nZ = baseZ + o * c.outerZ;
        }
    };
    size_t sizeL{ 0 }, sizeZ{ 0 };
    int nInner{ 0 }, nOuter{ 0 };
    size_t sourceL{ 0 }, sourceZ{ 0 }, ghostL{ 0 }, ghostZ{ 0 };
    size_t innerL{ 0 }, outerL{ 0 }, innerZ{ 0 }, outerZ{ 0 };
    size_t strideL[3]{ 0, 0, 0 };
    size_t strideZ[3]{ 0, 0, 0 };
    size_t length{ 0 };
    size_t recordValues{ 0 };
    size_t streamingValues{ 0 };

    int nLocal{ 0 }, nNonLocal{ 0 };
    bool zero{ false };
    // whole records; the crossing (Readers) and the streaming ones of the nodes marked in partial
    // (node order)
    Places whole, crossing, streaming;
    std::vector<unsigned char> partial;
    bool crossingRecords{ false };
};
