#pragma once

#include <cstddef>
#include <cstdint>

//! Fixed-size records of the checkpoint files. Each is moved by an MPI data type that holds only
//! its fields (the stored size); the structure's natural alignment gives the in-memory size.

//! Grid parameters, one per checkpoint (stored 301 bytes).
struct CheckpointGridHeader {
    double trafoParams[33];
    double deltaX;
    std::int32_t blockNx1;
    std::int32_t blockNx2;
    std::int32_t blockNx3;
    std::int32_t nx1;
    std::int32_t nx2;
    std::int32_t nx3;
    std::uint8_t periodicX1;
    std::uint8_t periodicX2;
    std::uint8_t periodicX3;
    std::uint8_t active;
    std::uint8_t transformation;
};

//! One block of the grid (stored 53 bytes).
struct CheckpointBlockRecord {
    std::int32_t x1;
    std::int32_t x2;
    std::int32_t x3;
    std::int32_t bundle;
    std::int32_t rank;
    std::int32_t lrank;
    std::int32_t part;
    std::int32_t globalID;
    std::int32_t localID;
    std::int32_t level;
    std::int32_t interpolationFlagCF;
    std::int32_t interpolationFlagFC;
    std::int32_t counter;
    std::uint8_t active;
};

//! Shape of one stored array: distribution node counts (0 for auxiliary arrays) and four extents.
struct ArrayShapeRecord {
    std::int32_t NX1;
    std::int32_t NX2;
    std::int32_t NX3;
    std::int32_t nx[4];
};

//! Kernel parameters of one block (stored 26 bytes).
struct BlockKernelRecord {
    double collFactor;
    double deltaT;
    std::int32_t globalID;
    std::int32_t ghostLayerWidth;
    std::uint8_t compressible;
    std::uint8_t withForcing;
};

//! Node counts and element count of a block's node-code matrix.
struct BCMatrixShape {
    std::int32_t bcindexmatrixSize[3];
    std::int32_t bcindexmatrixCount;
};

//! One boundary-condition entry (stored 193 bytes); all zero stands for an empty slot.
struct BoundaryConditionRecord {
    long long noslipBoundaryFlags;
    long long slipBoundaryFlags;
    long long velocityBoundaryFlags;
    long long densityBoundaryFlags;
    long long wallModelBoundaryFlags;
    float values[12];
    float q[26];
    std::uint8_t algorithmType;
};

//! Global ID, entry count and index-container length of one block's boundary data.
struct BlockBCHeader {
    std::int32_t globalID;
    std::int32_t boundCondCount;
    std::int32_t indexContainerCount;
};

//! Which of the six optional arrays of the data sets are saved.
struct ArrayPresenceFlags {
    std::uint8_t isPresent[6];
};

static_assert(sizeof(CheckpointGridHeader) == 304 && offsetof(CheckpointGridHeader, blockNx1) == 272 &&
                  offsetof(CheckpointGridHeader, periodicX1) == 296,
              "grid header layout");
static_assert(sizeof(CheckpointBlockRecord) == 56 && offsetof(CheckpointBlockRecord, active) == 52,
              "block record layout");
static_assert(sizeof(ArrayShapeRecord) == 28, "shape record layout");
static_assert(sizeof(BlockKernelRecord) == 32 && offsetof(BlockKernelRecord, compressible) == 24,
              "kernel record layout");
static_assert(sizeof(BCMatrixShape) == 16, "matrix shape layout");
static_assert(sizeof(BoundaryConditionRecord) == 200 && offsetof(BoundaryConditionRecord, values) == 40 &&
                  offsetof(BoundaryConditionRecord, q) == 88 && offsetof(BoundaryConditionRecord, algorithmType) == 192,
              "boundary-condition record layout");
static_assert(sizeof(BlockBCHeader) == 12, "block header layout");
static_assert(sizeof(ArrayPresenceFlags) == 6, "flags layout");
