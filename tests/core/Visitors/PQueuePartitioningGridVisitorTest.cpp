#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/PriorityQueueDecompositor.h"
#include "Visitors/PQueuePartitioningGridVisitor.h"
#include "basics/utilities/UbException.h"

namespace
{
using Parts = std::vector<std::vector<std::string>>;

Parts decompose(const std::vector<std::string> &names, const std::vector<int> &weights, int parts)
{
    PriorityQueueDecompositor<std::string> decompositor(names, weights, parts);
    Parts result;
    decompositor.getDecomposition(result);
    return result;
}

//! A block of this process with `local` in-process connectors.
SPtr<Block3D> addBlock(Grid3D &grid, int x1, int level, int local, int rank = 0)
{
    SPtr<Block3D> b(new Block3D(x1, 0, 0, level));
    b->setRank(rank);
    for (int i = 0; i < local; ++i) b->setConnector(SPtr<Block3DConnector>(new D3Q27ETFullDirectConnector(b, b, i)));
    grid.addBlock(b);
    return b;
}
} // namespace

// The heaviest object goes to the lightest part, equal totals in the order they were reached;
// the parts come out lightest first.
TEST(PQueueDecompositor, HeaviestToLightestPart)
{
    struct Case {
        std::vector<int> weights;
        int parts;
        Parts expected;
    };
    const std::vector<Case> cases = {
        { { 8, 5, 5, 3, 1 }, 3, { { "c", "e" }, { "a" }, { "b", "d" } } },
        { { 8, 5, 5, 3, 1 }, 1, { { "a", "b", "c", "d", "e" } } },
        // more parts than objects: the empty parts come first
        { { 2, 7, 4 }, 5, { {}, {}, { "a" }, { "c" }, { "b" } } },
        // equal weights are dealt in turn in input order
        { { 1, 1, 1, 1, 1 }, 2, { { "b", "d" }, { "a", "c", "e" } } },
        { {}, 3, { {}, {}, {} } },
    };
    for (const Case &c : cases) {
        std::vector<std::string> names;
        for (size_t i = 0; i < c.weights.size(); ++i) names.push_back(std::string(1, char('a' + i)));
        EXPECT_EQ(decompose(names, c.weights, c.parts), c.expected);
    }
}

// A block weighs its in-process connectors times 2^level; only the part numbers of the
// blocks of this process change, the lightest part is part 0.
TEST(PQueueVisitor, NumbersOwnBlocksByPart)
{
    SPtr<Grid3D> grid(new Grid3D());
    grid->setRank(0);
    SPtr<Block3D> a = addBlock(*grid, 0, 0, 8);    // 8
    SPtr<Block3D> b = addBlock(*grid, 1, 0, 5);    // 5
    SPtr<Block3D> c = addBlock(*grid, 0, 2, 6);    // 24
    SPtr<Block3D> d = addBlock(*grid, 1, 1, 0);    // 0
    SPtr<Block3D> e = addBlock(*grid, 2, 1, 3, 1); // another process
    e->setPart(7);
    PQueuePartitioningGridVisitor visitor(2);
    grid->accept(visitor);
    // 24 to the first part, 8, 5 and 0 to the second (13): {a, b, d} is part 0
    EXPECT_EQ(c->getPart(), 1);
    EXPECT_EQ(a->getPart(), 0);
    EXPECT_EQ(b->getPart(), 0);
    EXPECT_EQ(d->getPart(), 0);
    EXPECT_EQ(e->getPart(), 7);

    PQueuePartitioningGridVisitor many(6);
    grid->accept(many);
    // two empty parts, then 0, 5, 8, 24
    EXPECT_EQ(d->getPart(), 2);
    EXPECT_EQ(b->getPart(), 3);
    EXPECT_EQ(a->getPart(), 4);
    EXPECT_EQ(c->getPart(), 5);

    PQueuePartitioningGridVisitor none(0);
    EXPECT_THROW(grid->accept(none), UbException);
}

TEST(PQueueVisitor, EmptyGridChangesNothing)
{
    SPtr<Grid3D> grid(new Grid3D());
    PQueuePartitioningGridVisitor visitor(3);
    EXPECT_NO_THROW(grid->accept(visitor));
    PQueuePartitioningGridVisitor none(0);
    EXPECT_NO_THROW(grid->accept(none));
}
